/*
 * Tests how CourseDatabase opens the courses file inside a TempProgramFolder. It builds the schema
 * in a missing or empty file and rewrites nothing when a good file is reopened. It refuses foreign
 * and damaged files without changing them or leaving SQLite side files, reads a read-only file but
 * refuses writes, gives each instance its own connection, and rejects statements that set a
 * full-text tokenizer. The helpers run SQL that throws on any error, read back columns and column
 * names, and build file contents to plant: a SQLite file with another schema, and a large valid
 * courses file to damage.
 */
#include "app/AppError.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/Recordset.h"
#include "support/TempProgramFolder.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <stdexcept>
#include <unistd.h>

namespace {

// The file name the tests read and plant in each folder; the schema test checks that
// CourseDatabase::filePath is this name inside the folder.
const QString DatabaseName = QStringLiteral("Courses1.mdb");

// Prepares sql, binds values positionally in order, runs it, and returns the query positioned
// before its first row. A failed prepare or exec throws runtime_error carrying the SQL and the
// driver's error text, so a broken setup step stops the test.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw std::runtime_error(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
    return query;
}

// Text of column 0 for every row, in the order the query returns them; an empty list when there
// are no rows.
QStringList firstColumn(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query = exec(db, sql);
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// Taken from the executed query's record, so a query that returns no rows still gives its column
// names.
QStringList columnNames(const QSqlDatabase& db, const QString& sql)
{
    const QSqlRecord record = exec(db, sql).record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// Lists the SQLite rollback journal, write-ahead log and shared-memory files beside the database;
// a refused or failed open should leave none.
QStringList leftoverSqliteFiles(const TempProgramFolder& folder)
{
    QStringList found;
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(folder.filePath(DatabaseName + suffix)))
            found << DatabaseName + suffix;
    }
    return found;
}

// The bytes of a SQLite file made by the given statements, outside any program folder.
QByteArray sqliteFile(const QStringList& statements)
{
    // The temporary directory and its file are deleted when the function returns, after the bytes
    // have been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.db"));
    {
        // A named connection that leaves the default one alone; the inner scope ends db before
        // removeDatabase, which expects no copy of the connection to be alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made"));
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot make a SQLite file");
        for (const QString& statement : statements)
            exec(db, statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("made"));
    QFile file(path);
    // Gives empty bytes if the file cannot be read back.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A Kestrova database with enough courses to fill many pages.
QByteArray kestrovaFileWithCourses(int count)
{
    QByteArray bytes;
    {
        // The folder and database live only in this scope; the connection is closed before the
        // bytes are read, so the file on disk is complete.
        TempProgramFolder folder;
        CourseDatabase db;
        db.open();
        // One transaction around all the inserts, so thousands of rows go in with a single commit.
        exec(db.database(), QStringLiteral("BEGIN"));
        // Names are zero-padded to five digits: for example, i = 42 gives course00042.gif.
        for (int i = 0; i < count; ++i)
            exec(db.database(), QStringLiteral("INSERT INTO Courses (Filename, Judge, Notes) VALUES (?, ?, ?)"),
                 {QStringLiteral("course%1.gif").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Judge %1").arg(i),
                  QStringLiteral("Weaves after the tunnel, %1").arg(i)});
        exec(db.database(), QStringLiteral("COMMIT"));
        db.database().close();
        bytes = folder.readFile(DatabaseName);
    }
    return bytes;
}

}

class TestCourseDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createsSchemaInMissingOrEmptyFile_data();
    void createsSchemaInMissingOrEmptyFile();
    void reopeningChangesNothing();
    void leavesForeignFileUnchanged_data();
    void leavesForeignFileUnchanged();
    void damagedFileFailsWithoutRepair_data();
    void damagedFileFailsWithoutRepair();
    void readOnlyFileReadsButRefusesWrites();
    void eachInstanceHasItsOwnConnection();
    void noStatementSetsAFullTextTokenizer_data();
    void noStatementSetsAFullTextTokenizer();
};

void TestCourseDatabase::createsSchemaInMissingOrEmptyFile_data()
{
    QTest::addColumn<bool>("emptyFileFirst");
    QTest::newRow("missing file") << false;
    QTest::newRow("zero-length file") << true;
}

