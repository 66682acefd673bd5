#include "courses/CourseDatabase.h"

#include "app/AppError.h"
#include "app/ProgramFolder.h"
#include "courses/SqliteConnection.h"
#include "dogs/SchemaUpgrade.h"
#include "history/HistoryCapture.h"
#include "history/HistorySchema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>

namespace {

// Failure numbers: the file's own failures use the numbers handlers know from the old database
// engine; a failure SQLite reports uses SQLite's result code (11 damaged, 14 cannot open...).
constexpr long ErrCannotReadFile = 3051;
constexpr long ErrUnrecognisedFile = 3343; // not a Kestrova database; the file is left alone
constexpr long ErrNoDriver = 3709;         // SQLite driver missing, or SQLite gave no code

constexpr int SchemaVersion = 1;

const QByteArray SqliteHeader("SQLite format 3\0", 16);

QString connectionNameForNewInstance()
{
    static std::atomic<int> count{0};
    return QStringLiteral("kestrova-courses-%1").arg(++count);
}

AppError sqlFailure(const QSqlError& error, const QString& doing)
{
    bool isNumber = false;
    long number = error.nativeErrorCode().toLong(&isNumber);
    if (!isNumber || number == 0)
        number = ErrNoDriver;
    return AppError(number, QStringLiteral("%1: %2").arg(doing, error.databaseText().isEmpty() ? error.text()
                                                                                               : error.databaseText()));
}

QStringList schemaStatements()
{
    const QStringList courseColumns = CourseDatabase::courseColumns().mid(1);
    const QStringList dogColumns = CourseDatabase::dogColumns();
    // Text compares as handlers expect, without regard to case.
    const QString text = QStringLiteral(" TEXT COLLATE NOCASE");
    // DogData declares no key: its rows are told apart by SQLite's rowid, which no query shows.
    return {QStringLiteral("CREATE TABLE Courses (CourseId INTEGER PRIMARY KEY AUTOINCREMENT, %1)")
                .arg(courseColumns.join(text + QStringLiteral(", ")) + text),
            QStringLiteral("CREATE TABLE DogData (%1)").arg(dogColumns.join(text + QStringLiteral(", ")) + text),
            QStringLiteral("CREATE INDEX CoursesByFilename ON Courses (Filename)"),
            QStringLiteral("CREATE INDEX DogDataByFilename ON DogData (Filename)"),
            QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion)};
}

}

void CourseDatabase::createSchema(QSqlDatabase& db, const QString& path)
{
    const QString doing = QStringLiteral("The course database %1 could not be created").arg(path);
    if (!db.transaction())
        throw sqlFailure(db.lastError(), doing);
    for (const QString& statement : schemaStatements()) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            const AppError failure = sqlFailure(query.lastError(), doing);
            db.rollback();
            throw failure;
        }
    }
    if (!db.commit()) {
        const AppError failure = sqlFailure(db.lastError(), doing);
        db.rollback();
        throw failure;
    }
}

namespace {

// The library of the earlier program whose conversion failed in this run, if any.
QString& notConverted()
{
    static QString path;
    return path;
}

AppError unrecognisedFile(const QString& path, const QByteArray& start)
{
    const QByteArray engine = start.mid(4, 15);
    const bool fromAccess = engine == "Standard Jet DB" || engine == "Standard ACE DB";
    if (fromAccess && !notConverted().isEmpty() && QFileInfo(notConverted()) == QFileInfo(path))
        return AppError(ErrUnrecognisedFile,
                        QStringLiteral("%1 is a Microsoft Access database from another program, which could not be "
                                       "converted. Kestrova left it unchanged.")
                            .arg(path));
    if (fromAccess)
        return AppError(ErrUnrecognisedFile,
                        QStringLiteral("%1 is a Microsoft Access database from another program. Kestrova left it "
                                       "unchanged: it offers to convert the library of its earlier Windows program "
                                       "when it starts.")
                            .arg(path));
    return AppError(ErrUnrecognisedFile, QStringLiteral("%1 is not a Kestrova course database: it is damaged, or it is "
                                                        "another kind of file. Kestrova left it unchanged.")
                                             .arg(path));
}

// SQLite opens any file it is given and would write into it; so an existing file is looked at first.
void refuseForeignFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrCannotReadFile,
                       QStringLiteral("The course database %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray start = file.read(32);
    if (!start.startsWith(SqliteHeader))
        throw unrecognisedFile(path, start);
}

// Reads the schema, which finds a damaged header, and tells another program's SQLite file from ours.
void checkSchema(const QSqlDatabase& db, const QString& path)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master "
                                   "WHERE type = 'table' AND lower(name) IN ('courses', 'dogdata')")))
        throw sqlFailure(query.lastError(),
                         QStringLiteral("The course database %1 could not be read; it was left unchanged").arg(path));
    if (!query.next() || query.value(0).toInt() != 2)
        throw unrecognisedFile(path, QByteArray());
}

}

