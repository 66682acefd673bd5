/*
 * Exercises Recordset, a cursor over one SQLite query result opened on a CourseDatabase
 * connection, as a set of Qt Test slots. Each test builds a CourseFile: a temporary program folder
 * holding two connections to the same course database. One is handed to Recordset. Through the
 * other, rows are inserted and the file's real contents are read back, so every check of what was
 * written looks past the record set's own copy of the rows. Tests drive moves, edits, adds,
 * deletes, bookmarks and requeries; watch moveComplete, willChangeRecord, readingFinished and
 * readingCutShort with QSignalSpy; and compare error numbers thrown as AppError. Later groups
 * cover refused statements, size ceilings, stopping by progress callback, reading in steps and
 * reading as needed.
 */
#include "app/AppError.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/Recordset.h"
#include "courses/SqliteConnection.h"
#include "support/OtherProgram.h"
#include "support/TempProgramFolder.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <sqlite3.h>

#include <functional>
#include <stdexcept>

// Fails the test unless statement throws AppError with the given number.
#define VERIFY_APP_ERROR(statement, expectedNumber)                                                                    \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
            QFAIL("no AppError from: " #statement);                                                                    \
        } catch (const AppError& error) {                                                                              \
            QCOMPARE(error.number(), long(expectedNumber));                                                            \
        }                                                                                                              \
    } while (false)

namespace {

// Error numbers a Recordset is expected to carry in an AppError; tests only compare them, through
// VERIFY_APP_ERROR or error.number(), and the names say which case each one marks.
constexpr long NoCurrentRecord = 3021;
constexpr long BadArgument = 3001;
constexpr long CannotUpdate = 3251;
constexpr long NoSuchField = 3265;
constexpr long Closed = 3704;
// Kept as a long like the others, so QCOMPARE against AppError::number() compares the same type.
constexpr long RowChanged = -2147217864;
// The lock failure is expected to carry SQLite's own busy result code rather than a number of the
// record set's own.
constexpr long DatabaseLocked = SQLITE_BUSY;

// Holds CourseId so each row has a key to be found again by, and orders by Filename so positions
// follow sorted names: courses inserted as b, c, a read back as a, b, c at positions 1, 2, 3.
const QString ByFilename = QStringLiteral("select Filename, Judge, Notes, CourseId from Courses order by Filename");
// How rows() shows a NULL, so "a|<null>" (no value) and "a|" (empty text) stay distinguishable in
// expected lists.
const QString Null = QStringLiteral("<null>");

// A course database in a fresh program folder holding courses with the given file names (judge
// "Judge a" for "a"), and a second connection to see what really is in the file.
struct CourseFile
{
    // Declared first, so C++ builds it before the two connections that open the database inside it
    // and destroys it only after both have gone.
    TempProgramFolder folder;
    // The connection under test; every Recordset in these tests is opened on db.database().
    CourseDatabase db;
    // The observer connection: exec and rows go through it only, so what they see is what was
    // committed to the file, not what a Recordset holds in memory.
    CourseDatabase other;

    // With no names the Courses table stays empty; each name given becomes one row whose Judge is
    // "Judge " followed by the name, e.g. "a" gets "Judge a".
    explicit CourseFile(const QStringList& filenames = {})
    {
        // Both connections are opened before any insert, because the inserts below run through
        // other.
        db.open();
        other.open();
        for (const QString& filename : filenames)
            exec(QStringLiteral("INSERT INTO Courses (Filename, Judge) VALUES (?, ?)"),
                 {filename, QStringLiteral("Judge ") + filename});
    }

    // Prepares sql on the observer connection, binds values positionally in the order given, and
    // runs it, returning the active query so rows() can step through its results. A failed prepare
    // or exec throws std::runtime_error carrying the statement and the driver's message, so a
    // mistake in a test's own setup shows up as a failed test rather than a file that silently
    // stayed unchanged.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery query(other.database());
        if (!query.prepare(sql))
            throw std::runtime_error(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
        // Values bind to the ? placeholders left to right; a count that does not match the
        // placeholders surfaces as an exec failure and is thrown.
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            throw std::runtime_error(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
        return query;
    }

    // Each row as its values joined by "|", a null shown as <null>.
    QStringList rows(const QString& sql) const
    {
        // Runs through exec, so a bad statement here throws too.
        QSqlQuery query = exec(sql);
        QStringList rows;
        while (query.next()) {
            QStringList values;
            // The column count is read from each row's record, so the same helper serves any
            // statement shape, including count(*) with its single column.
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.isNull(i) ? Null : query.value(i).toString());
            // Columns joined with "|": the row for course b with edited notes reads "b|edited",
            // with no notes "b|<null>".
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
};

// Reads a named field of the current row as text; it lets whatever field() throws pass through, so
// tests hand it to VERIFY_APP_ERROR to check NoCurrentRecord and NoSuchField.
QString text(const Recordset& records, const char* name)
{
    return records.field(QLatin1String(name)).toString();
}

// Collects Filename from the current row up to the end and leaves the set at EOF; called right
// after open it lists every row in the statement's order.
QStringList filenamesFromHere(Recordset& records)
{
    QStringList names;
    while (!records.eof()) {
        names << text(records, "Filename");
        records.moveNext();
    }
    return names;
}

// Courses c00001, c00002, ... with notes "note 1", ... and one result of dog "Dog 1", ... each.
void addManyCourses(const CourseFile& file, int count)
{
    // A recursive common table expression counts x from 1 to count, and printf pads it to five
    // digits, so count 3 inserts c00001, c00002, c00003 with notes "note 1" to "note 3";
    // manyCourse builds the same names.
    file.exec(QStringLiteral("insert into Courses (Filename, Judge, Notes) with recursive c(x) as (select 1 union all "
                             "select x + 1 from c where x < %1) select printf('c%05d', x), 'Judge', 'note ' || x from c")
                  .arg(count));
    // One DogData row per course, named after that course's CourseId, giving the DogData table a
    // result for every file name without a key the statements show.
    file.exec(QStringLiteral("insert into DogData (Dog_name, Filename) select 'Dog ' || CourseId, Filename from Courses"));
}

QString manyCourse(int number)
{
    // Zero-pads to five digits the way printf('c%05d') does in addManyCourses, e.g. 1234 gives
    // "c01234", so expected names match what was inserted.
    return QStringLiteral("c%1").arg(number, 5, 10, QLatin1Char('0'));
}

// Positions are 1-based. Starting from the first row and stepping, a position beyond the last row
// reaches EOF, where moveNext throws NoCurrentRecord, so a bad position ends in that error instead
// of looping forever.
void moveTo(Recordset& records, int position)
{
    records.moveFirst();
    while (records.absolutePosition() != position)
        records.moveNext();
}

}

// Each private slot is one test, run by QtTest in declaration order; a slot with a _data twin runs
// once for each row that twin adds. Q_OBJECT needs the moc output included at the end of the file.
class TestRecordset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movesAtBothEnds();
    void emptyResult();
    void closedSetRefusesEverything();
    void statementsThatCannotBeOpened_data();
    void statementsThatCannotBeOpened();
    void onlyStatementsThatReadRun_data();
    void onlyStatementsThatReadRun();
    void fieldNamesIgnoreCaseAndOrderIgnoresCase();
    void bookmarkReturnsToItsRow();
    void leavingRowWritesEdit_data();
    void leavingRowWritesEdit();
    void cancelOfEditRestoresValues();
    void settingSameValueIsNoChange();
    void addThenUpdateStoresRow();
    void addNewWritesRowBeingAdded();
    void cancelOfAdd_data();
    void cancelOfAdd();
    void deleteLeavesNoCurrentRow_data();
    void deleteLeavesNoCurrentRow();
    void deleteOfNewRowDropsIt();
    void rowChangedUnderneath_data();
    void rowChangedUnderneath();
    void rowWithoutKeyIsFoundByValuesAsRead_data();
    void rowWithoutKeyIsFoundByValuesAsRead();
    void calculatedColumnsAreReadOnly();
    void joinWritesEachTableButRefusesDelete();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void requeryRereadsAndStandsOnFirst();
    void lookingAheadAndJumping();
    void writeRefusedWhileAnotherProgramReadsIsStoredLater_data();
    void writeRefusedWhileAnotherProgramReadsIsStoredLater();
    void blanksAndCommentsAfterTheStatementAreNoStatement_data();
    void blanksAndCommentsAfterTheStatementAreNoStatement();
    void readingStopsAtTheCeiling_data();
    void readingStopsAtTheCeiling();
    void progressMayStopAStatement_data();
    void progressMayStopAStatement();
    void readingInStepsReadsOnAsNeeded_data();
    void readingInStepsReadsOnAsNeeded();
    void readingInStepsEndsBeforeAnyWrite_data();
    void readingInStepsEndsBeforeAnyWrite();
    void readingInStepsCutShortKeepsTheRowsRead_data();
    void readingInStepsCutShortKeepsTheRowsRead();
    void readingAsNeededShowsEveryRow_data();
    void readingAsNeededShowsEveryRow();
    void readingAsNeededWritesAsAnyOther_data();
    void readingAsNeededWritesAsAnyOther();
};

void TestRecordset::movesAtBothEnds()
{
    CourseFile file({"b", "c", "a"});
    Recordset records;
    // Spying before open counts the move that open itself makes onto the first row.
    QSignalSpy moved(&records, &Recordset::moveComplete);
    records.open(ByFilename, file.db.database());
    QCOMPARE(moved.count(), 1);
    QCOMPARE(records.recordCount(), 3);
    // Positions count from 1, so the first row after open is position 1, with neither BOF nor EOF
    // set.
    QCOMPARE(records.absolutePosition(), 1);
    QVERIFY(!records.bof());
    QVERIFY(!records.eof());

    // Stepping back from the first row is allowed and leaves the set before the first row, which
    // is BOF with no current record.
    records.movePrevious();
    QVERIFY(records.bof());
    QVERIFY(!records.eof());
    QCOMPARE(records.absolutePosition(), Recordset::PositionBeforeFirst);
    VERIFY_APP_ERROR(text(records, "Filename"), NoCurrentRecord);
    // A second step back from BOF is refused and the position stays where it was.
    VERIFY_APP_ERROR(records.movePrevious(), NoCurrentRecord);
    QCOMPARE(records.absolutePosition(), Recordset::PositionBeforeFirst);

    // From BOF one moveNext lands on the first row again, so filenamesFromHere lists all three in
    // Filename order.
    records.moveNext();
    QCOMPARE(filenamesFromHere(records), QStringList({"a", "b", "c"}));
    QVERIFY(records.eof());
    QVERIFY(!records.bof());
    QCOMPARE(records.absolutePosition(), Recordset::PositionAfterLast);
    // Past the last row moveNext is refused just as movePrevious is at BOF.
    VERIFY_APP_ERROR(records.moveNext(), NoCurrentRecord);
    QCOMPARE(records.absolutePosition(), Recordset::PositionAfterLast);

    // Stepping back from EOF lands on the last row, position 3.
    records.movePrevious();
    QCOMPARE(records.absolutePosition(), 3);
    QCOMPARE(text(records, "Filename"), QStringLiteral("c"));
    records.moveFirst();
    QCOMPARE(text(records, "Filename"), QStringLiteral("a"));
    records.moveLast();
    QCOMPARE(records.absolutePosition(), 3);
    // open, movePrevious, moveNext, three moveNext, movePrevious, moveFirst, moveLast; failed moves do not count
    QCOMPARE(moved.count(), 9);
}

void TestRecordset::emptyResult()
{
    CourseFile file({"a"});
    Recordset records;
    // The condition matches no row, so the statement opens with columns but no rows.
    records.open(QStringLiteral("select Filename, Judge from Courses where Filename = 'none'"), file.db.database());
    QCOMPARE(records.recordCount(), 0);
    QVERIFY(records.bof());
    QVERIFY(records.eof());
    // With no rows at all the position is PositionUnknown, not BeforeFirst or AfterLast, even
    // though both bof and eof are true.
    QCOMPARE(records.absolutePosition(), Recordset::PositionUnknown);
    // Field names come from the statement's columns, so they are known even when no row came back.
    QCOMPARE(records.fieldNames(), QStringList({"Filename", "Judge"}));
    VERIFY_APP_ERROR(records.field(QStringLiteral("Filename")), NoCurrentRecord);
    VERIFY_APP_ERROR(records.setField(QStringLiteral("Filename"), QStringLiteral("x")), NoCurrentRecord);
    VERIFY_APP_ERROR(records.bookmark(), NoCurrentRecord);
    VERIFY_APP_ERROR(records.deleteCurrent(), NoCurrentRecord);
    VERIFY_APP_ERROR(records.moveNext(), NoCurrentRecord);
    VERIFY_APP_ERROR(records.movePrevious(), NoCurrentRecord);

    // The windows call MoveFirst/MoveLast without looking: on an empty set they do nothing and do not fail.
    records.moveFirst();
    records.moveLast();
    QVERIFY(records.bof() && records.eof());
    QCOMPARE(records.absolutePosition(), Recordset::PositionUnknown);
    // Nothing pending, nothing to write or cancel.
    QVERIFY(!records.hasPendingChanges());
    // With nothing pending, updateBatch and cancelUpdate must return without error and write
    // nothing, which the next line checks against the file.
    records.updateBatch();
    records.cancelUpdate();
    QCOMPARE(file.rows(QStringLiteral("select Filename from Courses")), QStringList{"a"});
}

void TestRecordset::closedSetRefusesEverything()
{
    CourseFile file({"a"});
    Recordset records;
    QVERIFY(!records.isOpen());
    // Each operation is paired with its name, so a failing check reports which member answered
    // instead of refusing the closed set.
    const QVector<QPair<const char*, std::function<void()>>> operations{
        {"recordCount", [&] { records.recordCount(); }},
        {"bof", [&] { records.bof(); }},
        {"eof", [&] { records.eof(); }},
        {"moveFirst", [&] { records.moveFirst(); }},
        {"moveLast", [&] { records.moveLast(); }},
        {"moveNext", [&] { records.moveNext(); }},
        {"movePrevious", [&] { records.movePrevious(); }},
        {"absolutePosition", [&] { records.absolutePosition(); }},
        {"bookmark", [&] { records.bookmark(); }},
        {"setBookmark", [&] { records.setBookmark(1); }},
        {"addNew", [&] { records.addNew(); }},
        {"fieldNames", [&] { records.fieldNames(); }},
        {"hasField", [&] { records.hasField(QStringLiteral("Filename")); }},
        {"field", [&] { records.field(QStringLiteral("Filename")); }},
        {"setField", [&] { records.setField(QStringLiteral("Filename"), QStringLiteral("x")); }},
        {"hasPendingChanges", [&] { records.hasPendingChanges(); }},
        {"updateBatch", [&] { records.updateBatch(); }},
        {"cancelUpdate", [&] { records.cancelUpdate(); }},
        {"deleteCurrent", [&] { records.deleteCurrent(); }},
        {"requery", [&] { records.requery(); }},
    };
    for (const auto& [name, operation] : operations) {
        // Starting from 0 means an operation that throws nothing, or throws something other than
        // AppError, cannot pass as Closed.
        long number = 0;
        try {
            operation();
        } catch (const AppError& error) {
            number = error.number();
        }
        // Every member, readers such as bof and fieldNames included, must refuse a set that was
        // never opened with the Closed number.
        QVERIFY2(number == Closed, name);
    }
    // None of the refused calls reached the file.
    QCOMPARE(file.rows(QStringLiteral("select Filename from Courses")), QStringList{"a"});
}

void TestRecordset::statementsThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("sql");
    // Each statement here must be refused: bad syntax, an unknown table, nothing to run, a query
    // followed by a further statement or by text, two queries, and a comment alone.
    QTest::newRow("syntax error") << "selec * from Courses";
    QTest::newRow("no such table") << "select * from Horses";
    QTest::newRow("empty") << "";
    QTest::newRow("query then delete") << "select * from Courses; delete from Courses";
    QTest::newRow("query, comment, then delete") << "select * from Courses; -- all of them\ndelete from Courses";
    QTest::newRow("two queries") << "select * from Courses; select * from DogData";
    QTest::newRow("query then words") << "select * from Courses; all of them";
    QTest::newRow("comment only") << "-- nothing here";
}