// Both a missing file and a zero-length file end up as a SQLite file with the full schema: 25
// Courses columns in order, seven DogData columns, user_version 3, and one index on Filename in
// each table.
void TestCourseDatabase::createsSchemaInMissingOrEmptyFile()
{
    QFETCH(bool, emptyFileFirst);
    TempProgramFolder folder;
    if (emptyFileFirst)
        folder.writeFile(DatabaseName, QByteArray());

    CourseDatabase courses;
    courses.open();
    QVERIFY(courses.isOpen());
    QCOMPARE(CourseDatabase::filePath(), folder.filePath(DatabaseName));
    // Every SQLite 3 file begins with this 16-byte header string, including its trailing NUL.
    QVERIFY(folder.readFile(DatabaseName).startsWith(QByteArray("SQLite format 3\0", 16)));

    const QSqlDatabase db = courses.database();
    QCOMPARE(columnNames(db, QStringLiteral("select * from Courses")),
             QStringList({"CourseId",      "Sanction",     "Lvl",          "Event",       "Judge",
                          "Club",          "Date",         "Facility",     "Ring_size",   "Surface",
                          "SCT_large",     "SCT_midi",     "SCT_mini",     "Yards_large", "Yards_midi",
                          "Yards_mini",    "Qualify_large", "Qualify_midi", "Qualify_mini", "Notes",
                          "Filename",      "FilePath",     "ImagePath",    "VideoPath",   "VideoVolume"}));
    // The key of DogData is SQLite's hidden rowid: a query shows only the seven columns.
    QCOMPARE(columnNames(db, QStringLiteral("select * from DogData")),
             QStringList({"Dog_name", "Filename", "Notes", "Placement", "Points", "Time", "Qualify"}));
    QCOMPARE(firstColumn(db, QStringLiteral("PRAGMA user_version")), QStringList{"3"});
    for (const QString& table : {QStringLiteral("Courses"), QStringLiteral("DogData")}) {
        QCOMPARE(firstColumn(db, QStringLiteral("SELECT info.name FROM sqlite_master AS m, pragma_index_info(m.name) "
                                                "AS info WHERE m.type = 'index' AND m.tbl_name = '%1'")
                                     .arg(table)),
                 QStringList{"Filename"});
    }

    // Keys are given out by the database, and text compares without regard to case.
    exec(db, QStringLiteral("INSERT INTO Courses (Filename) VALUES ('Jumpers.gif'), ('agility.gif')"));
    // The first two inserted rows get keys 1 and 2.
    QCOMPARE(firstColumn(db, QStringLiteral("SELECT CourseId FROM Courses ORDER BY CourseId")),
             QStringList({"1", "2"}));
    // The upper-case literal still finds Jumpers.gif, so Filename compares without regard to case.
    QCOMPARE(firstColumn(db, QStringLiteral("SELECT Filename FROM Courses WHERE Filename = 'JUMPERS.GIF'")),
             QStringList{"Jumpers.gif"});
    // The join matches lower-case jumpers.gif against Jumpers.gif, so comparing without case holds
    // in joins too.
    exec(db, QStringLiteral("INSERT INTO DogData (Dog_name, Filename) VALUES ('Rex', 'jumpers.gif')"));
    QCOMPARE(firstColumn(db, QStringLiteral("SELECT DogData.Dog_name FROM DogData JOIN Courses "
                                            "ON DogData.Filename = Courses.Filename")),
             QStringList{"Rex"});
}

// A file with one course, opened again and then opened a second time, keeps its row and every
// byte: opening a good existing file writes nothing.
void TestCourseDatabase::reopeningChangesNothing()
{
    TempProgramFolder folder;
    {
        CourseDatabase courses;
        courses.open();
        exec(courses.database(), QStringLiteral("INSERT INTO Courses (Filename) VALUES ('kept.gif')"));
    }
    // Read after the first instance is gone, so the bytes include the inserted row.
    const QByteArray before = folder.readFile(DatabaseName);

    CourseDatabase courses;
    courses.open();
    courses.open(); // a second open of an open database does nothing
    QCOMPARE(firstColumn(courses.database(), QStringLiteral("SELECT Filename FROM Courses")),
             QStringList{"kept.gif"});
    QCOMPARE(folder.readFile(DatabaseName), before);
}

