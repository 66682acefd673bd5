#include "dogs/SchemaUpgrade.h"

#include "app/AppError.h"
#include "courses/DatabaseBackup.h"
#include "dogs/DogRegister.h"
#include "dogs/SqlFailure.h"
#include "history/HistorySchema.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace SchemaUpgrade {

namespace {

constexpr long ErrLaterVersion = 3343;

AppError leftAsItWas(const AppError& failure)
{
    return AppError(failure.number(), failure.description() + QStringLiteral(" The library was left as it was."));
}

void run(QSqlQuery& query, const QString& sql, const QString& doing)
{
    if (!query.exec(sql))
        throw leftAsItWas(sqlFailure(query.lastError(), doing));
}

// Version 2's own tables and indexes. The register's name key is the name without surrounding
// blanks and without regard to case, so that "Rex", "rex " and "REX" are one dog.
const char* const versionTwoStatements[] = {
    "CREATE TABLE Dogs (DogId INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, "
    "NameKey TEXT NOT NULL UNIQUE, CallName TEXT, HeightClass TEXT, BirthDate TEXT, Notes TEXT)",
    // A dog that moved to another height class: runs on and after ChangedOn (year-month-day) are
    // judged by HeightClass; earlier runs by the dog's own class, or an earlier change.
    "CREATE TABLE DogClassChanges (DogId INTEGER NOT NULL, ChangedOn TEXT NOT NULL, "
    "HeightClass TEXT NOT NULL, PRIMARY KEY (DogId, ChangedOn))",
    "CREATE INDEX IF NOT EXISTS CoursesByFilename ON Courses (Filename)",
    "CREATE INDEX IF NOT EXISTS DogDataByFilename ON DogData (Filename)",
};

bool holdsRows(QSqlDatabase& db, const QString& doing)
{
    QSqlQuery query(db);
    run(query, QStringLiteral("SELECT EXISTS (SELECT 1 FROM Courses) OR EXISTS (SELECT 1 FROM DogData)"), doing);
    return query.next() && query.value(0).toBool();
}

QSet<QString>& failedThisRun()
{
    static QSet<QString> failed;
    return failed;
}

}

QString backupPathFor(const QString& libraryPath)
{
    const QFileInfo library(libraryPath);
    return library.dir().filePath(library.completeBaseName() + QStringLiteral("_before_v%1.").arg(CurrentVersion)
                                  + library.suffix());
}

int versionOf(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw sqlFailure(query.lastError(), QStringLiteral("The library's version could not be read"));
    return qMax(1, query.value(0).toInt());
}

void upgrade(QSqlDatabase& db, const QString& path)
{
    const QString doing = QStringLiteral("The library %1 could not be brought up to version %2")
                              .arg(QDir::toNativeSeparators(path))
                              .arg(CurrentVersion);
    if (versionOf(db) >= CurrentVersion)
        return;
    // A library with no rows yet has nothing to lose, and an earlier backup stays as it was.
    if (holdsRows(db, doing))
        DatabaseBackup::copy(path, backupPathFor(path));

    QSqlQuery query(db);
    // Taken for writing at once, so that another window opening the library waits and then
    // finds it upgraded, instead of upgrading it a second time.
    run(query, QStringLiteral("BEGIN IMMEDIATE"), doing);
    try {
        const int version = versionOf(db);
        if (version < 2) {
            for (const char* statement : versionTwoStatements)
                run(query, QString::fromUtf8(statement), doing);
            try {
                DogRegister::insertDogsOfResults(db, doing);
            } catch (const AppError& failure) {
                throw leftAsItWas(failure);
            }
        }
        if (version < HistorySchema::Version) {
            for (const QString& statement : HistorySchema::statements())
                run(query, statement, doing);
        }
        if (version < CurrentVersion)
            run(query, QStringLiteral("PRAGMA user_version = %1").arg(CurrentVersion), doing);
        run(query, QStringLiteral("COMMIT"), doing);
    } catch (const AppError&) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void upgradeOnOpen(QSqlDatabase& db, const QString& path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (failedThisRun().contains(key))
        return;
    try {
        upgrade(db, path);
    } catch (const AppError&) {
        // The courses and results are still there to be used; the register's windows say why.
        failedThisRun().insert(key);
    }
}

void requireCurrent(QSqlDatabase& db, const QString& path)
{
    const int version = versionOf(db);
    if (version > CurrentVersion)
        throw AppError(ErrLaterVersion,
                       QStringLiteral("The library %1 was made by a later Kestrova (its version is %2; this Kestrova "
                                      "knows versions up to %3). Its courses and results can be used, but the register "
                                      "of dogs cannot be changed here, so that nothing the later Kestrova keeps is "
                                      "lost.")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(version)
                           .arg(CurrentVersion));
    if (version < CurrentVersion) {
        upgrade(db, path);
        failedThisRun().remove(QFileInfo(path).absoluteFilePath());
    }
}

}