void TestRecordset::statementsThatCannotBeOpened()
{
    QFETCH(QString, sql);
    CourseFile file({"a", "b"});
    // Snapshot of the file through the observer connection, to show afterwards that no part of a
    // refused string ran.
    const QStringList before = file.rows(QStringLiteral("select * from Courses order by CourseId"));
    Recordset records;
    // A good statement is opened first, so the test also proves that a failed open leaves the set
    // closed rather than still on the previous result.
    records.open(ByFilename, file.db.database());

    try {
        records.open(sql, file.db.database());
        QFAIL("the statement was opened");
    } catch (const AppError& error) {
        // The error must explain itself; its number is left open because the causes here differ.
        QVERIFY(!error.description().isEmpty());
    }
    QVERIFY(!records.isOpen());
    VERIFY_APP_ERROR(records.recordCount(), Closed);
    // The rows are unchanged and DogData still exists, so the delete or second statement after the
    // first query never ran.
    QCOMPARE(file.rows(QStringLiteral("select * from Courses order by CourseId")), before);
    QCOMPARE(file.rows(QStringLiteral("select count(*) from sqlite_master where name = 'DogData'")),
             QStringList{"1"});

    // The refusal leaves the connection able to write.
    records.open(ByFilename, file.db.database());
    records.setField(QStringLiteral("Notes"), QStringLiteral("written"));
    records.updateBatch();
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'a'")), QStringList{"written"});
}

void TestRecordset::onlyStatementsThatReadRun_data()
{
    // Where the statement names a file, %1 is replaced by the program folder's path before
    // opening.
    QTest::addColumn<QString>("sql"); // %1: the program folder
    QTest::addColumn<bool>("runs");

    // Only plain reads are expected to open: selects, recursive selects and reading the schema.
    QTest::newRow("select") << "select upper(Filename), count(*) from Courses group by Filename" << true;
    QTest::newRow("recursive select")
        << "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3) select i from n" << true;
    QTest::newRow("reading the schema") << "select name from sqlite_master" << true;

    QTest::newRow("delete") << "delete from Courses" << false;
    QTest::newRow("update") << "update Courses set Notes = 'gone'" << false;
    QTest::newRow("insert") << "insert into Courses (Filename) values ('x')" << false;
    QTest::newRow("drop") << "drop table DogData" << false;
    QTest::newRow("delete returning rows") << "delete from Courses returning *" << false;
    QTest::newRow("create temp table") << "create temp table Scratch (a)" << false;
    QTest::newRow("begin") << "begin" << false;
    QTest::newRow("attach") << "attach '%1/attached.db' as x" << false;
    QTest::newRow("detach") << "detach kept" << false;
    QTest::newRow("vacuum") << "vacuum" << false;
    QTest::newRow("vacuum into") << "vacuum into '%1/copy.db'" << false;
    QTest::newRow("reindex") << "reindex" << false;
    QTest::newRow("pragma journal mode") << "pragma journal_mode = off" << false;
    QTest::newRow("pragma synchronous") << "pragma synchronous = off" << false;
    QTest::newRow("pragma locking mode") << "pragma locking_mode = exclusive" << false;
    QTest::newRow("pragma query only") << "pragma query_only = 1" << false;
    QTest::newRow("pragma that reads") << "pragma table_info(Courses)" << false;
    QTest::newRow("loading a library") << "select load_extension('%1/library.so')" << false;
    QTest::newRow("reading a full-text tokenizer") << "select fts3_tokenizer('simple')" << false;
    QTest::newRow("setting a full-text tokenizer")
        << "select fts3_tokenizer('porter', x'0100000000000000')" << false;
}