void TestCourseDatabase::leavesForeignFileUnchanged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isAccessFile");

    // Builds a 4096-byte file that starts with the given engine name and is padded with a repeated
    // filler.
    const auto accessFile = [](const char* engine) {
        QByteArray bytes = QByteArray("\x00\x01\x00\x00", 4) + engine + QByteArray(1, '\0');
        while (bytes.size() < 4096)
            bytes += QByteArray("\x5a\x3c\x00\x17\x9f", 5);
        return bytes;
    };
    // The generator is seeded so the noise is the same on every run.
    QRandomGenerator random(20240611);
    QByteArray noise(8192, Qt::Uninitialized);
    // fillRange writes 32-bit words, hence a count of size / 4.
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);

    QTest::newRow("Jet database") << accessFile("Standard Jet DB") << true;
    QTest::newRow("ACE database") << accessFile("Standard ACE DB") << true;
    QTest::newRow("random bytes") << noise << false;
    QTest::newRow("text file") << QByteArray("Dog,Time\nRex,31.20\n") << false;
    QTest::newRow("start of a SQLite header only") << QByteArray("SQLite format") << false;
    // A real SQLite file with a different table, so the check must look past the header.
    QTest::newRow("SQLite file of another program")
        << sqliteFile({QStringLiteral("CREATE TABLE Recipes (Name TEXT)"),
                       QStringLiteral("INSERT INTO Recipes VALUES ('bread')")})
        << false;
}

// Every foreign file makes open throw AppError 3343. The error names the path and says the file
// was left unchanged, and its wording depends on isAccessFile. Afterwards the database is not
// open, the bytes are the same, and no side files remain.
void TestCourseDatabase::leavesForeignFileUnchanged()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, isAccessFile);
    TempProgramFolder folder;
    folder.writeFile(DatabaseName, content);

    CourseDatabase courses;
    try {
        courses.open();
        QFAIL("a file that is no Kestrova database was opened");
    } catch (const AppError& error) {
        QCOMPARE(error.number(), 3343L);
        QVERIFY2(error.description().contains(folder.filePath(DatabaseName)), qPrintable(error.description()));
        QVERIFY2(error.description().contains(QStringLiteral("left it unchanged")), qPrintable(error.description()));
        QCOMPARE(error.description().contains(QStringLiteral("Microsoft Access database")), isAccessFile);
        QCOMPARE(error.description().contains(QStringLiteral("not a Kestrova course database")), !isAccessFile);
    }
    QVERIFY(!courses.isOpen());
    QCOMPARE(folder.readFile(DatabaseName), content);
    QCOMPARE(leftoverSqliteFiles(folder), QStringList());
}

void TestCourseDatabase::damagedFileFailsWithoutRepair_data()
{
    QTest::addColumn<QByteArray>("content");

    // 3000 courses make a file of more than twenty 4096-byte pages, so both its halves and its
    // middle pages hold real rows.
    const QByteArray good = kestrovaFileWithCourses(3000);
    QVERIFY(good.size() > 20 * 4096);

    QByteArray damagedHeader = good;
    // Bytes 16 to 99 of the header, the fields after the header string, are zeroed.
    damagedHeader.replace(16, 84, QByteArray(84, '\0'));
    QByteArray garbagePage = good;
    // The middle page starts at size / 2 rounded down to a multiple of 4096: for example, a size
    // of 200000 gives 100000, then 98304; that whole page is filled with 0xff.
    garbagePage.replace(good.size() / 2 / 4096 * 4096, 4096, QByteArray(4096, '\xff'));

    QTest::newRow("header fields zeroed") << damagedHeader;
    QTest::newRow("only the first page left") << good.left(4096);
    QTest::newRow("cut in half") << good.left(good.size() / 2);
    QTest::newRow("a page of garbage") << garbagePage;
}

// Either open or the default course query must throw; reaching QFAIL reports how many rows the
// damaged file gave. In every case the recordset stays closed, the bytes are the same, and no side
// files remain.
void TestCourseDatabase::damagedFileFailsWithoutRepair()
{
    QFETCH(QByteArray, content);
    TempProgramFolder folder;
    folder.writeFile(DatabaseName, content);

    CourseDatabase courses;
    Recordset records;
    try {
        courses.open();
        records.open(CourseSql::defaultCourseQuery(), courses.database());
        QFAIL(qPrintable(QStringLiteral("a damaged file gave %1 rows").arg(records.recordCount())));
    } catch (const AppError& error) {
        QVERIFY(!error.description().isEmpty());
    }
    QVERIFY(!records.isOpen());
    QCOMPARE(folder.readFile(DatabaseName), content);
    QCOMPARE(leftoverSqliteFiles(folder), QStringList());
}

