/*
 * Exercises the undo history of the course library end to end: each test starts from a fresh
 * temporary program folder holding a version-one library with the rows below, which opening
 * upgrades. Changes go through HistoryChange, which records an entry on commit. Tests then compare
 * the library's exact rows with copies taken earlier while HistoryUndo undoes and redoes entries.
 * Separate PlainConnection connections act as other programs, making outside changes or damaging
 * the history between steps. The last test kills a child process at random moments and checks each
 * change and its entry survived together.
 */
#include "app/AppError.h"
#include "courses/CourseDatabase.h"
#include "courses/SqliteConnection.h"
#include "dogs/SchemaUpgrade.h"
#include "history/HistoryCapture.h"
#include "history/HistoryChange.h"
#include "history/HistoryEntries.h"
#include "history/HistorySchema.h"
#include "history/HistoryUndo.h"
#include "history/ReplacedPictures.h"
#include "imaging/FullResolution.h"
#include "support/ExactRows.h"
#include "support/FileSystemLimits.h"
#include "support/SqlTextLibrary.h"
#include "support/TempProgramFolder.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>
#include <signal.h>

namespace {

// Courses and results the changes below start from: what a handler's library holds.
const QByteArray startingRows =
    "INSERT INTO Courses (CourseId, Sanction, Lvl, Event, Judge, Filename, Notes) VALUES\n"
    " (1, 'AKC', 'Novice', 'Jumpers', 'Jones', 'Jumpers 3.jpg', 'tight turn after 7'),\n"
    " (2, 'USDAA', 'Masters', 'Standard', 'Smith', 'Standard 1.jpg', NULL),\n"
    " (3, 'AKC', 'Open', 'FAST', NULL, 'Fast 2.jpg', '');\n"
    "INSERT INTO DogData (Dog_name, Filename, Time) VALUES ('Rex', 'Standard 1.jpg', '35.2'),\n"
    " ('Fly', 'Standard 1.jpg', NULL), ('Rex', 'Jumpers 3.jpg', '31');\n";

// Runs a script one statement at a time, splitting on ';', and records a test failure with
// SQLite's message for any statement that fails.
void run(const QSqlDatabase& db, const QString& sql)
{
    for (const QString& statement : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Skips the blank pieces a trailing ';' or the text between statements leaves.
        if (statement.trimmed().isEmpty())
            continue;
        QSqlQuery query(db);
        QVERIFY2(query.exec(statement), qPrintable(statement + QStringLiteral(": ") + query.lastError().text()));
    }
}

// Returns the first column of the first row as text, or "failed: " plus the query, so a comparison
// with an expected value fails and shows which query went wrong.
QString single(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("failed: ") + sql;
    return query.value(0).toString();
}

// A connection of its own on a file: another program, with no history of its own.
class PlainConnection
{
public:
    // Each connection is registered under its own name, so several can be open on the same or
    // different files alongside the library's own connection.
    explicit PlainConnection(const QString& path, const QString& name = QStringLiteral("plain"))
        : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
    }
    // Looks the connection up without opening it, closes it, then unregisters the name so it can
    // be used again.
    ~PlainConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// A file that cannot be opened reads as "<missing>", which differs from every content the tests
// write.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}

// Each test slot gets a new folder and library from init and loses both in cleanup, so no test
// sees another's rows, history or pictures.
class TestHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Reset by tests that must close the library before another connection works on the file, and
    // recreated by openLibrary.
    std::unique_ptr<CourseDatabase> m_library;

    QSqlDatabase db() const { return m_library->database(); }
    sqlite3* connection() const { return sqliteConnection(m_library->database()); }
    QString imageFolder() const { return m_folder->filePath(QStringLiteral("Data")); }

    // Opening is what upgrades a version-one file and installs the history.
    void openLibrary()
    {
        m_library = std::make_unique<CourseDatabase>();
        m_library->open();
    }

    // A copy of the library file as it is now, to compare with later.
    QStringList rowsOfCopy(const QString& name)
    {
        // The file is copied and read through a separate connection, so the rows compared later
        // are the ones actually on disk.
        const QString copy = m_folder->filePath(name);
        // An earlier copy is removed first because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(copy);
        if (!QFile::copy(CourseDatabase::filePath(), copy))
            return {QStringLiteral("no copy")};
        // The connection is named after the copy, so it cannot clash with the default "plain"
        // connection.
        PlainConnection plain(copy, name);
        return exactRows(plain.db());
    }