void TestRecordset::onlyStatementsThatReadRun()
{
    QFETCH(QString, sql);
    QFETCH(bool, runs);
    CourseFile file({"a", "b"});
    const QSqlDatabase db = file.db.database();
    auto connectionState = [&] {
        QStringList state;
        for (const char* pragma : {"journal_mode", "synchronous", "locking_mode", "query_only", "database_list"}) {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("pragma %1").arg(QLatin1String(pragma))))
                return QStringList{query.lastError().text()};
            while (query.next())
                state << QStringLiteral("%1: %2").arg(QLatin1String(pragma), query.value(1).toString());
        }
        return state;
    };
    // An in-memory database attached as kept gives "detach kept" something real to remove, so a
    // detach that ran would show in database_list.
    QVERIFY(QSqlQuery(db).exec(QStringLiteral("attach ':memory:' as kept")));
    const QStringList stateBefore = connectionState();
    const QStringList contentBefore = file.rows(QStringLiteral("select * from Courses order by CourseId"));

    Recordset records;
    try {
        // The folder path fills the %1 placeholder used by the attach, vacuum into and
        // load_extension rows.
        records.open(sql.arg(file.folder.path()), db);
        QVERIFY2(runs, "the statement was run");
        // A statement that runs must also return rows; every read chosen above does.
        QVERIFY(records.recordCount() > 0);
    } catch (const AppError& error) {
        QVERIFY2(!runs, qPrintable(error.description()));
        // Every refused kind carries the same StatementRefused number and leaves the set closed.
        QCOMPARE(error.number(), Recordset::StatementRefused);
        QVERIFY(!records.isOpen());
    }

    // Neither the connection's settings, nor the rows, nor the DogData table changed, whichever
    // way the statement went.
    QCOMPARE(connectionState(), stateBefore);
    QCOMPARE(file.rows(QStringLiteral("select * from Courses order by CourseId")), contentBefore);
    QCOMPARE(file.rows(QStringLiteral("select count(*) from sqlite_master where name = 'DogData'")), QStringList{"1"});
    // No new database file appeared in the program folder, so neither attach nor vacuum into
    // created one.
    QCOMPARE(QDir(file.folder.path()).entryList({QStringLiteral("*.db")}), QStringList());

    // The connection still writes for the program itself.
    records.open(ByFilename, db);
    records.setField(QStringLiteral("Notes"), QStringLiteral("written"));
    records.updateBatch();
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'a'")), QStringList{"written"});
}

void TestRecordset::fieldNamesIgnoreCaseAndOrderIgnoresCase()
{
    CourseFile file({"beta.gif", "Alpha.gif", "charlie.gif", "ALPHA2.gif"});
    Recordset records;
    // The program's default course query orders ignoring case, so Alpha.gif and ALPHA2.gif come
    // before beta.gif and charlie.gif.
    records.open(CourseSql::defaultCourseQuery(), file.db.database());
    QCOMPARE(filenamesFromHere(records), QStringList({"Alpha.gif", "ALPHA2.gif", "beta.gif", "charlie.gif"}));

    // The condition differs from the stored name only in case and still matches exactly one row,
    // so this comparison on Filename ignores case.
    records.open(QStringLiteral("select * from Courses where Filename = 'alpha.GIF'"), file.db.database());
    QCOMPARE(records.recordCount(), 1);
    // Field names are matched ignoring case, both for reading and for writing, while an unknown
    // name is refused with NoSuchField.
    QVERIFY(records.hasField(QStringLiteral("FILENAME")));
    QVERIFY(!records.hasField(QStringLiteral("Horse")));
    QCOMPARE(text(records, "filename"), QStringLiteral("Alpha.gif"));
    records.setField(QStringLiteral("jUdGe"), QStringLiteral("Kay"));
    QCOMPARE(text(records, "Judge"), QStringLiteral("Kay"));
    VERIFY_APP_ERROR(records.field(QStringLiteral("Horse")), NoSuchField);
    VERIFY_APP_ERROR(records.setField(QStringLiteral("Horse"), 1), NoSuchField);
}