void TestCourseDatabase::readOnlyFileReadsButRefusesWrites()
{
    // The superuser ignores file permissions, so the refused write could not be observed.
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    TempProgramFolder folder;
    {
        CourseDatabase courses;
        courses.open();
        exec(courses.database(), QStringLiteral("INSERT INTO Courses (Filename, Notes) VALUES ('a.gif', 'fast')"));
    }
    // Read bits only, so the file can be opened and read but not written.
    QVERIFY(QFile::setPermissions(folder.filePath(DatabaseName),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = folder.readFile(DatabaseName);

    CourseDatabase courses;
    courses.open();
    Recordset records;
    records.open(QStringLiteral("select Filename, Notes from Courses"), courses.database());
    QCOMPARE(records.field(QStringLiteral("Notes")).toString(), QStringLiteral("fast"));
    // The change waits in the recordset until updateBatch tries to write it.
    records.setField(QStringLiteral("Notes"), QStringLiteral("slow"));
    try {
        records.updateBatch();
        QFAIL("a read-only file was written");
    } catch (const AppError& error) {
        QCOMPARE(error.number(), 8L);
        QVERIFY2(error.description().contains(QStringLiteral("readonly")), qPrintable(error.description()));
    }
    // The failed write keeps the change pending and leaves the file's bytes as they were.
    QVERIFY(records.hasPendingChanges());
    QCOMPARE(folder.readFile(DatabaseName), before);
}

// Two instances open at the same time get different connection names. The inner one's connection
// is removed when it goes out of scope, and the outer one still sees the row it wrote, because
// both use the same file.
void TestCourseDatabase::eachInstanceHasItsOwnConnection()
{
    TempProgramFolder folder;
    CourseDatabase kept;
    kept.open();
    QString goneName;
    {
        CourseDatabase gone;
        gone.open();
        goneName = gone.database().connectionName();
        QVERIFY(goneName != kept.database().connectionName());
        exec(gone.database(), QStringLiteral("INSERT INTO Courses (Filename) VALUES ('shared.gif')"));
    }
    QVERIFY(!QSqlDatabase::contains(goneName));
    QCOMPARE(firstColumn(kept.database(), QStringLiteral("SELECT Filename FROM Courses")),
             QStringList{"shared.gif"});
}

void TestCourseDatabase::noStatementSetsAFullTextTokenizer_data()
{
    QTest::addColumn<bool>("newFile");
    QTest::newRow("a new library") << true;
    QTest::newRow("an existing library") << false;
}

// SQLite's full-text tokenizers are bare pointers into the program: a statement that could set
// one could make it call anything. Debian's SQLite lets statements do so unless told otherwise.
void TestCourseDatabase::noStatementSetsAFullTextTokenizer()
{
    QFETCH(bool, newFile);
    TempProgramFolder folder;
    // Opening once beforehand makes the second open meet an existing file instead of creating one.
    if (!newFile) {
        CourseDatabase first;
        first.open();
    }
    CourseDatabase database;
    database.open();
    QSqlQuery query(database.database());
    // The two-argument form of fts3_tokenizer would register a tokenizer pointer; it must fail
    // with "fts3tokenize disabled" for new and existing files alike.
    QVERIFY(!query.exec(QStringLiteral("SELECT fts3_tokenizer('kestrova', fts3_tokenizer('simple'))")));
    QVERIFY2(query.lastError().databaseText().contains(QStringLiteral("fts3tokenize disabled")),
             qPrintable(query.lastError().text()));

    // Full-text search itself still works, with the tokenizers SQLite brings.
    exec(database.database(), QStringLiteral("CREATE VIRTUAL TABLE temp.Words USING fts4(Notes, tokenize=porter)"));
    exec(database.database(), QStringLiteral("INSERT INTO temp.Words (Notes) VALUES ('tight weaves')"));
    QCOMPARE(firstColumn(database.database(), QStringLiteral("SELECT Notes FROM temp.Words WHERE Notes MATCH 'weave'")),
             QStringList{"tight weaves"});
}

// No GUI is needed, because these tests use only SQL and files.
QTEST_GUILESS_MAIN(TestCourseDatabase)
#include "TestCourseDatabase.moc"