CourseDatabase::CourseDatabase()
    : m_connectionName(connectionNameForNewInstance())
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
}

CourseDatabase::~CourseDatabase()
{
    {
        QSqlDatabase db = database();
        db.close();
    } // no handle may be left when the connection is removed
    QSqlDatabase::removeDatabase(m_connectionName);
}

void CourseDatabase::open()
{
    if (isOpen())
        return;
    const QString path = filePath();
    const QFileInfo info(path);
    const bool isNew = !info.exists() || (info.isFile() && info.size() == 0);
    if (!isNew)
        refuseForeignFile(path);

    QSqlDatabase db = database();
    db.setDatabaseName(path);
    if (!db.open())
        throw sqlFailure(db.lastError(), QStringLiteral("The course database %1 could not be opened").arg(path));
    // Setting a full-text tokenizer hands SQLite a bare pointer to call: no statement may do it.
    if (sqlite3* connection = sqliteConnection(db))
        sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    try {
        if (isNew)
            createSchema(db, path);
        else
            checkSchema(db, path);
        SchemaUpgrade::upgradeOnOpen(db, path);
    } catch (const AppError&) {
        db.close();
        throw;
    }
    // Changes are recorded for undo where the history can be used; elsewhere (a later version, a
    // damaged history) the library is used as it is and undo says why it cannot be.
    sqlite3* connection = sqliteConnection(db);
    if (connection && HistorySchema::problem(connection).isEmpty())
        skipOnError([&] { HistoryCapture::install(connection); });
}

bool CourseDatabase::isOpen() const
{
    return database().isOpen();
}

QSqlDatabase CourseDatabase::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void CourseDatabase::noteNotConverted(const QString& path)
{
    notConverted() = path;
}

QString CourseDatabase::filePath()
{
    return programFolder() + QStringLiteral("/Courses1.mdb");
}

QStringList CourseDatabase::courseColumns()
{
    return {QStringLiteral("CourseId"),      QStringLiteral("Sanction"),      QStringLiteral("Lvl"),
            QStringLiteral("Event"),         QStringLiteral("Judge"),         QStringLiteral("Club"),
            QStringLiteral("Date"),          QStringLiteral("Facility"),      QStringLiteral("Ring_size"),
            QStringLiteral("Surface"),       QStringLiteral("SCT_large"),     QStringLiteral("SCT_midi"),
            QStringLiteral("SCT_mini"),      QStringLiteral("Yards_large"),   QStringLiteral("Yards_midi"),
            QStringLiteral("Yards_mini"),    QStringLiteral("Qualify_large"), QStringLiteral("Qualify_midi"),
            QStringLiteral("Qualify_mini"),  QStringLiteral("Notes"),         QStringLiteral("Filename"),
            QStringLiteral("FilePath"),      QStringLiteral("ImagePath"),     QStringLiteral("VideoPath"),
            QStringLiteral("VideoVolume")};
}

QStringList CourseDatabase::dogColumns()
{
    return {QStringLiteral("Dog_name"),  QStringLiteral("Filename"), QStringLiteral("Notes"),
            QStringLiteral("Placement"), QStringLiteral("Points"),   QStringLiteral("Time"),
            QStringLiteral("Qualify")};
}