void TestRecordset::bookmarkReturnsToItsRow()
{
    CourseFile file({"a", "b", "c", "d"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    // Bookmarks are positive and differ between rows.
    const qint64 first = records.bookmark();
    records.moveNext();
    const qint64 second = records.bookmark();
    QVERIFY(first > 0);
    QVERIFY(second > 0);
    QVERIFY(first != second);

    records.moveLast();
    // Spying after moveLast counts only the jump to the bookmark, which must report exactly one
    // move.
    QSignalSpy moved(&records, &Recordset::moveComplete);
    records.setBookmark(second);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(records.absolutePosition(), 2);
    QCOMPARE(text(records, "Filename"), QStringLiteral("b"));

    // Bookmarks outlive adds and deletes of other rows.
    records.setBookmark(first);
    records.deleteCurrent();
    records.addNew();
    records.setField(QStringLiteral("Filename"), QStringLiteral("e"));
    records.updateBatch();
    const qint64 added = records.bookmark();
    records.setBookmark(second);
    QCOMPARE(text(records, "Filename"), QStringLiteral("b"));
    QCOMPARE(records.absolutePosition(), 1);
    records.setBookmark(added);
    QCOMPARE(text(records, "Filename"), QStringLiteral("e"));

    // A bookmark of a deleted row, or one never given, is refused and the set stays where it was.
    for (const qint64 unknown : {first, qint64(0), qint64(-1), added + 1000}) {
        VERIFY_APP_ERROR(records.setBookmark(unknown), BadArgument);
        QCOMPARE(text(records, "Filename"), QStringLiteral("e"));
    }
}

void TestRecordset::leavingRowWritesEdit_data()
{
    QTest::addColumn<QString>("leaveBy");
    // Every call that leaves the current row, plus updateBatch which writes in place.
    for (const char* leaveBy : {"moveNext", "movePrevious", "moveFirst", "moveLast", "setBookmark", "addNew",
                                "requery", "open", "updateBatch"})
        QTest::newRow(leaveBy) << leaveBy;
}

void TestRecordset::leavingRowWritesEdit()
{
    QFETCH(QString, leaveBy);
    CourseFile file({"a", "b", "c"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    // Bookmark of row a, used by the setBookmark case to leave row b.
    const qint64 first = records.bookmark();
    records.moveNext();
    // Spying starts after the moves, so the count below covers only the write of the edit.
    QSignalSpy willChange(&records, &Recordset::willChangeRecord);
    records.setField(QStringLiteral("Notes"), QStringLiteral("edited"));
    QVERIFY(records.hasPendingChanges());
    // The edit is only held by the set until the row is left; the file still shows no notes for b.
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'b'")), QStringList{Null});

    const QMap<QString, std::function<void()>> leave{
        {"moveNext", [&] { records.moveNext(); }},
        {"movePrevious", [&] { records.movePrevious(); }},
        {"moveFirst", [&] { records.moveFirst(); }},
        {"moveLast", [&] { records.moveLast(); }},
        {"setBookmark", [&] { records.setBookmark(first); }},
        {"addNew", [&] { records.addNew(); }},
        {"requery", [&] { records.requery(); }},
        {"open", [&] { records.open(ByFilename, file.db.database()); }},
        {"updateBatch", [&] { records.updateBatch(); }},
    };
    // Runs the way of leaving named by this data row.
    leave[leaveBy]();

    // The edit is written exactly once, announced by one willChangeRecord.
    QCOMPARE(willChange.count(), 1);
    // After addNew a new row is being added, which itself is pending, so only then may something
    // still be pending.
    QVERIFY(!records.hasPendingChanges() || leaveBy == "addNew");
    // Only b was written, and nothing else in the file changed.
    QCOMPARE(file.rows(QStringLiteral("select Filename, Notes from Courses order by Filename")),
             QStringList({"a|<null>", "b|edited", "c|<null>"}));
}

void TestRecordset::cancelOfEditRestoresValues()
{
    CourseFile file({"a", "b"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    QSignalSpy willChange(&records, &Recordset::willChangeRecord);
    QSignalSpy moved(&records, &Recordset::moveComplete);
    records.setField(QStringLiteral("Judge"), QStringLiteral("Zed"));
    records.setField(QStringLiteral("Notes"), QStringLiteral("tight turn"));
    QCOMPARE(text(records, "Judge"), QStringLiteral("Zed"));

    // Cancelling puts back the values as read: Judge returns to "Judge a" and Notes to no value.
    records.cancelUpdate();
    QVERIFY(!records.hasPendingChanges());
    QCOMPARE(text(records, "Judge"), QStringLiteral("Judge a"));
    QVERIFY(records.field(QStringLiteral("Notes")).isNull());
    // Cancelling stays on the same row, so no move is reported.
    QCOMPARE(moved.count(), 0); // the row did not change
    records.moveNext();
    // Leaving the row after the cancel writes nothing.
    QCOMPARE(willChange.count(), 0);
    QCOMPARE(file.rows(QStringLiteral("select Judge, Notes from Courses order by Filename")),
             QStringList({"Judge a|<null>", "Judge b|<null>"}));
}

void TestRecordset::settingSameValueIsNoChange()
{
    CourseFile file({"a", "b"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    // Someone else changes the row: an edit would now meet the optimistic-lock error, a non-edit must not.
    file.exec(QStringLiteral("UPDATE Courses SET Notes = 'theirs' WHERE Filename = 'a'"));

    // Setting each field to the value it already holds leaves nothing pending.
    records.setField(QStringLiteral("Judge"), QStringLiteral("Judge a"));
    records.setField(QStringLiteral("Notes"), QVariant());
    QVERIFY(!records.hasPendingChanges());
    // Case matters to the comparison: a handler fixing capitals makes a change.
    records.setField(QStringLiteral("Judge"), QStringLiteral("JUDGE A"));
    QVERIFY(records.hasPendingChanges());
    records.setField(QStringLiteral("Judge"), QStringLiteral("Judge a"));
    QVERIFY(!records.hasPendingChanges());
    // Empty text is not the same as no value.
    records.setField(QStringLiteral("Notes"), QString(""));
    QVERIFY(records.hasPendingChanges());
    records.setField(QStringLiteral("Notes"), QVariant());
    QVERIFY(!records.hasPendingChanges());
    // A number is not the text it was read as: text "05" set to 5 is a change.
    records.moveNext();
    records.setField(QStringLiteral("Judge"), QStringLiteral("05"));
    records.updateBatch();
    records.setField(QStringLiteral("Judge"), 5);
    QVERIFY(records.hasPendingChanges());
    records.cancelUpdate();
    // Back to row a after cancelling, so the spy below sees only the leaving of a row where
    // nothing is pending.
    records.moveFirst();

    QSignalSpy willChange(&records, &Recordset::willChangeRecord);
    records.moveNext();
    // Leaving a with nothing pending writes nothing, so the other connection's notes survive.
    QCOMPARE(willChange.count(), 0);
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'a'")), QStringList{"theirs"});
}

void TestRecordset::addThenUpdateStoresRow()
{
    CourseFile file({"a"});
    Recordset records;
    // CourseId is shown so the key assigned on insert can be read back.
    records.open(QStringLiteral("select CourseId, Filename, Judge, Notes from Courses order by Filename"),
                 file.db.database());
    QVERIFY(!records.currentRowIsNew());
    QSignalSpy moved(&records, &Recordset::moveComplete);
    // addNew makes one move onto a new last row: the count rises from 1 to 2 and the position
    // becomes 2, with every field empty until set.
    records.addNew();
    QCOMPARE(moved.count(), 1);
    QCOMPARE(records.recordCount(), 2);
    QCOMPARE(records.absolutePosition(), 2);
    QVERIFY(records.hasPendingChanges());
    QVERIFY(records.currentRowIsNew());
    QVERIFY(records.field(QStringLiteral("CourseId")).isNull());
    QVERIFY(records.field(QStringLiteral("Filename")).isNull());
    records.setField(QStringLiteral("Filename"), QStringLiteral("new.gif"));
    records.setField(QStringLiteral("Judge"), QStringLiteral("Dee"));

    QSignalSpy willChange(&records, &Recordset::willChangeRecord);
    // Storing the new row is announced by exactly one willChangeRecord.
    records.updateBatch();
    QCOMPARE(willChange.count(), 1);
    QVERIFY(!records.hasPendingChanges());
    QVERIFY(!records.currentRowIsNew());
    QCOMPARE(records.absolutePosition(), 2); // a new row stays at the end
    // The key the set reads back after the insert matches the one the file gave the row.
    QCOMPARE(file.rows(QStringLiteral("select CourseId, Judge, Notes from Courses where Filename = 'new.gif'")),
             QStringList{text(records, "CourseId") + "|Dee|<null>"});
    QVERIFY(!records.field(QStringLiteral("CourseId")).isNull());

    // Written once; and the row can be edited at once, being found by the values read back.
    records.moveFirst();
    records.moveLast();
    records.setField(QStringLiteral("Notes"), QStringLiteral("after"));
    records.moveFirst();
    QCOMPARE(file.rows(QStringLiteral("select Filename, Notes from Courses order by Filename")),
             QStringList({"a|<null>", "new.gif|after"}));
}

void TestRecordset::addNewWritesRowBeingAdded()
{
    CourseFile file({"a"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    records.addNew();
    records.setField(QStringLiteral("Filename"), QStringLiteral("first-added"));
    // Starting a second add writes the first, so the count is 3 in memory but 2 in the file.
    records.addNew(); // writes the row being added before starting the next
    QCOMPARE(records.recordCount(), 3);
    QCOMPARE(file.rows(QStringLiteral("select Filename from Courses order by Filename")),
             QStringList({"a", "first-added"}));

    // Cancelling the second add goes back to the first one, now a stored row.
    records.cancelUpdate();
    QCOMPARE(records.recordCount(), 2);
    QCOMPARE(records.absolutePosition(), 2);
    QCOMPARE(text(records, "Filename"), QStringLiteral("first-added"));
    QVERIFY(!records.hasPendingChanges());
}

void TestRecordset::cancelOfAdd_data()
{
    QTest::addColumn<QStringList>("courses");
    // A positive value is a 1-based row; the negative codes are the BOF, EOF and empty-set
    // positions.
    QTest::addColumn<int>("startAt"); // 1-based row, or a negative position code

    QTest::newRow("from a row") << QStringList({"a", "b", "c"}) << 2;
    QTest::newRow("from BOF") << QStringList({"a", "b"}) << int(Recordset::PositionBeforeFirst);
    QTest::newRow("from EOF") << QStringList({"a", "b"}) << int(Recordset::PositionAfterLast);
    QTest::newRow("on an empty set") << QStringList() << int(Recordset::PositionUnknown);
}

void TestRecordset::cancelOfAdd()
{
    QFETCH(QStringList, courses);
    QFETCH(int, startAt);
    CourseFile file(courses);
    Recordset records;
    records.open(ByFilename, file.db.database());
    // Reaching BOF takes one movePrevious from the first row; EOF takes moveLast then one
    // moveNext; an empty set already stands at PositionUnknown.
    if (startAt > 0) {
        moveTo(records, startAt);
    } else if (startAt == Recordset::PositionBeforeFirst) {
        records.movePrevious();
    } else if (startAt == Recordset::PositionAfterLast) {
        records.moveLast();
        records.moveNext();
    }
    // The start must really be reached, so a cancel returning elsewhere cannot pass by chance.
    QCOMPARE(records.absolutePosition(), startAt);
    const bool bof = records.bof();
    const bool eof = records.eof();

    QSignalSpy moved(&records, &Recordset::moveComplete);
    records.addNew();
    QCOMPARE(records.recordCount(), courses.size() + 1);
    // A new row is always added at the end, whatever the position before.
    QCOMPARE(records.absolutePosition(), courses.size() + 1);
    records.setField(QStringLiteral("Filename"), QStringLiteral("abandoned"));
    records.cancelUpdate();

    // One move for addNew and one for cancelUpdate's return to where the set stood.
    QCOMPARE(moved.count(), 2);
    QCOMPARE(records.recordCount(), courses.size());
    QCOMPARE(records.absolutePosition(), startAt);
    // BOF and EOF flags come back as they were, not only the position.
    QCOMPARE(records.bof(), bof);
    QCOMPARE(records.eof(), eof);
    QVERIFY(!records.hasPendingChanges());
    // Leaving after the cancel writes nothing: the file keeps its count.
    records.moveFirst();
    QCOMPARE(file.rows(QStringLiteral("select count(*) from Courses")), QStringList{QString::number(courses.size())});
}

void TestRecordset::deleteLeavesNoCurrentRow_data()
{
    QTest::addColumn<QStringList>("courses");
    QTest::addColumn<int>("deleteAt");
    QTest::addColumn<bool>("next"); // false: movePrevious
    // Where the step after the delete must land: a file name, BOF or EOF.
    QTest::addColumn<QString>("arriveAt"); // a file name, BOF or EOF

    const QStringList three{"a", "b", "c"};
    // Deleting b of a, b, c leaves a gap where b stood: next lands on c, previous on a.
    QTest::newRow("middle, then next") << three << 2 << true << "c";
    QTest::newRow("middle, then previous") << three << 2 << false << "a";
    // Deleting the first row then stepping back reaches BOF; deleting the last then stepping on
    // reaches EOF.
    QTest::newRow("first, then previous") << three << 1 << false << "BOF";
    QTest::newRow("last, then next") << three << 3 << true << "EOF";
    QTest::newRow("last, then previous") << three << 3 << false << "b";
    QTest::newRow("only, then next") << QStringList{"a"} << 1 << true << "EOF";
    QTest::newRow("only, then previous") << QStringList{"a"} << 1 << false << "BOF";
}

void TestRecordset::deleteLeavesNoCurrentRow()
{
    QFETCH(QStringList, courses);
    QFETCH(int, deleteAt);
    QFETCH(bool, next);
    QFETCH(QString, arriveAt);
    CourseFile file(courses);
    Recordset records;
    records.open(ByFilename, file.db.database());
    moveTo(records, deleteAt);
    // An edit pending on the row to be deleted: it must be dropped with the row, not written
    // first.
    records.setField(QStringLiteral("Notes"), QStringLiteral("edit dies with the row"));

    QSignalSpy moved(&records, &Recordset::moveComplete);
    QSignalSpy willChange(&records, &Recordset::willChangeRecord);
    records.deleteCurrent();
    // Deleting counts as one move and one willChangeRecord, for the delete only.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(willChange.count(), 1);
    QStringList left = courses;
    left.removeAt(deleteAt - 1);
    QCOMPARE(file.rows(QStringLiteral("select Filename from Courses order by Filename")), left);
    QCOMPARE(records.recordCount(), left.size());
    // After a delete there is no current row: position is unknown, and bof and eof are both set
    // only when no rows remain.
    QCOMPARE(records.absolutePosition(), Recordset::PositionUnknown);
    QCOMPARE(records.bof(), left.isEmpty());
    QCOMPARE(records.eof(), left.isEmpty());
    VERIFY_APP_ERROR(records.field(QStringLiteral("Filename")), NoCurrentRecord);
    // A second delete of the same gap is refused rather than removing a neighbour.
    VERIFY_APP_ERROR(records.deleteCurrent(), NoCurrentRecord);
    // The dropped edit is no longer pending.
    QVERIFY(!records.hasPendingChanges());

    // Steps from the gap the deleted row left, in the direction the data row gives.
    next ? records.moveNext() : records.movePrevious();
    if (arriveAt == "EOF")
        QVERIFY(records.eof());
    else if (arriveAt == "BOF")
        QVERIFY(records.bof());
    else
        QCOMPARE(text(records, "Filename"), arriveAt);
}

void TestRecordset::deleteOfNewRowDropsIt()
{
    CourseFile file({"a", "b"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    records.addNew();
    records.setField(QStringLiteral("Filename"), QStringLiteral("never stored"));
    QSignalSpy willChange(&records, &Recordset::willChangeRecord);
    // A row never stored is dropped without touching the file, so no change is announced.
    records.deleteCurrent();
    QCOMPARE(willChange.count(), 0);
    QCOMPARE(records.recordCount(), 2);
    // The count is back to 2, and stepping back reaches b, the last stored row.
    records.movePrevious();
    QCOMPARE(text(records, "Filename"), QStringLiteral("b"));
    QCOMPARE(file.rows(QStringLiteral("select Filename from Courses order by Filename")), QStringList({"a", "b"}));
}

void TestRecordset::rowChangedUnderneath_data()
{
    QTest::addColumn<QString>("underneath");
    QTest::addColumn<bool>("deleteHere"); // false: edit here
    // The other connection either changes b's Judge or deletes b after the set has read it.
    const QString changed = QStringLiteral("UPDATE Courses SET Judge = 'theirs' WHERE Filename = 'b'");
    const QString deleted = QStringLiteral("DELETE FROM Courses WHERE Filename = 'b'");
    QTest::newRow("changed there, edited here") << changed << false;
    QTest::newRow("deleted there, edited here") << deleted << false;
    QTest::newRow("changed there, deleted here") << changed << true;
    QTest::newRow("deleted there, deleted here") << deleted << true;
}

void TestRecordset::rowChangedUnderneath()
{
    QFETCH(QString, underneath);
    QFETCH(bool, deleteHere);
    CourseFile file({"a", "b", "c"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    // The set stands on b, as read before the change underneath.
    records.moveNext();
    file.exec(underneath);
    // The file as the other connection left it, to show nothing here writes over it.
    const QStringList there = file.rows(QStringLiteral("select * from Courses order by CourseId"));

    if (deleteHere) {
        // Deleting a row changed or removed since it was read is refused with RowChanged and the
        // row stays in the set.
        VERIFY_APP_ERROR(records.deleteCurrent(), RowChanged);
        QCOMPARE(records.recordCount(), 3);
    } else {
        records.setField(QStringLiteral("Notes"), QStringLiteral("mine"));
        // With an edit pending, leaving the row and writing in place both fail with RowChanged;
        // the set stays on b with the edit still pending and shown.
        VERIFY_APP_ERROR(records.moveNext(), RowChanged);
        VERIFY_APP_ERROR(records.updateBatch(), RowChanged);
        QVERIFY(records.hasPendingChanges());
        QCOMPARE(text(records, "Notes"), QStringLiteral("mine"));
    }
    QCOMPARE(records.absolutePosition(), 2);
    QCOMPARE(text(records, "Filename"), QStringLiteral("b"));
    // Whatever failed, nothing reached the file.
    QCOMPARE(file.rows(QStringLiteral("select * from Courses order by CourseId")), there);

    // Giving up the edit frees the set to move on.
    records.cancelUpdate();
    records.moveNext();
    QCOMPARE(text(records, "Filename"), QStringLiteral("c"));
}

void TestRecordset::rowWithoutKeyIsFoundByValuesAsRead_data()
{
    QTest::addColumn<QVariantList>("filenames");
    QTest::addColumn<QVariantList>("judges");
    // Positions follow the shown query's binary ordering of Filename then Judge.
    QTest::addColumn<int>("position"); // of the row worked on, in Filename, Judge binary order
    QTest::addColumn<bool>("deleteHere"); // false: set its Judge to 'Zed'
    QTest::addColumn<QStringList>("after");

    // The shown query has no key, so rows must be found by the values read: names differing only
    // in case, identical rows, and rows differing only by no value against empty text.
    const QVariantList caseOnly{"abc.gif", "ABC.gif"};
    const QVariantList same{"same.gif", "same.gif"};
    // The row worked on is the later one in the file, so that a match ignoring case finds the other.
    QTest::newRow("names differing in case, edit")
        << caseOnly << QVariantList{"Ann", "Ann"} << 1 << false << QStringList({"ABC.gif|Zed", "abc.gif|Ann"});
    QTest::newRow("names differing in case, delete")
        << caseOnly << QVariantList{"Ann", "Ann"} << 1 << true << QStringList({"abc.gif|Ann"});
    // Indistinguishable by what was shown: either of them may be written, but only one.
    QTest::newRow("identical rows, edit")
        << same << QVariantList{"Ann", "Ann"} << 1 << false << QStringList({"same.gif|Ann", "same.gif|Zed"});
    QTest::newRow("identical rows, delete")
        << same << QVariantList{"Ann", "Ann"} << 1 << true << QStringList({"same.gif|Ann"});
    // In binary order the NULL Judge sorts before empty text, so position 2 is the empty-text row
    // and is the one edited, while position 1 is the NULL row and is the one deleted, leaving
    // "same.gif|".
    QTest::newRow("no value and empty text, edit")
        << same << QVariantList{QVariant(), QString("")} << 2 << false << QStringList({"same.gif|<null>", "same.gif|Zed"});
    QTest::newRow("no value and empty text, delete")
        << same << QVariantList{QVariant(), QString("")} << 1 << true << QStringList({"same.gif|"});
}

void TestRecordset::rowWithoutKeyIsFoundByValuesAsRead()
{
    QFETCH(QVariantList, filenames);
    QFETCH(QVariantList, judges);
    QFETCH(int, position);
    QFETCH(bool, deleteHere);
    QFETCH(QStringList, after);
    CourseFile file;
    for (int i = 0; i < filenames.size(); ++i) {
        // Notes tell the rows apart in the file, but the query does not show them.
        file.exec(QStringLiteral("INSERT INTO Courses (Filename, Judge, Notes) VALUES (?, ?, ?)"),
                  {filenames.at(i), judges.at(i), QStringLiteral("row %1").arg(i)});
    }
    // Binary collation fixes the order exactly, so a position names one particular row even when
    // names differ only in case.
    const QString shown = QStringLiteral("select Filename, Judge from Courses "
                                         "order by Filename collate binary, Judge collate binary");
    Recordset records;
    records.open(shown, file.db.database());
    moveTo(records, position);
    if (deleteHere) {
        records.deleteCurrent();
    } else {
        records.setField(QStringLiteral("Judge"), QStringLiteral("Zed"));
        records.updateBatch();
    }
    // Read back through the shown query, so the expected lists follow the same binary order.
    QCOMPARE(file.rows(shown), after);
}

void TestRecordset::calculatedColumnsAreReadOnly()
{
    CourseFile file({"a", "b"});
    Recordset records;
    // Loud is calculated; Referee is Judge under another name; Notes is a plain column.
    records.open(QStringLiteral("select Filename, upper(Judge) as Loud, Judge as Referee, Notes "
                                "from Courses order by Filename"),
                 file.db.database());
    QCOMPARE(text(records, "Loud"), QStringLiteral("JUDGE A"));
    QCOMPARE(text(records, "Referee"), QStringLiteral("Judge a"));
    // Both the calculated column and the renamed one are refused with CannotUpdate, and nothing
    // becomes pending.
    VERIFY_APP_ERROR(records.setField(QStringLiteral("Loud"), QStringLiteral("X")), CannotUpdate);
    VERIFY_APP_ERROR(records.setField(QStringLiteral("Referee"), QStringLiteral("X")), CannotUpdate);
    QVERIFY(!records.hasPendingChanges());
    // Setting a refused column to its current value is no change, so it is not refused.
    records.setField(QStringLiteral("Loud"), QStringLiteral("JUDGE A")); // the same value is no change

    // The plain column is still writable, and leaving the row stores it without touching Judge.
    records.setField(QStringLiteral("Notes"), QStringLiteral("ok"));
    records.moveNext();
    QCOMPARE(file.rows(QStringLiteral("select Filename, Judge, Notes from Courses order by Filename")),
             QStringList({"a|Judge a|ok", "b|Judge b|<null>"}));
}

void TestRecordset::joinWritesEachTableButRefusesDelete()
{
    CourseFile file({"a"});
    file.exec(QStringLiteral("INSERT INTO DogData (Dog_name, Filename) VALUES ('Rex', 'a'), ('Fly', 'a')"));
    Recordset records;
    // Each row combines one course with one of its DogData rows; ordering by Dog_name puts Fly
    // first.
    records.open(QStringLiteral("select Courses.Filename, Judge, Dog_name, Placement from Courses "
                                "join DogData on DogData.Filename = Courses.Filename order by Dog_name"),
                 file.db.database());
    QCOMPARE(text(records, "Dog_name"), QStringLiteral("Fly"));
    // Judge belongs to Courses and Placement to DogData; leaving the row writes each change to its
    // own table, Placement to Fly's row only.
    records.setField(QStringLiteral("Judge"), QStringLiteral("Zed"));
    records.setField(QStringLiteral("Placement"), QStringLiteral("1"));
    records.moveNext();
    QCOMPARE(file.rows(QStringLiteral("select Filename, Judge from Courses")), QStringList{"a|Zed"});
    QCOMPARE(file.rows(QStringLiteral("select Dog_name, Placement from DogData order by Dog_name")),
             QStringList({"Fly|1", "Rex|<null>"}));

    // A row of a join cannot be deleted: the refusal is CannotUpdate, and the set and both tables
    // keep their rows.
    VERIFY_APP_ERROR(records.deleteCurrent(), CannotUpdate);
    QCOMPARE(records.recordCount(), 2);
    QCOMPARE(file.rows(QStringLiteral("select count(*) from Courses")), QStringList{"1"});
    QCOMPARE(file.rows(QStringLiteral("select count(*) from DogData")), QStringList{"2"});
}

void TestRecordset::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // Values holding quote marks, line breaks, letters beyond ASCII, empty text, outer spaces,
    // wildcards and escapes, and statement text; each must be stored and found again exactly as
    // given.
    QTest::newRow("quotes") << QStringLiteral("O'Brien's \"Flash\" ''");
    QTest::newRow("line breaks") << QStringLiteral("line 1\nline 2\r\nline 3\n");
    QTest::newRow("non-ASCII") << QStringLiteral("Zoë's Bärli — 犬 🐕");
    QTest::newRow("empty text") << QString("");
    QTest::newRow("outer spaces") << QStringLiteral("  padded  ");
    QTest::newRow("wildcards and escapes") << QStringLiteral("100% _done_ \\ [x] *?");
    QTest::newRow("statement text") << QStringLiteral("x'); DROP TABLE Courses; --");
    QTest::newRow("identifier quotes") << QStringLiteral("\"Filename\" = \"Filename\"");
}

void TestRecordset::valuesRoundTrip()
{
    QFETCH(QString, value);
    CourseFile file;
    Recordset records;
    records.open(ByFilename, file.db.database());
    records.addNew();
    records.setField(QStringLiteral("Filename"), value);
    records.setField(QStringLiteral("Notes"), value);
    // Stores the new row in an empty table; the field then reads back the value exactly.
    records.updateBatch();
    QCOMPARE(records.field(QStringLiteral("Notes")), QVariant(value));
    QCOMPARE(file.rows(QStringLiteral("select Filename, Notes from Courses")), QStringList{value + "|" + value});

    // The row is found again by the value as read, both to write and to delete.
    records.setField(QStringLiteral("Notes"), value + QStringLiteral("!"));
    records.moveFirst();
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses")), QStringList{value + "!"});
    // Requery reads the single row again and stands on it, so the delete below also finds it by
    // its value.
    records.requery();
    QCOMPARE(records.field(QStringLiteral("Filename")), QVariant(value));
    records.deleteCurrent();
    QCOMPARE(file.rows(QStringLiteral("select count(*) from Courses")), QStringList{"0"});
}

void TestRecordset::requeryRereadsAndStandsOnFirst()
{
    CourseFile file({"b", "c"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    records.moveNext();
    const qint64 before = records.bookmark();
    // A pending edit on c, left unwritten when requery is called.
    records.setField(QStringLiteral("Notes"), QStringLiteral("kept"));
    // Course a is added underneath; it sorts first, so after a requery it becomes row 1.
    file.exec(QStringLiteral("INSERT INTO Courses (Filename) VALUES ('a')"));

    QSignalSpy moved(&records, &Recordset::moveComplete);
    // Requery writes the pending edit first, reads all three rows again and stands on the first,
    // reporting one move.
    records.requery();
    QCOMPARE(moved.count(), 1);
    QCOMPARE(records.recordCount(), 3);
    QCOMPARE(records.absolutePosition(), 1);
    QCOMPARE(text(records, "Filename"), QStringLiteral("a"));
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'c'")), QStringList{"kept"});
    // Rows read again are new rows: an old bookmark is refused rather than landing on another row.
    VERIFY_APP_ERROR(records.setBookmark(before), BadArgument);
}

void TestRecordset::lookingAheadAndJumping()
{
    CourseFile file({"b", "a", "c"});
    Recordset records;
    QStringList firstRows;
    // The handler receives the first row each time a reading begins.
    records.setFirstRowHandler([&](const QSqlRecord& row) {
        firstRows << row.value(QStringLiteral("filename")).toString();
    });
    records.open(ByFilename, file.db.database());
    records.requery();
    // Called once for open and once for requery, each time with row a, the first in Filename
    // order.
    QCOMPARE(firstRows, (QStringList{"a", "a"}));

    // fieldAt reads a row by position without moving: position 3 is c while the set stays on 1.
    QCOMPARE(records.fieldAt(3, QStringLiteral("Filename")).toString(), QStringLiteral("c"));
    QCOMPARE(records.absolutePosition(), 1);
    // Positions outside 1 to 3 are refused with NoCurrentRecord; an unknown field with
    // NoSuchField.
    VERIFY_APP_ERROR(records.fieldAt(4, QStringLiteral("Filename")), NoCurrentRecord);
    VERIFY_APP_ERROR(records.fieldAt(0, QStringLiteral("Filename")), NoCurrentRecord);
    VERIFY_APP_ERROR(records.fieldAt(1, QStringLiteral("Referee")), NoSuchField);

    // Straight to a row, writing the row left, with one move reported.
    QSignalSpy moved(&records, &Recordset::moveComplete);
    records.setField(QStringLiteral("Notes"), QStringLiteral("left"));
    // Jumping writes the edit of the row left and reports one move, not one for each row passed.
    records.setAbsolutePosition(3);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(text(records, "Filename"), QStringLiteral("c"));
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'a'")), QStringList{"left"});
    // A position beyond the last row is refused with BadArgument and the set stays on row 3.
    VERIFY_APP_ERROR(records.setAbsolutePosition(4), BadArgument);
    QCOMPARE(records.absolutePosition(), 3);
}

// While another program reads the file, SQLite cannot commit a change to it: the write fails, the
// change stays pending, and once the other program lets go the same write is stored. The
// connection must not stay inside the failed transaction, or every later write would go into a
// transaction that is never committed.
void TestRecordset::writeRefusedWhileAnotherProgramReadsIsStoredLater_data()
{
    // Each data row names the kind of write and what the file must hold once it is stored.
    QTest::addColumn<QString>("write"); // edit, add or delete
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("edit") << "edit" << QStringList{"a|mine", "b|<null>"};
    QTest::newRow("add") << "add" << QStringList{"a|<null>", "b|<null>", "new|mine"};
    QTest::newRow("delete") << "delete" << QStringList{"b|<null>"};
}

void TestRecordset::writeRefusedWhileAnotherProgramReadsIsStoredLater()
{
    QFETCH(QString, write);
    QFETCH(QStringList, stored);
    CourseFile file({"a", "b"});
    Recordset records;
    records.open(ByFilename, file.db.database());
    // The added row is begun first so that the Notes below go into it.
    if (write == QLatin1String("add")) {
        records.addNew();
        records.setField(QStringLiteral("Filename"), QStringLiteral("new"));
    }
    // Edit and add both set Notes to "mine"; delete writes no field.
    if (write != QLatin1String("delete"))
        records.setField(QStringLiteral("Notes"), QStringLiteral("mine"));
    // The write under test: a delete, or updateBatch for edit and add.
    const auto writeIt = [&] {
        if (write == QLatin1String("delete"))
            records.deleteCurrent();
        else
            records.updateBatch();
    };

    {
        // While reader holds its read on the file, the write must fail with SQLite's busy code.
        OtherReader reader;
        QVERIFY(reader.start());
        VERIFY_APP_ERROR(writeIt(), DatabaseLocked);
        // sqlite3_get_autocommit returns nonzero only outside an open transaction, so the failed
        // write left the connection out of any transaction.
        QVERIFY(sqlite3_get_autocommit(sqliteConnection(file.db.database())));
        // The set keeps its rows as they were: the added row is still there, an edit or add is
        // still pending, and the current row has not moved.
        QCOMPARE(records.recordCount(), write == QLatin1String("add") ? 3 : 2);
        QCOMPARE(records.hasPendingChanges(), write != QLatin1String("delete"));
        QCOMPARE(text(records, "Filename"), write == QLatin1String("add") ? QStringLiteral("new") : QStringLiteral("a"));
        // The read is released before the scope ends, so the retry below meets no lock.
        QVERIFY(reader.letGo());
    }
    // The same write, unchanged, now reaches the file.
    writeIt();
    QVERIFY(!records.hasPendingChanges());

    // Later writes reach the file too, and a connection opened now sees them all.
    records.moveFirst();
    records.moveLast();
    records.setField(QStringLiteral("Judge"), QStringLiteral("later"));
    records.moveFirst();
    // A fresh connection sees only what was committed, so it proves both writes reached the file
    // rather than staying in an uncommitted transaction.
    CourseDatabase fresh;
    fresh.open();
    QSqlQuery query(fresh.database());
    QVERIFY(query.exec(QStringLiteral("select Filename, Notes, Judge from Courses order by Filename")));
    QStringList inFile;
    QString lastJudge;
    while (query.next()) {
        inFile << query.value(0).toString() + QLatin1Char('|')
                + (query.isNull(1) ? Null : query.value(1).toString());
        lastJudge = query.value(2).toString();
    }
    QCOMPARE(inFile, stored);
    QCOMPARE(lastJudge, QStringLiteral("later"));
}

void TestRecordset::blanksAndCommentsAfterTheStatementAreNoStatement_data()
{
    QTest::addColumn<QString>("sql");
    // The string literal holds letters beyond ASCII ahead of the tail, where counts of characters
    // and of UTF-8 bytes no longer agree.
    const QString query = QStringLiteral("select Filename from Courses where Filename <> 'Ærø' order by Filename");
    // Each tail after the statement holds only semicolons, blanks or comments, the last kind even
    // a block comment never closed, and none may count as a second statement.
    QTest::newRow("a line comment") << query + "; -- every course";
    QTest::newRow("a line comment holding a semicolon") << query + "; -- every course; both";
    QTest::newRow("a line comment, no semicolon") << query + " -- every course";
    QTest::newRow("a block comment on lines of its own") << query + ";\n/* every\n   course */\n";
    QTest::newRow("a block comment never closed") << query + "; /* every course";
    QTest::newRow("more semicolons and blanks") << query + " ; ;\t;\n  ";
    QTest::newRow("letters beyond ASCII in the comment") << query + "; -- Ærø ✓ 🐕";
}

// A statement is what SQLite runs; blanks and comments after it are none.
void TestRecordset::blanksAndCommentsAfterTheStatementAreNoStatement()
{
    QFETCH(QString, sql);
    CourseFile file({"b", "a"});
    Recordset records;
    records.open(sql, file.db.database());
    // Each form opens as the query alone; the literal excludes no course, so both are read in
    // order.
    QCOMPARE(filenamesFromHere(records), (QStringList{"a", "b"}));
}

void TestRecordset::readingStopsAtTheCeiling_data()
{
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("valueBytes");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("opens");

    // A default Ceiling supplies the limits not under test in each data row.
    const Recordset::Ceiling standard;
    const QString endless = QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) ");
    // Three courses fit a ceiling of 3 rows but not of 2; an endless recursive statement must stop
    // at 1000 rows instead of running on.
    QTest::newRow("as many rows as allowed") << qint64(3) << standard.bytes << standard.valueBytes << ByFilename << true;
    QTest::newRow("a row more than allowed") << qint64(2) << standard.bytes << standard.valueBytes << ByFilename << false;
    QTest::newRow("endless rows") << qint64(1000) << standard.bytes << standard.valueBytes
                                  << endless + "select x from c" << false;
    // Three values of 1,000,000 bytes are 3,000,000 bytes, within 4 << 20 (4,194,304) but beyond 2
    // << 20 (2,097,152).
    QTest::newRow("values within the bytes allowed")
        << standard.rows << qint64(4 << 20) << standard.valueBytes << "select randomblob(1000000) from Courses" << true;
    QTest::newRow("values beyond the bytes allowed")
        << standard.rows << qint64(2 << 20) << standard.valueBytes << "select randomblob(1000000) from Courses" << false;
    QTest::newRow("endless rows of large values")
        << standard.rows << qint64(2 << 20) << standard.valueBytes << endless + "select randomblob(100000) from c" << false;
    // With a value ceiling of 100000 bytes, a blob of exactly 100000 bytes opens and one of 100001
    // does not.
    QTest::newRow("a value as large as allowed")
        << standard.rows << standard.bytes << 100000 << "select randomblob(100000)" << true;
    QTest::newRow("a value larger than allowed")
        << standard.rows << standard.bytes << 100000 << "select randomblob(100001)" << false;
    // Neither of these returns a large value: length() returns a number, but the blob of 100001
    // bytes, and the hex text of 2 × 50001 = 100002 characters, are made while the statement runs,
    // and must still be refused.
    QTest::newRow("a large value made on the way")
        << standard.rows << standard.bytes << 100000 << "select length(randomblob(100001))" << false;
    QTest::newRow("a text grown on the way")
        << standard.rows << standard.bytes << 100000 << "select length(hex(zeroblob(50001)))" << false;
}

void TestRecordset::readingStopsAtTheCeiling()
{
    QFETCH(qint64, rows);
    QFETCH(qint64, bytes);
    QFETCH(int, valueBytes);
    QFETCH(QString, sql);
    QFETCH(bool, opens);
    CourseFile file({"a", "b", "c"});
    const QSqlDatabase db = file.db.database();
    Recordset records;
    // The ceiling is set on this one record set before opening.
    records.setCeiling({rows, bytes, valueBytes});
    try {
        records.open(sql, db);
        QVERIFY2(opens, "the statement was read whole");
        QVERIFY(records.recordCount() > 0);
    } catch (const AppError& error) {
        QVERIFY2(!opens, qPrintable(error.description()));
        // Too much to read is refused with ReadingTooLarge, a description naming the cause, and a
        // closed set.
        QCOMPARE(error.number(), Recordset::ReadingTooLarge);
        QVERIFY2(error.description().contains(QStringLiteral("more than Kestrova holds at once")),
                 qPrintable(error.description()));
        QVERIFY(!records.isOpen());
    }

    // The ceiling was the record set's alone: the connection reads larger values afterwards, and writes.
    Recordset standard;
    standard.open(QStringLiteral("select randomblob(100001) as Blob"), db);
    QCOMPARE(standard.field(QStringLiteral("Blob")).toByteArray().size(), 100001);
    // Back to the default ceiling, so the write check below depends only on the connection.
    records.setCeiling(Recordset::Ceiling());
    records.open(ByFilename, db);
    records.setField(QStringLiteral("Notes"), QStringLiteral("written"));
    records.updateBatch();
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'a'")), QStringList{"written"});
}

void TestRecordset::progressMayStopAStatement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("givesRows");
    const QString endless = QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) ");
    // Endless rows give the callback rows to count; a count over endless rows gives none until it
    // ends, so only a question asked while SQLite works can stop it.
    QTest::newRow("endless rows") << endless + "select x from c" << true;
    // Never a row: only a question asked inside SQLite's own work can stop it.
    QTest::newRow("counting endless rows") << endless + "select count(*) from c" << false;
}

void TestRecordset::progressMayStopAStatement()
{
    QFETCH(QString, sql);
    QFETCH(bool, givesRows);
    CourseFile file({"a"});
    const QSqlDatabase db = file.db.database();
    Recordset records;
    QVector<qint64> asked;
    constexpr int answeredYes = 50;
    try {
        // The callback answers yes 50 times, then no on the 51st call, which must stop the reading
        // with ReadingStopped.
        records.open(sql, db, [&](qint64 rowsRead) {
            asked << rowsRead;
            return asked.size() <= answeredYes;
        });
        QFAIL("the statement ended by itself");
    } catch (const AppError& error) {
        QCOMPARE(error.number(), Recordset::ReadingStopped);
    }
    QVERIFY(!records.isOpen());
    // Exactly 51 questions: none is asked after the first no.
    QCOMPARE(asked.size(), answeredYes + 1); // stopped at the first no
    // The counts passed in never go down, and stay at 0 when the statement gives no row.
    QVERIFY(std::is_sorted(asked.cbegin(), asked.cend()));
    QCOMPARE(asked.constLast() > 0, givesRows);

    // The question was asked for that reading only: the next runs to its end, and writes work.
    asked.clear();
    // Opened without a callback, so no question is asked during it.
    records.open(ByFilename, db);
    Recordset endless;
    // An endless statement under a 1000-row ceiling ends only with ReadingTooLarge; the callback
    // from the earlier reading is never asked, so it was not kept.
    endless.setCeiling({1000, Recordset::Ceiling().bytes, Recordset::Ceiling().valueBytes});
    VERIFY_APP_ERROR(endless.open(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                                 "select x from c"),
                                  db),
                     Recordset::ReadingTooLarge);
    QVERIFY(asked.isEmpty());
    records.setField(QStringLiteral("Notes"), QStringLiteral("written"));
    records.updateBatch();
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'a'")), QStringList{"written"});
}

// A set that reads two rows at once reads on only as far as each use needs, and tells when it has
// read them all.
void TestRecordset::readingInStepsReadsOnAsNeeded_data()
{
    // Five courses read two at a time; the use is a list of steps separated by spaces, then how
    // many rows are read and where the set stands.
    QTest::addColumn<QString>("use");
    QTest::addColumn<int>("rowsReadAfter");
    QTest::addColumn<QString>("currentAfter");
    QTest::newRow("nothing") << "" << 2 << "a";
    QTest::newRow("next within those read") << "next" << 2 << "b";
    // Reaching position 3 reads just to row 3, and fieldAt4 to row 4, not a whole further step of
    // two rows.
    QTest::newRow("next past those read") << "next next" << 3 << "c";
    QTest::newRow("next to the end") << "next next next next next" << 5 << "<eof>";
    QTest::newRow("last") << "last" << 5 << "e";
    QTest::newRow("last, previous") << "last previous" << 5 << "d";
    // Counting, going to the last row and reading more than remain all read to the end, 5 rows.
    QTest::newRow("count") << "count" << 5 << "a";
    QTest::newRow("looking ahead") << "fieldAt4" << 4 << "a";
    QTest::newRow("jumping") << "position3" << 3 << "c";
    QTest::newRow("reading on past the end") << "more10" << 5 << "a";
    // Requery after reading all starts over with two rows read.
    QTest::newRow("requery reads two again") << "last requery" << 2 << "a";
}

void TestRecordset::readingInStepsReadsOnAsNeeded()
{
    QFETCH(QString, use);
    QFETCH(int, rowsReadAfter);
    QFETCH(QString, currentAfter);
    CourseFile file({"e", "c", "a", "d", "b"});
    Recordset records;
    // Must be set before open, which here reads only the first two rows.
    records.setRowsReadAtOnce(2);
    QSignalSpy finished(&records, &Recordset::readingFinished);
    records.open(ByFilename, file.db.database());
    QCOMPARE(records.rowsRead(), 2);
    QVERIFY(!records.allRowsRead());
    QVERIFY(records.hasRows());
    QCOMPARE(records.absolutePosition(), 1);

    // Runs each step named in the data row's use, in order.
    for (const QString& step : use.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("next"))
            records.moveNext();
        else if (step == QLatin1String("previous"))
            records.movePrevious();
        else if (step == QLatin1String("last"))
            records.moveLast();
        else if (step == QLatin1String("count"))
            QCOMPARE(records.recordCount(), 5);
        else if (step == QLatin1String("fieldAt4"))
            QCOMPARE(records.fieldAt(4, QStringLiteral("Filename")).toString(), QStringLiteral("d"));
        else if (step == QLatin1String("position3"))
            records.setAbsolutePosition(3);
        else if (step == QLatin1String("more10"))
            records.readMoreRows(10);
        else if (step == QLatin1String("requery"))
            records.requery();
    }
    QCOMPARE(records.rowsRead(), rowsReadAfter);
    QCOMPARE(records.eof() ? QStringLiteral("<eof>") : text(records, "Filename"), currentAfter);
    // Told once for each reading that came to its end (requery's too, when it read all).
    const bool readAll = rowsReadAfter == 5 || use.contains(QLatin1String("requery"));
    QCOMPARE(finished.count(), readAll ? 1 : 0);
    QCOMPARE(records.allRowsRead(), rowsReadAfter == 5);
    // However far it read, the rest is read in order, each row once.
    QStringList all;
    // fieldAt over every position reads any rows still unread, which must come in statement order
    // with no row twice.
    for (int position = 1; position <= records.recordCount(); ++position)
        all << records.fieldAt(position, QStringLiteral("Filename")).toString();
    QCOMPARE(all, (QStringList{"a", "b", "c", "d", "e"}));
}

// A write while the statement is under way could meet the written row again further on: the
// rest is read first, and the row is stored once.
void TestRecordset::readingInStepsEndsBeforeAnyWrite_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("edit moves the row to the end") << "edit";
    QTest::newRow("add") << "add";
    QTest::newRow("delete") << "delete";
}

void TestRecordset::readingInStepsEndsBeforeAnyWrite()
{
    QFETCH(QString, write);
    CourseFile file({"a", "b", "c", "d", "e"});
    Recordset records;
    // One row at a time, so almost the whole statement is still unread when the write happens.
    records.setRowsReadAtOnce(1);
    records.open(ByFilename, file.db.database());
    QStringList expected{"a", "b", "c", "d", "e"};
    if (write == QLatin1String("edit")) {
        // Renaming a to z would sort it after e, where reading on would meet it again; the row
        // must appear once, at its old position.
        records.setField(QStringLiteral("Filename"), QStringLiteral("z"));
        records.moveNext();
        QCOMPARE(text(records, "Filename"), QStringLiteral("b"));
        expected = QStringList{"z", "b", "c", "d", "e"};
    } else if (write == QLatin1String("add")) {
        // The added row is stored once and is listed once, at the end.
        records.addNew();
        records.setField(QStringLiteral("Filename"), QStringLiteral("f"));
        records.updateBatch();
        expected << QStringLiteral("f");
    } else {
        // Deleting a leaves the set on the gap; moveNext reaches b, and b to e are listed once
        // each.
        records.deleteCurrent();
        records.moveNext();
        QCOMPARE(text(records, "Filename"), QStringLiteral("b"));
        expected.removeFirst();
    }
    QStringList all;
    for (int position = 1; position <= records.recordCount(); ++position)
        all << records.fieldAt(position, QStringLiteral("Filename")).toString();
    QCOMPARE(all, expected);
    // The file holds exactly as many courses as the set lists.
    QCOMPARE(file.rows(QStringLiteral("select count(*) from Courses")), QStringList{QString::number(expected.size())});
}

// Rows that cannot be read after the first leave the set with those it has, open and writable,
// and say why.
void TestRecordset::readingInStepsCutShortKeepsTheRowsRead_data()
{
    QTest::addColumn<QString>("cause");
    // The text expected in the readingCutShort message, %1 being the number of rows kept.
    QTest::addColumn<QString>("said"); // %1: the rows kept
    QTest::newRow("past the ceiling") << "ceiling" << "only its first %1 rows are shown";
    QTest::newRow("stopped") << "stop" << "stopped after %1 rows; only those are shown";
}

void TestRecordset::readingInStepsCutShortKeepsTheRowsRead()
{
    QFETCH(QString, cause);
    QFETCH(QString, said);
    CourseFile file({"a"});
    const QSqlDatabase db = file.db.database();
    Recordset records;
    records.setRowsReadAtOnce(2);
    // A ceiling of three rows, above the two read at once, so open succeeds and the limit is met
    // only when reading on.
    if (cause == QLatin1String("ceiling"))
        records.setCeiling({3, Recordset::Ceiling().bytes, Recordset::Ceiling().valueBytes});
    QSignalSpy cutShort(&records, &Recordset::readingCutShort);
    QSignalSpy finished(&records, &Recordset::readingFinished);
    // The endless statement opens with its first two rows, below either limit.
    records.open(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) select x from c"), db);
    QCOMPARE(records.rowsRead(), 2);
    // Reading on with a callback that refuses at once stops the reading after whatever rows it
    // had.
    if (cause == QLatin1String("stop"))
        records.readMoreRows(1000, [](qint64) { return false; });
    // recordCount reads on where rows remain, so in the ceiling case this reaches the third row
    // and the cut.
    const int rowsKept = records.recordCount();
    // The ceiling lets three rows in; a stop keeps whatever was read before it.
    QVERIFY(cause == QLatin1String("ceiling") ? rowsKept == 3 : rowsKept >= 2);
    // A cut reading is reported once with its message, also finishes once, and leaves the set open
    // with every row it has counted as read.
    QCOMPARE(cutShort.count(), 1);
    QVERIFY2(cutShort.at(0).at(0).toString().contains(said.arg(rowsKept)), qPrintable(cutShort.at(0).at(0).toString()));
    QCOMPARE(finished.count(), 1);
    QVERIFY(records.isOpen() && records.allRowsRead());
    records.moveLast();
    // The rows are 1, 2, 3 and so on, so the last one's x equals the number of rows kept.
    QCOMPARE(records.field(QStringLiteral("x")).toInt(), rowsKept);

    // The statement is done with: the connection writes again.
    Recordset courses;
    courses.open(ByFilename, db);
    courses.setField(QStringLiteral("Notes"), QStringLiteral("written"));
    courses.updateBatch();
    QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'a'")), QStringList{"written"});
}

// The program's own statement over one table lists every row of a library larger than the ceiling,
// holding only the rows in use; any other shape is still held whole, within the ceiling.
void TestRecordset::readingAsNeededShowsEveryRow_data()
{
    QTest::addColumn<QString>("sql");
    // The column holding the course's file name, read row by row to check the order.
    QTest::addColumn<QString>("column"); // holds the course's file name
    QTest::addColumn<bool>("asNeeded");
    // Statements over one table are read as needed, a table without a key among them; a calculated
    // column, a join and distinct are still held whole.
    QTest::newRow("the courses") << ByFilename << "Filename" << true;
    QTest::newRow("every column") << "select * from Courses order by Filename" << "Filename" << true;
    QTest::newRow("a condition, a shorter row")
        << "SELECT Filename, Notes FROM Courses WHERE Judge = 'Judge' ORDER BY Filename" << "Filename" << true;
    QTest::newRow("results without a key") << "select Dog_name,Filename from DogData order by Filename" << "Filename"
                                           << true;
    QTest::newRow("a calculated column") << "select Filename, length(Notes) as Size from Courses order by Filename"
                                         << "Filename" << false;
    QTest::newRow("a join") << "select Courses.Filename, Dog_name from Courses join DogData on DogData.Filename = "
                               "Courses.Filename order by Courses.Filename"
                            << "Filename" << false;
    QTest::newRow("distinct") << "select distinct Filename from DogData order by Filename" << "Filename" << false;
}

void TestRecordset::readingAsNeededShowsEveryRow()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(bool, asNeeded);
    CourseFile file;
    // More rows than a set may hold at once, so the whole result can never be held.
    const int count = Recordset::mostRowsHeld + 500;
    addManyCourses(file, count);
    Recordset records;
    // A 100-row ceiling: a statement held whole must fail, while one read as needed lists every
    // row regardless.
    records.setCeiling({100, Recordset::Ceiling().bytes, Recordset::Ceiling().valueBytes});
    records.setReadAsNeeded(true);
    if (!asNeeded) {
        // The shapes not read as needed meet the ceiling and are refused with ReadingTooLarge.
        VERIFY_APP_ERROR(records.open(sql, file.db.database()), Recordset::ReadingTooLarge);
        return;
    }
    records.open(sql, file.db.database());
    QCOMPARE(records.recordCount(), count);
    // Forward through every row, in the statement's order; never more held than allowed.
    QStringList expected;
    for (int number = 1; number <= count; ++number)
        expected << manyCourse(number);
    QStringList seen;
    while (!records.eof()) {
        seen << records.field(column).toString();
        // However far forward the set has gone, it never holds more rows than mostRowsHeld.
        QVERIFY(records.rowsHeld() <= Recordset::mostRowsHeld);
        records.moveNext();
    }
    QCOMPARE(seen, expected);
    // Back over rows let go of, jumps, looking ahead, the last row.
    records.moveFirst();
    QCOMPARE(records.field(column).toString(), manyCourse(1));
    records.setAbsolutePosition(1234);
    QCOMPARE(records.field(column).toString(), manyCourse(1234));
    records.movePrevious();
    QCOMPARE(records.field(column).toString(), manyCourse(1233));
    QCOMPARE(records.fieldAt(count - 1, column).toString(), manyCourse(count - 1));
    records.moveLast();
    QCOMPARE(records.field(column).toString(), manyCourse(count));
    QCOMPARE(records.absolutePosition(), count);
    QVERIFY(records.rowsHeld() <= Recordset::mostRowsHeld);
}

// Rows read as needed are written, found again and refused as any other, also after being let go of.
void TestRecordset::readingAsNeededWritesAsAnyOther_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("edit, then browse far away and back") << "edit";
    QTest::newRow("edit left pending while reading far away") << "pending";
    QTest::newRow("add") << "add";
    QTest::newRow("delete") << "delete";
    QTest::newRow("changed underneath") << "changed";
}

void TestRecordset::readingAsNeededWritesAsAnyOther()
{
    QFETCH(QString, write);
    CourseFile file;
    // Twice as many rows as may be held, read 200 at a time, so going through them all lets go of
    // row 10.
    const int count = Recordset::mostRowsHeld * 2;
    addManyCourses(file, count);
    Recordset records;
    records.setReadAsNeeded(true);
    records.setRowsReadAtOnce(200);
    records.open(ByFilename, file.db.database());
    // Row 10 is course c00010, the row every case below works on.
    records.setAbsolutePosition(10);
    // fieldAt over every position reads the whole result and lets go of the earliest rows.
    auto readEverything = [&] {
        for (int position = 1; position <= records.recordCount(); ++position)
            records.fieldAt(position, QStringLiteral("Notes"));
    };
    const QString notes = QStringLiteral("Notes");
    if (write == QLatin1String("edit")) {
        // The edit is written when moveNext leaves row 10; after reading everything and jumping
        // back, the row read again shows the edit.
        records.setField(notes, QStringLiteral("edited"));
        records.moveNext();
        readEverything();
        records.setAbsolutePosition(10);
        QCOMPARE(records.field(notes).toString(), QStringLiteral("edited"));
        QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'c00010'")),
                 QStringList{"edited"});
    } else if (write == QLatin1String("pending")) {
        // An edit left pending on the current row survives reading the whole result elsewhere and
        // is still written by updateBatch.
        records.setField(notes, QStringLiteral("pending"));
        readEverything();
        QVERIFY(records.hasPendingChanges());
        QCOMPARE(records.field(notes).toString(), QStringLiteral("pending"));
        records.updateBatch();
        QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'c00010'")),
                 QStringList{"pending"});
    } else if (write == QLatin1String("add")) {
        records.addNew();
        records.setField(QStringLiteral("Filename"), QStringLiteral("added"));
        // The added row is stored at position count + 1 and, after reading everything, is found
        // again with a key the file assigned, so a later edit reaches it.
        records.updateBatch();
        const int added = records.absolutePosition();
        QCOMPARE(added, count + 1);
        records.moveFirst();
        readEverything();
        records.moveLast();
        QCOMPARE(records.field(QStringLiteral("Filename")).toString(), QStringLiteral("added"));
        QVERIFY(records.field(QStringLiteral("CourseId")).toLongLong() > 0);
        records.setField(notes, QStringLiteral("added later"));
        records.updateBatch();
        QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'added'")),
                 QStringList{"added later"});
    } else if (write == QLatin1String("delete")) {
        // Deleting row 10 then stepping on reaches c00011, which after reading everything stands
        // at position 10, one row fewer in all.
        records.deleteCurrent();
        records.moveNext();
        QCOMPARE(records.field(QStringLiteral("Filename")).toString(), manyCourse(11));
        readEverything();
        QCOMPARE(records.recordCount(), count - 1);
        QCOMPARE(records.fieldAt(10, QStringLiteral("Filename")).toString(), manyCourse(11));
        QCOMPARE(file.rows(QStringLiteral("select count(*) from Courses where Filename = 'c00010'")),
                 QStringList{"0"});
    } else {
        // Reading everything lets go of the early rows; at row 3000 the notes are read, then
        // changed by the other connection, so the edit here is refused with RowChanged and the
        // file keeps the other change.
        readEverything(); // row 10 let go of, then read again as changed
        records.setAbsolutePosition(3000);
        QCOMPARE(records.field(notes).toString(), QStringLiteral("note 3000"));
        file.exec(QStringLiteral("update Courses set Notes = 'theirs' where Filename = ?"), {manyCourse(3000)});
        records.setField(notes, QStringLiteral("mine"));
        VERIFY_APP_ERROR(records.updateBatch(), RowChanged);
        QCOMPARE(file.rows(QStringLiteral("select Notes from Courses where Filename = 'c03000'")),
                 QStringList{"theirs"});
    }
}

// Builds main for a test without a GUI, running every slot; the moc output is included because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestRecordset)
#include "TestRecordset.moc"