    // Wraps the SQL in one recorded change and returns the entry number from commit: 0 when the
    // SQL changed nothing, as changesOutsideAnEntryAreNotRecorded shows.
    qint64 change(const QString& sql, const QString& description = QStringLiteral("A change"))
    {
        HistoryChange change(db(), QStringLiteral("Courses"), description, imageFolder());
        run(db(), sql);
        return change.commit();
    }

private Q_SLOTS:
    // The library is written as version one, so every test also runs through the upgrade to
    // version 3.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        writeLibraryFromSql(CourseDatabase::filePath(), versionOneTables() + startingRows);
        openLibrary(); // upgraded on opening, after a backup
    }

    // The library is closed before its folder is removed, since the folder holds the open file.
    void cleanup()
    {
        m_library.reset();
        m_folder.reset();
    }

    // After the upgrade the library is at version 3, the history has no reported problem, capture
    // is installed, a backup exists, no entries are recorded and 1000 entries are kept by default.
    void upgradeAddsTheHistoryAfterABackup()
    {
        QCOMPARE(SchemaUpgrade::versionOf(db()), 3);
        QCOMPARE(HistorySchema::problem(connection()), QString());
        QVERIFY(HistoryCapture::isInstalled(connection()));
        QVERIFY(QFile::exists(SchemaUpgrade::backupPathFor(CourseDatabase::filePath())));
        QCOMPARE(single(db(), QStringLiteral("SELECT count(*) FROM HistoryEntries")), QStringLiteral("0"));
        QCOMPARE(single(db(), QStringLiteral("SELECT Value FROM HistorySettings WHERE Name = 'KeptEntries'")),
                 QStringLiteral("1000"));
        // The upgrade itself is no change a handler could undo.
        QCOMPARE(HistoryEntries::latestDone(connection()), qint64(0));
    }

    // Each row gives a change and how many rows its history entry should record. For example, "a
    // course deleted with its results" counts the two results of Standard 1 plus course 2, which
    // makes 3, and "changed and changed back" counts only course 3, since course 2 ends as it
    // began.
    void undoAndRedoPutRowsBackByteForByte_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        // Course 1 starts with Judge 'Jones', so this is a real change.
        QTest::newRow("a field saved on moving") << "UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1" << 1;
        QTest::newRow("a field emptied") << "UPDATE Courses SET Notes = NULL WHERE CourseId = 1" << 1;
        QTest::newRow("one field changed twice") << "UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1;"
                                                    "UPDATE Courses SET Judge = 'Black' WHERE CourseId = 1" << 1;
        QTest::newRow("changed and changed back") << "UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 2;"
                                                     "UPDATE Courses SET Judge = 'Smith' WHERE CourseId = 2;"
                                                     "UPDATE Courses SET Lvl = 'Masters' WHERE CourseId = 3" << 1;
        QTest::newRow("a course deleted with its results")
            << "DELETE FROM DogData WHERE Filename = 'Standard 1.jpg'; DELETE FROM Courses WHERE CourseId = 2" << 3;
        QTest::newRow("a course added") << "INSERT INTO Courses (Event, Filename) VALUES ('Snooker', 'Snooker 1.jpg')"
                                        << 1;
        QTest::newRow("added, then changed") << "INSERT INTO Courses (Event) VALUES ('Snooker');"
                                                "UPDATE Courses SET Judge = 'Lee' WHERE Event = 'Snooker'" << 1;
        // Covers SQLite's text, blob, integer and real values and the lowest 64-bit integer, so
        // the recorded rows must keep each value's type and bytes.
        QTest::newRow("values of every kind")
            << "INSERT INTO DogData (Dog_name, Notes, Points, Time, Qualify) VALUES "
               "(CAST(x'52c3a97800ff' AS TEXT), x'00ff10', 12, 35.25, -9223372036854775808)" << 1;
        // INSERT OR REPLACE deletes course 3 and inserts a new row in its place, yet the entry
        // counts one row.
        QTest::newRow("a row replaced whole") << "INSERT OR REPLACE INTO Courses (CourseId, Event) VALUES (3, 'Gamblers')"
                                              << 1;
        QTest::newRow("a thousand rows") << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                            "INSERT INTO Courses (Event, Filename) SELECT 'Course ' || i, i || '.jpg' FROM n"
                                         << 1000;
    }

    // The rows before are read from a copy on disk and the rows after from the library connection;
    // two rounds of undo and redo show that each can be repeated, and a final undo must still
    // leave a sound file.
    void undoAndRedoPutRowsBackByteForByte()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        const QStringList before = rowsOfCopy(QStringLiteral("before.mdb"));
        const qint64 entry = change(sql);
        QVERIFY(entry > 0);
        const QStringList after = exactRows(db());
        QVERIFY(after != before);
        // The newest entry is the first in the list, so value(0) is the entry just made.
        QCOMPARE(HistoryEntries::list(connection()).value(0).rows, rows);

        for (int round = 0; round < 2; ++round) {
            HistoryUndo::undo(db(), entry);
            QCOMPARE(exactRows(db()), before);
            HistoryUndo::redo(db(), entry);
            QCOMPARE(exactRows(db()), after);
        }
        HistoryUndo::undo(db(), entry);
        QCOMPARE(exactRows(db()), before);
        QCOMPARE(single(db(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }

    // Two thousand added courses with 500-character notes test how large the entry becomes and
    // that undo removes them again.
    void undoOfAnImportKeepsItsRowsCompact()
    {
        const qint64 entry = change(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO Courses (Event, Notes) SELECT 'Course ' || i, printf('%.500c', 'x') FROM n"));
        // An added row is kept as its key and a fingerprint, not a second copy of its 500 bytes.
        const qint64 kept = single(db(), QStringLiteral("SELECT sum(length(After)) FROM HistoryRows")).toLongLong();
        // At most 20 bytes per added row, far below the 500 bytes of notes each row carries.
        QVERIFY2(kept <= 2000 * 20, qPrintable(QString::number(kept)));
        // Added rows had no earlier state, so none of them records a Before value.
        QCOMPARE(single(db(), QStringLiteral("SELECT count(*) FROM HistoryRows WHERE Before IS NOT NULL")),
                 QStringLiteral("0"));
        HistoryUndo::undo(db(), entry);
        // Undoing leaves only the three starting courses.
        QCOMPARE(single(db(), QStringLiteral("SELECT count(*) FROM Courses")), QStringLiteral("3"));
    }

    // SQL run without a HistoryChange changes rows but records nothing.
    void changesOutsideAnEntryAreNotRecorded()
    {
        run(db(), QStringLiteral("UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1"));
        QCOMPARE(single(db(), QStringLiteral("SELECT count(*) FROM HistoryEntries")), QStringLiteral("0"));
        // Nor is a change that changes nothing.
        QCOMPARE(change(QStringLiteral("UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1")), qint64(0));
        QCOMPARE(single(db(), QStringLiteral("SELECT count(*) FROM HistoryEntries")), QStringLiteral("0"));
    }

    void failedChangeLeavesNeitherChangeNorEntry()
    {
        const QStringList before = exactRows(db());
        {
            // Made without an image folder, since no picture is involved.
            HistoryChange change(db(), QStringLiteral("Courses"), QStringLiteral("Half a change"));
            run(db(), QStringLiteral("UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1"));
        } // left without commit, as a failure would
        QCOMPARE(exactRows(db()), before);
        QCOMPARE(single(db(), QStringLiteral("SELECT count(*) FROM HistoryEntries")), QStringLiteral("0"));
        // An inner change is part of the outer one's entry.
        {
            HistoryChange outer(db(), QStringLiteral("Courses"), QStringLiteral("Import"));
            run(db(), QStringLiteral("UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1"));
            {
                HistoryChange inner(db(), QStringLiteral("Courses"), QStringLiteral("One course"));
                run(db(), QStringLiteral("UPDATE Courses SET Judge = 'Lee' WHERE CourseId = 2"));
                // The inner change commits nothing of its own, returning 0; its row joins the
                // outer entry, which records two rows under the outer description.
                QCOMPARE(inner.commit(), qint64(0));
            }
            QVERIFY(outer.commit() > 0);
        }
        const auto entries = HistoryEntries::list(connection());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().description, QStringLiteral("Import"));
        QCOMPARE(entries.first().rows, 2);
    }

    // Each row gives a recorded change, a change another program makes afterwards, and the words
    // the refusal must use to name the row that moved.
    void undoIsRefusedWhenARowChangedSince_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("named");
        QTest::newRow("field changed by another program")
            << "UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1"
            << "UPDATE Courses SET Judge = 'Green' WHERE CourseId = 1"
            << "the course \"Jumpers 3\" was changed since: its Judge is \"Green\", not \"Brown\"";
        QTest::newRow("another field of the same course")
            << "UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1"
            << "UPDATE Courses SET Notes = 'moved' WHERE CourseId = 1"
            << "its Notes is \"moved\", not \"tight turn after 7\"";
        QTest::newRow("course deleted since") << "UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 2"
                                              << "DELETE FROM Courses WHERE CourseId = 2"
                                              << "the course \"Standard 1\" was deleted since";
        QTest::newRow("added course changed since")
            << "INSERT INTO Courses (CourseId, Filename) VALUES (7, 'Snooker 1.jpg')"
            << "UPDATE Courses SET Judge = 'Lee' WHERE CourseId = 7"
            << "the course \"Snooker 1\" was changed since it was added";
        QTest::newRow("deleted course's number taken")
            << "DELETE FROM Courses WHERE CourseId = 3"
            << "INSERT INTO Courses (CourseId, Filename) VALUES (3, 'Other.jpg')"
            << "the course \"Other\" was added since under the same number";
        QTest::newRow("result changed") << "UPDATE DogData SET Time = '30' WHERE Dog_name = 'Fly'"
                                        << "UPDATE DogData SET Time = '29' WHERE Dog_name = 'Fly'"
                                        << "the result of \"Fly\" on \"Standard 1\" was changed since: its Time";
    }

    // The recorded change is undone after an outside change, and the undo must be refused with a
    // message naming the row while leaving every row and the history as they were.
    void undoIsRefusedWhenARowChangedSince()
    {
        QFETCH(QString, change);
        QFETCH(QString, outside);
        QFETCH(QString, named);
        // Several rows, so that a refusal part-way through shows it left none of them undone.
        const qint64 entry = this->change(QStringLiteral("UPDATE Courses SET Surface = 'grass';") + change,
                                          QStringLiteral("Judge changed on Jumpers 3"));
        {
            // The scope closes the other connection before the undo is tried.
            PlainConnection other(CourseDatabase::filePath());
            run(other.db(), outside);
        }
        const QStringList changedSince = exactRows(db());
        try {
            HistoryUndo::undo(db(), entry);
            QFAIL("a row changed since was overwritten");
        } catch (const AppError& refused) {
            // The refusal's description starts with the entry's description in quotes, names the
            // row and ends with "Nothing was undone.".
            QCOMPARE(refused.number(), HistoryUndo::ChangedSince);
            QVERIFY2(refused.description().startsWith(QStringLiteral("\"Judge changed on Jumpers 3\" cannot be undone")),
                     qPrintable(refused.description()));
            QVERIFY2(refused.description().contains(named), qPrintable(refused.description()));
            QVERIFY2(refused.description().endsWith(QStringLiteral("Nothing was undone.")),
                     qPrintable(refused.description()));
        }
        QCOMPARE(exactRows(db()), changedSince);
        // The refused entry is still the latest one done, so it can be undone again once the row
        // is put right.
        QCOMPARE(HistoryEntries::latestDone(connection()), entry);
    }

    // A disk that fills during an undo: the undo fails whole, the rows and the entry as they were,
    // and it succeeds once there is room.
    void fullDiskDuringAnUndoUndoesNothing()
    {
        // These thousand courses with 400-character notes are added outside the history, so only
        // their deletion is recorded.
        run(db(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                 "INSERT INTO Courses (Event, Notes) SELECT 'Course ' || i, printf('%.400c', 'n') FROM n"));
        const QStringList before = exactRows(db());
        const qint64 entry = change(QStringLiteral("DELETE FROM Courses WHERE Event LIKE 'Course %'"));
        const QStringList deleted = exactRows(db());
        {
            // Limits the file to its present size plus 4096 bytes, far less than putting back a
            // thousand 400-byte notes needs, so the undo must run out of room.
            FileSizeLimit full(QFileInfo(CourseDatabase::filePath()).size() + 4096);
            QVERIFY(full.isSet());
            try {
                HistoryUndo::undo(db(), entry);
                QFAIL("the undo went on without room");
            } catch (const AppError&) {
            }
        }
        // Once the limit is lifted at the end of the scope, the rows are still as the delete left
        // them, the entry is still done and the file is sound, and the same undo then succeeds.
        QCOMPARE(exactRows(db()), deleted);
        QCOMPARE(HistoryEntries::latestDone(connection()), entry);
        QCOMPARE(single(db(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        HistoryUndo::undo(db(), entry);
        QCOMPARE(exactRows(db()), before);
    }

    // After second is undone, it is the oldest undone entry and first is the latest done one; the
    // new change third then drops second from the history.
    void redoIsLostWhenANewChangeFollowsAnUndo()
    {
        const qint64 first = change(QStringLiteral("UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1"));
        const qint64 second = change(QStringLiteral("UPDATE Courses SET Judge = 'Lee' WHERE CourseId = 2"));
        HistoryUndo::undo(db(), second);
        QCOMPARE(HistoryEntries::oldestUndone(connection()), second);
        QCOMPARE(HistoryEntries::latestDone(connection()), first);
        const qint64 third = change(QStringLiteral("UPDATE Courses SET Lvl = 'Open' WHERE CourseId = 2"));
        QCOMPARE(HistoryEntries::oldestUndone(connection()), qint64(0));
        QList<qint64> ids;
        for (const auto& entry : HistoryEntries::list(connection()))
            ids << entry.id;
        // The list runs newest first and no longer holds second.
        QCOMPARE(ids, (QList<qint64>{third, first}));
        // Redoing the dropped entry is refused with "no longer in the history".
        try {
            HistoryUndo::redo(db(), second);
            QFAIL("a dropped entry was redone");
        } catch (const AppError& refused) {
            QVERIFY2(refused.description().contains(QStringLiteral("no longer in the history")),
                     qPrintable(refused.description()));
        }
    }

    // Undoing back to first also undoes first itself, so the rows return to their starting state
    // and no entry is left done.
    void undoBackToAnEntryUndoesEveryNewerOne()
    {
        const QStringList before = exactRows(db());
        const qint64 first = change(QStringLiteral("UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1"));
        change(QStringLiteral("DELETE FROM Courses WHERE CourseId = 2"));
        change(QStringLiteral("UPDATE Courses SET Judge = 'Lee' WHERE CourseId = 1"));
        const auto outcome = HistoryUndo::undoBackTo(db(), first);
        QCOMPARE(outcome.entry, first);
        // The outcome reports the entry reached and course 1, the course first changed.
        QCOMPARE(outcome.courseId, qint64(1));
        QCOMPARE(exactRows(db()), before);
        QCOMPARE(HistoryEntries::latestDone(connection()), qint64(0));
    }

    // Seven entries are made, six in the loop and one after it, and three are kept by count. For
    // "two old", entries 1 and 2 are backdated and are not among the newest three, so 7 − 2 = 5
    // remain; for "all but the newest old", only the newest three of the seven remain.
    void historyKeepsTheLastEntriesOrTheLastDays_data()
    {
        QTest::addColumn<int>("backdated");
        QTest::addColumn<int>("kept");
        // Seven entries in all, three kept by count; an entry of the last 90 days is kept anyway.
        QTest::newRow("all recent") << 0 << 7;
        QTest::newRow("two old") << 2 << 5;
        QTest::newRow("all but the newest old") << 6 << 3;
    }

    void historyKeepsTheLastEntriesOrTheLastDays()
    {
        QFETCH(int, backdated);
        QFETCH(int, kept);
        // Creates the image folder before any picture is written into it.
        QDir().mkpath(imageFolder());
        const QString picture = QDir(imageFolder()).filePath(QStringLiteral("Jumpers 3.jpg"));
        m_folder->writeFile(QStringLiteral("Data/Jumpers 3.jpg"), "first picture");
        QStringList keptFiles;
        for (int n = 1; n <= 6; ++n) {
            HistoryChange change(db(), QStringLiteral("Courses"), QStringLiteral("Change %1").arg(n), imageFolder());
            // The current picture is kept before it is overwritten, so each entry holds the
            // picture that came before it.
            change.keepPicture(picture);
            m_folder->writeFile(QStringLiteral("Data/Jumpers 3.jpg"), QByteArray("picture ") + QByteArray::number(n));
            run(db(), QStringLiteral("UPDATE Courses SET Notes = '%1' WHERE CourseId = 1").arg(n));
            QVERIFY(change.commit() > 0);
            // Records the kept file of the entry just made, the newest one, so keptFiles.at(n)
            // belongs to entry n + 1.
            keptFiles << single(db(), QStringLiteral("SELECT KeptBefore FROM HistoryPictures ORDER BY EntryId DESC"));
        }
        // Backdates the first entries to 91 days ago, one day past the 90 days set below; this
        // assumes entries are numbered from 1 in a fresh library.
        run(db(), QStringLiteral("UPDATE HistoryEntries SET MadeAt = strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-91 days') "
                                 "WHERE EntryId <= %1").arg(backdated));
        // The new limits are applied by the time the next committed change has been made, so the
        // list is read after it.
        HistoryEntries::setKept(connection(), 3, 90);
        change(QStringLiteral("UPDATE Courses SET Notes = 'last' WHERE CourseId = 1"));

        QCOMPARE(HistoryEntries::list(connection()).size(), kept);
        const int dropped = 7 - kept;
        // The pictures kept for dropped entries are deleted with them; for "two old", the files of
        // entries 1 and 2 are gone and the other four remain.
        for (int n = 0; n < 6; ++n)
            QVERIFY2(QFile::exists(keptFiles.at(n)) == (n >= dropped), qPrintable(keptFiles.at(n)));
    }

    // A picture a change replaces comes back byte for byte, with its full-resolution copy.
    void replacedPictureComesBackWithTheUndo()
    {
        // The full-resolution copy lives under "Full resolution" beside the picture, with ".png"
        // added to its name.
        const QString picture = QDir(imageFolder()).filePath(QStringLiteral("Jumpers 3.jpg"));
        const QString fullResolution = FullResolution::pathFor(picture);
        m_folder->writeFile(QStringLiteral("Data/Jumpers 3.jpg"), "old picture");
        m_folder->writeFile(QStringLiteral("Data/Full resolution/Jumpers 3.jpg.png"), "old full resolution");
        qint64 entry = 0;
        {
            HistoryChange change(db(), QStringLiteral("Courses"), QStringLiteral("Picture stored"), imageFolder());
            // keepPicture moves both the picture and its full-resolution copy out of place, as the
            // next two checks show.
            change.keepPicture(picture);
            QVERIFY(!QFile::exists(picture));
            QVERIFY(!QFile::exists(fullResolution));
            m_folder->writeFile(QStringLiteral("Data/Jumpers 3.jpg"), "new picture");
            run(db(), QStringLiteral("UPDATE Courses SET Event = 'Jumpers' WHERE CourseId = 1"));
            entry = change.commit();
        }
        // Replaced pictures are stored in their own folder inside the image folder.
        QVERIFY(QFileInfo(ReplacedPictures::folderIn(imageFolder())).isDir());

        // Undo brings back both old files; redo brings back the new picture and removes the
        // full-resolution copy, since the new picture was given none.
        for (int round = 0; round < 2; ++round) {
            HistoryUndo::undo(db(), entry);
            QCOMPARE(bytesOf(picture), QByteArray("old picture"));
            QCOMPARE(bytesOf(fullResolution), QByteArray("old full resolution"));
            HistoryUndo::redo(db(), entry);
            QCOMPARE(bytesOf(picture), QByteArray("new picture"));
            QVERIFY(!QFile::exists(fullResolution));
        }
    }

    // Without an image folder the kept picture still goes to the replaced-pictures folder of the
    // picture's own folder, and a change that only replaces a picture still makes an entry.
    void pictureIsKeptBesideItWhenNoImageFolderIsNamed()
    {
        const QString picture = QDir(imageFolder()).filePath(QStringLiteral("Jumpers 3.jpg"));
        m_folder->writeFile(QStringLiteral("Data/Jumpers 3.jpg"), "old picture");
        qint64 entry = 0;
        {
            HistoryChange change(db(), QStringLiteral("Courses"), QStringLiteral("Picture stored"));
            change.keepPicture(picture);
            m_folder->writeFile(QStringLiteral("Data/Jumpers 3.jpg"), "new picture");
            entry = change.commit();
        }
        QCOMPARE(QDir(ReplacedPictures::folderIn(imageFolder())).entryList(QDir::Files).size(), 1);
        HistoryUndo::undo(db(), entry);
        QCOMPARE(bytesOf(picture), QByteArray("old picture"));
    }

    // The change is never committed, so closing it puts the old picture back over the half-written
    // one.
    void failedChangePutsItsPictureBack()
    {
        const QString picture = QDir(imageFolder()).filePath(QStringLiteral("Jumpers 3.jpg"));
        m_folder->writeFile(QStringLiteral("Data/Jumpers 3.jpg"), "old picture");
        {
            HistoryChange change(db(), QStringLiteral("Courses"), QStringLiteral("Picture stored"), imageFolder());
            change.keepPicture(picture);
            m_folder->writeFile(QStringLiteral("Data/Jumpers 3.jpg"), "half-written new picture");
        }
        QCOMPARE(bytesOf(picture), QByteArray("old picture"));
    }

    // The kept picture is deleted by hand before the undo; the course row still comes back, and
    // the outcome lists the picture that could not be restored.
    void undoOfADeleteWhosePictureWasRemovedByHand()
    {
        const QString picture = QDir(imageFolder()).filePath(QStringLiteral("Fast 2.jpg"));
        m_folder->writeFile(QStringLiteral("Data/Fast 2.jpg"), "fast");
        qint64 entry = 0;
        {
            HistoryChange change(db(), QStringLiteral("Courses"), QStringLiteral("Deleted Fast 2"), imageFolder());
            run(db(), QStringLiteral("DELETE FROM Courses WHERE CourseId = 3"));
            change.keepPicture(picture); // left unused by the delete
            entry = change.commit();
        }
        const QStringList kept = QDir(ReplacedPictures::folderIn(imageFolder())).entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QFile::remove(QDir(ReplacedPictures::folderIn(imageFolder())).filePath(kept.first())));

        const auto outcome = HistoryUndo::undo(db(), entry);
        QCOMPARE(single(db(), QStringLiteral("SELECT Filename FROM Courses WHERE CourseId = 3")),
                 QStringLiteral("Fast 2.jpg"));
        QCOMPARE(outcome.courseId, qint64(3));
        QCOMPARE(outcome.picturesGone, QStringList{picture});
    }

    // Each row gives damage done to the history from outside and the words the refusal must
    // contain.
    void unusableHistoryRefusesUndoAndLeavesTheLibraryUsable_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // A user_version of 4 is newer than the version 3 that opening produces.
        QTest::newRow("later version") << "PRAGMA user_version = 4" << "made by a later Kestrova (its version is 4";
        QTest::newRow("table of the wrong shape") << "DROP TABLE HistoryRows; CREATE TABLE HistoryRows (Something)"
                                                  << "history is damaged (its table HistoryRows lacks EntryId)";
        QTest::newRow("rows that cannot be read") << "UPDATE HistoryRows SET Before = x'ff01'"
                                                  << "history is damaged (an entry's rows cannot be read)";
        QTest::newRow("row of an unknown table") << "UPDATE HistoryRows SET TableName = 'Elsewhere'"
                                                 << "history is damaged";
    }

    // The library is closed while another connection damages the file, and reopening it must still
    // succeed. Undo is then refused without touching any rows, while new changes still work.
    void unusableHistoryRefusesUndoAndLeavesTheLibraryUsable()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const qint64 entry = change(QStringLiteral("UPDATE Courses SET Judge = 'Brown' WHERE CourseId = 1"));
        m_library.reset();
        {
            PlainConnection other(CourseDatabase::filePath());
            run(other.db(), damage);
        }
        openLibrary();
        const QStringList before = exactRows(db());
        try {
            HistoryUndo::undo(db(), entry);
            QFAIL("undo went on with an unusable history");
        } catch (const AppError& refused) {
            QVERIFY2(refused.description().contains(message), qPrintable(refused.description()));
        }
        QCOMPARE(exactRows(db()), before);
        // Changes are still made and kept.
        change(QStringLiteral("UPDATE Courses SET Judge = 'Lee' WHERE CourseId = 2"));
        QCOMPARE(single(db(), QStringLiteral("SELECT Judge FROM Courses WHERE CourseId = 2")), QStringLiteral("Lee"));
    }

    // A process killed in the middle of changes, or of undoing them, leaves each change with its
    // entry: the newest entry is always the state the rows are in.
    void killedProcessLeavesChangeAndEntryTogether_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("changing") << "change";
        QTest::newRow("undoing and redoing") << "undo";
    }

    // In "undo" mode three entries are made first for the child to undo and redo; in "change" mode
    // the child makes new entries. After each kill the file must be sound, and the rows must match
    // the newest entry not undone.
    void killedProcessLeavesChangeAndEntryTogether()
    {
        QFETCH(QString, mode);
        // Entry n sets course 1's notes to n and adds a result noted n, as the child's changes do.
        for (int n = 1; mode == QLatin1String("undo") && n <= 3; ++n)
            change(QStringLiteral("UPDATE Courses SET Notes = '%1' WHERE CourseId = 1;"
                                  "INSERT INTO DogData (Dog_name, Notes) VALUES ('Rex', '%1')").arg(n));
        // Closes the library, so the child is the only one writing while it runs.
        m_library.reset();
        // The seed is logged, so a failing sequence of kill times can be repeated.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kills at random times from seed %u", seed);
        QRandomGenerator random(seed);
        for (int attempt = 0; attempt < 8; ++attempt) {
            QProcess child;
            child.start(QStringLiteral(HISTORY_CHILD), {CourseDatabase::filePath(), mode});
            // The child prints "ready" once it has started work on the file, and the kill timer
            // starts only then.
            QVERIFY(child.waitForReadyRead(20000));
            QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
            // Waits 20 to 219 ms, so kills fall at varying points of the child's work.
            QThread::msleep(20 + random.bounded(200));
            ::kill(child.processId(), SIGKILL);
            QVERIFY(child.waitForFinished(20000));
            // CrashExit confirms the child was killed rather than finishing; otherwise its error
            // output is shown.
            QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());

            PlainConnection plain(CourseDatabase::filePath());
            QCOMPARE(single(plain.db(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            const QString done = single(plain.db(), QStringLiteral("SELECT count(*) FROM HistoryEntries WHERE Undone = 0"));
            const QString all = single(plain.db(), QStringLiteral("SELECT count(*) FROM HistoryEntries"));
            // A NULL Notes reads as '0', which matches a count of no entries.
            const QString notes = single(plain.db(), QStringLiteral("SELECT coalesce(Notes, '0') FROM Courses WHERE CourseId = 1"));
            const QString results = single(plain.db(), QStringLiteral("SELECT count(*) FROM DogData WHERE Dog_name = 'Rex' AND Notes IS NOT NULL"));
            if (mode == QLatin1String("change")) {
                // Killed before its first change, the child left the notes as they were.
                QCOMPARE(notes, all == QLatin1String("0") ? QStringLiteral("tight turn after 7") : all);
                QCOMPARE(results, all);
            } else {
                // Entry n set the notes to n: the newest entry not undone is the notes' number.
                const QString newestDone = single(plain.db(), QStringLiteral("SELECT coalesce(max(EntryId), 0) "
                                                                             "FROM HistoryEntries WHERE Undone = 0"));
                // Entry n set the notes to n, so the notes must equal the newest entry not undone,
                // and the number of results must equal the number of entries done.
                QCOMPARE(notes, newestDone);
                QCOMPARE(results, done);
            }
        }
    }
};

// Runs the tests with a console application object, with no GUI.
QTEST_GUILESS_MAIN(TestHistory)
#include "TestHistory.moc"
