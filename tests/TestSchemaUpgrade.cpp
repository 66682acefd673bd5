#include "app/AppError.h"
#include "courses/CourseDatabase.h"
#include "dogs/DogRegister.h"
#include "dogs/SchemaUpgrade.h"
#include "support/SqlTextLibrary.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>
#include <signal.h>

namespace {

// Results whose names are one dog however they are spelled, and some that are no dog at all.
const QByteArray namedResults =
    "INSERT INTO Courses (Filename, Lvl) VALUES ('a.jpg', 'Novice'), ('b.jpg', 'Open');\n"
    "INSERT INTO DogData (Dog_name, Filename, Time) VALUES\n"
    " ('Rex', 'a.jpg', '35.2'), (' rex ', 'b.jpg', '33'), ('REX', 'a.jpg', 'x'),\n"
    " ('O''Brien''s 100% _Dog', 'a.jpg', NULL),\n"
    " ('Ñandú', 'a.jpg', NULL), ('ÑANDÚ ', 'b.jpg', NULL),\n"
    " ('Straße', 'a.jpg', NULL), ('STRASSE', 'b.jpg', NULL),\n"
    " ('', 'a.jpg', NULL), ('   ', 'a.jpg', NULL), (NULL, 'b.jpg', NULL);\n";

// Every row of a table, in order, as text; what must never change.
QStringList dumpOf(const QSqlDatabase& db, const QString& table)
{
    // Rows come in rowid order so two dumps compare row by row. A null value is written as
    // "<null>", so the '' and NULL Dog_name rows in namedResults stay distinct in the dump.
    QSqlQuery query(db);
    // A table that cannot be read gives one line naming it, so a comparison with a real dump fails
    // instead of two empty lists matching.
    if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)))
        return {QStringLiteral("cannot read ") + table};
    QStringList rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << (query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString());
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList column(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        return {QStringLiteral("failed: ") + sql};
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// A plain connection of the test's own: what another program sees in the file.
class PlainConnection
{
public:
    // The connection always uses the name "plain", so only one can exist at a time. Tests open it
    // inside a block so it is closed before CourseDatabase opens the same file.
    explicit PlainConnection(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
    }
    // Closing and then removing the named connection lets the next PlainConnection add "plain"
    // again.
    ~PlainConnection()
    {
        QSqlDatabase::database(QStringLiteral("plain"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }
    // Looks the connection up without opening it again; the constructor has already opened it.
    QSqlDatabase db() const { return QSqlDatabase::database(QStringLiteral("plain"), false); }
};

// What a library holds that must come through any upgrade unchanged.
struct Contents
{
    QStringList courses, results, courseColumns, resultColumns;

    static Contents of(const QSqlDatabase& db)
    {
        // The four lists are built in field order, so the aggregate initialisation matches
        // courses, results, courseColumns, resultColumns.
        return {dumpOf(db, QStringLiteral("Courses")), dumpOf(db, QStringLiteral("DogData")),
                column(db, QStringLiteral("SELECT name FROM pragma_table_info('Courses')")),
                column(db, QStringLiteral("SELECT name FROM pragma_table_info('DogData')"))};
    }
    bool operator==(const Contents& other) const
    {
        // Every list must match in order; the comparison is not order-insensitive.
        return courses == other.courses && results == other.results && courseColumns == other.courseColumns
               && resultColumns == other.resultColumns;
    }
};

// Reads the whole file, or returns an empty array when it cannot be opened. Tests compare these
// bytes to show a file was not written at all, which a comparison of contents alone could not
// prove.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class TestSchemaUpgrade : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // The library path that CourseDatabase opens; each test writes its own file there before
    // opening.
    QString library() const { return CourseDatabase::filePath(); }

private Q_SLOTS:
    // Each test gets its own folder, and cleanup drops it, so no library or backup carries over
    // from one test to the next.
    void init() { m_folder = std::make_unique<TempProgramFolder>(); }
    void cleanup() { m_folder.reset(); }

    void versionOneLibraryIsUpgradedOnOpening()
    {
        // The version-one tables alone leave user_version at 0, as the backup check below shows.
        // For this same text, versionOf reports 1 in failedBackupLeavesTheLibraryAsItWas.
        writeLibraryFromSql(library(), versionOneTables() + namedResults);
        Contents before;
        {
            // The snapshot is taken in its own block so the plain connection is closed before the
            // upgrade runs.
            PlainConnection plain(library());
            before = Contents::of(plain.db());
        }

        CourseDatabase opened;
        // Opening is what upgrades the file; no separate upgrade call is made here.
        opened.open();
        QSqlDatabase db = opened.database();
        QCOMPARE(SchemaUpgrade::versionOf(db), 3);
        QCOMPARE(column(db, QStringLiteral("PRAGMA user_version")), QStringList{"3"});
        // The upgrade adds tables but must leave every row and column of Courses and DogData as
        // they were.
        QVERIFY(Contents::of(db) == before);

        // One dog for each name however it is spelled, under its first spelling, class not set.
        QCOMPARE(column(db, QStringLiteral("SELECT Name FROM Dogs ORDER BY DogId")),
                 (QStringList{"Rex", "O'Brien's 100% _Dog", QString::fromUtf8("Ñandú"), QString::fromUtf8("Straße")}));
        // The 11 results give 4 dogs. Rex, ' rex ' and 'REX' are one dog; O'Brien is one; Ñandú
        // and 'ÑANDÚ ' are one; Straße and STRASSE are one. The '', '   ' and NULL names make
        // none. None of the four gets a class, and no class change is recorded.
        QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM Dogs WHERE HeightClass IS NULL")), QStringList{"4"});
        QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM DogClassChanges")), QStringList{"0"});

        // The statistics find a course's results and a result's course through an index.
        for (const QString& table : {QStringLiteral("Courses"), QStringLiteral("DogData")}) {
            QSqlQuery plan(db);
            // Each row of EXPLAIN QUERY PLAN has a detail column; the check needs an index on
            // Filename in both tables.
            QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM %1 WHERE Filename = 'a.jpg'").arg(table)));
            QStringList steps;
            while (plan.next())
                steps << plan.value(QStringLiteral("detail")).toString();
            // On failure the joined plan is printed, so the full scan it chose can be seen.
            QVERIFY2(steps.join(';').contains(QStringLiteral("USING INDEX")), qPrintable(steps.join(';')));
        }

        // The backup holds the library as it was before.
        const QString backup = SchemaUpgrade::backupPathFor(library());
        // The backup name is fixed; a test that looks for the backup under another name would not
        // find it.
        QCOMPARE(QFileInfo(backup).fileName(), QStringLiteral("Courses1_before_v3.mdb"));
        {
            // The backup must hold the same rows, still at user_version 0 and without the Dogs
            // table.
            PlainConnection plain(backup);
            QVERIFY(Contents::of(plain.db()) == before);
            QCOMPARE(column(plain.db(), QStringLiteral("PRAGMA user_version")), QStringList{"0"});
            QCOMPARE(column(plain.db(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Dogs'")),
                     QStringList{"0"});
        }

        // Opened again, nothing more happens.
        const QByteArray upgraded = bytesOf(library());
        // A second open of an upgraded file must not write it at all; the bytes are compared, not
        // just the version.
        CourseDatabase again;
        again.open();
        QCOMPARE(SchemaUpgrade::versionOf(again.database()), 3);
        QCOMPARE(bytesOf(library()), upgraded);
    }

    void newLibraryStartsAtVersionThreeWithoutABackup()
    {
        // With no file present, opening creates a library already at version 3 with an empty Dogs
        // table. There is nothing earlier to keep, so no backup is made.
        CourseDatabase opened;
        opened.open();
        QCOMPARE(SchemaUpgrade::versionOf(opened.database()), 3);
        QCOMPARE(column(opened.database(), QStringLiteral("SELECT count(*) FROM Dogs")), QStringList{"0"});
        QVERIFY(!QFile::exists(SchemaUpgrade::backupPathFor(library())));
    }

    // Version 3 adds the history in tables of its own: the register and the course tables stay as they were.
    void versionTwoLibraryGainsTheHistoryAfterABackup()
    {
        // This builds a version-2 file: the version-one data plus Dogs and DogClassChanges with
        // one row each, and user_version set to 2.
        writeLibraryFromSql(library(), versionOneTables() + namedResults
                                           + "CREATE TABLE Dogs (DogId INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, "
                                             "NameKey TEXT NOT NULL UNIQUE, CallName TEXT, HeightClass TEXT, BirthDate TEXT, "
                                             "Notes TEXT);\n"
                                             "CREATE TABLE DogClassChanges (DogId INTEGER NOT NULL, ChangedOn TEXT NOT NULL, "
                                             "HeightClass TEXT NOT NULL, PRIMARY KEY (DogId, ChangedOn));\n"
                                             "INSERT INTO Dogs (Name, NameKey, HeightClass) VALUES ('Rex', 'rex', 'Midi');\n"
                                             "INSERT INTO DogClassChanges VALUES (1, '2025-01-01', 'Large');\n"
                                             "PRAGMA user_version = 2;\n");
        Contents contents;
        QStringList dogs;
        {
            PlainConnection plain(library());
            contents = Contents::of(plain.db());
            // The dog tables are dumped together so one comparison covers both.
            dogs = dumpOf(plain.db(), QStringLiteral("Dogs")) + dumpOf(plain.db(), QStringLiteral("DogClassChanges"));
        }

        CourseDatabase opened;
        opened.open();
        QSqlDatabase db = opened.database();
        QCOMPARE(SchemaUpgrade::versionOf(db), 3);
        QVERIFY(Contents::of(db) == contents);
        // Going from 2 to 3 must keep the existing dog register and its class history exactly.
        QCOMPARE(dumpOf(db, QStringLiteral("Dogs")) + dumpOf(db, QStringLiteral("DogClassChanges")), dogs);
        // Only the four History tables are new, listed in name order.
        QCOMPARE(column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'History%' ORDER BY name")),
                 (QStringList{"HistoryEntries", "HistoryPictures", "HistoryRows", "HistorySettings"}));
        db.close();
        PlainConnection backup(SchemaUpgrade::backupPathFor(library()));
        // The backup is read through its own connection after the library's is closed; it keeps
        // version 2 and has no History tables.
        QCOMPARE(column(backup.db(), QStringLiteral("PRAGMA user_version")), QStringList{"2"});
        QVERIFY(Contents::of(backup.db()) == contents);
        QCOMPARE(dumpOf(backup.db(), QStringLiteral("Dogs")) + dumpOf(backup.db(), QStringLiteral("DogClassChanges")), dogs);
        QCOMPARE(column(backup.db(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'History%'")),
                 QStringList{"0"});
    }

    void laterVersionIsOpenedWithoutWritingIt()
    {
        // The file claims version 4 and has a Dogs table of a different shape, so nothing here may
        // alter it.
        writeLibraryFromSql(library(), versionOneTables() + namedResults
                                           + "CREATE TABLE Dogs (DogId INTEGER PRIMARY KEY, Name TEXT, Kennel TEXT);\n"
                                             "PRAGMA user_version = 4;\n");
        const QByteArray before = bytesOf(library());

        CourseDatabase opened;
        // Opening still succeeds, so the courses can be used; only requireCurrent refuses the
        // file.
        opened.open(); // the courses and results are there to be used
        QCOMPARE(SchemaUpgrade::versionOf(opened.database()), 4);
        QSqlDatabase db = opened.database();
        try {
            SchemaUpgrade::requireCurrent(db, library());
            QFAIL("a later library was taken for this version");
        } catch (const AppError& error) {
            // The message must name the file's version, here 4.
            QVERIFY2(error.description().contains(QStringLiteral("made by a later Kestrova (its version is 4")),
                     qPrintable(error.description()));
        }
        // All 11 results from namedResults can still be read.
        QCOMPARE(dumpOf(db, QStringLiteral("DogData")).size(), 11);
        opened.database().close();
        // Neither the file nor a backup was written.
        QCOMPARE(bytesOf(library()), before);
        QVERIFY(!QFile::exists(SchemaUpgrade::backupPathFor(library())));
    }

    // The backup cannot be written: the library is left as it was and still opens.
    void failedBackupLeavesTheLibraryAsItWas()
    {
        writeLibraryFromSql(library(), versionOneTables() + namedResults);
        // A folder at the backup path keeps the backup file from being created.
        QVERIFY(QDir().mkdir(SchemaUpgrade::backupPathFor(library()))); // a folder where the file would go
        const QByteArray before = bytesOf(library());

        CourseDatabase opened;
        opened.open();
        QSqlDatabase db = opened.database();
        // Opening did not upgrade the file without its backup; it is still reported as version 1.
        QCOMPARE(SchemaUpgrade::versionOf(db), 1);
        QCOMPARE(dumpOf(db, QStringLiteral("DogData")).size(), 11);
        try {
            SchemaUpgrade::requireCurrent(db, library());
            QFAIL("the upgrade went on without its backup");
        } catch (const AppError& error) {
            // requireCurrent throws an AppError whose description starts by saying the backup was
            // not made.
            QVERIFY2(error.description().startsWith(QStringLiteral("The backup was not made")),
                     qPrintable(error.description()));
        }
        db.close();
        // The refused upgrade left the file's bytes unchanged.
        QCOMPARE(bytesOf(library()), before);

        // Once the backup can be written, the register's windows upgrade the library.
        QVERIFY(QDir().rmdir(SchemaUpgrade::backupPathFor(library())));
        CourseDatabase later;
        later.open();
        QSqlDatabase laterDb = later.database();
        SchemaUpgrade::requireCurrent(laterDb, library());
        QCOMPARE(SchemaUpgrade::versionOf(laterDb), 3);
    }

    // A process killed anywhere in the upgrade leaves the library as it was or upgraded, never
    // between: points chosen among every instruction SQLite runs for it, and kills at random times.
    void killedUpgradeLeavesTheLibraryWhole()
    {
        // This builds 3000 results in one transaction. The names run from 'Dog 0' to 'Dog 399' (i
        // % 400), the files from c0 to c49, and the times from 30 to 36. A finished upgrade
        // therefore makes exactly 400 dogs.
        QByteArray sql = versionOneTables() + "BEGIN;\n";
        for (int i = 0; i < 3000; ++i)
            sql += QStringLiteral("INSERT INTO DogData (Dog_name, Filename, Time) VALUES ('Dog %1', 'c%2.jpg', '%3');\n")
                       .arg(i % 400)
                       .arg(i % 50)
                       .arg(30 + i % 7)
                       .toUtf8();
        sql += "INSERT INTO Courses (Filename) VALUES ('c1.jpg');\nCOMMIT;\n";
        // The pristine file is kept aside, and every attempt starts from a fresh copy of it.
        const QString pristine = m_folder->filePath(QStringLiteral("pristine.mdb"));
        writeLibraryFromSql(pristine, sql);
        Contents before;
        {
            PlainConnection plain(pristine);
            before = Contents::of(plain.db());
        }

        // How many instructions a whole upgrade takes, and how long.
        QVERIFY(QFile::copy(pristine, library()));
        // A "count" run of the child prints the number of instructions a whole upgrade takes on
        // stdout. It is also timed, to bound the random kill times.
        QProcess counting;
        QElapsedTimer clock;
        clock.start();
        counting.start(QStringLiteral(UPGRADE_CHILD), {library(), QStringLiteral("count")});
        QVERIFY(counting.waitForFinished(60000));
        // At least 1 ms, so random.bounded below gets a positive bound.
        const qint64 wholeRun = qMax<qint64>(clock.elapsed(), 1);
        QCOMPARE(counting.exitCode(), 0);
        const qint64 steps = counting.readAllStandardOutput().trimmed().toLongLong();
        // More than 1000 instructions give the 16 chosen points room to fall across the whole
        // upgrade.
        QVERIFY(steps > 1000);

        // The seed is logged so the points of a failing run can be drawn again from it.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random points from seed %u over %lld instructions", seed, steps);
        QRandomGenerator random(seed);
        int upgraded = 0, asBefore = 0;
        // There are 24 attempts. The first 16 give the child an instruction number below steps.
        // The last 8 give it -1 and are ended with SIGKILL after a random sleep shorter than the
        // whole run.
        for (int attempt = 0; attempt < 24; ++attempt) {
            QFile::remove(library());
            // A rollback journal left by the previous kill would otherwise be taken as a hot
            // journal for the fresh copy.
            QFile::remove(library() + QStringLiteral("-journal"));
            QFile::remove(SchemaUpgrade::backupPathFor(library()));
            QVERIFY(QFile::copy(pristine, library()));
            // The copy is made owner-writable so the child can write it.
            QFile(library()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

            QProcess child;
            const bool byInstruction = attempt < 16;
            const QString point = byInstruction ? QString::number(random.bounded(steps)) : QStringLiteral("-1");
            child.start(QStringLiteral(UPGRADE_CHILD), {library(), point});
            QVERIFY(child.waitForStarted());
            if (!byInstruction) {
                QThread::msleep(random.bounded(wholeRun));
                ::kill(child.processId(), SIGKILL);
            }
            QVERIFY(child.waitForFinished(60000));
            const QString where = QStringLiteral("killed at %1%2").arg(point, byInstruction ? "" : " (by time)");

            // Opening and reading through a plain connection lets SQLite roll back any hot journal
            // the kill left, before the file is checked.
            PlainConnection plain(library());
            // The file must be a whole SQLite database, whatever the kill interrupted.
            QCOMPARE(column(plain.db(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
            QVERIFY2(Contents::of(plain.db()) == before, qPrintable(where));
            const QStringList version = column(plain.db(), QStringLiteral("PRAGMA user_version"));
            const QStringList newTables = column(
                plain.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('Dogs', 'DogClassChanges') "
                                           "ORDER BY name"));
            // The only accepted outcomes are version 3 with both dog tables and 400 dogs, or
            // version 0 with neither table. Anything else means the upgrade was left half done.
            if (version == QStringList{"3"}) {
                ++upgraded;
                QCOMPARE(newTables, (QStringList{"DogClassChanges", "Dogs"}));
                QCOMPARE(column(plain.db(), QStringLiteral("SELECT count(*) FROM Dogs")), QStringList{"400"});
            } else {
                ++asBefore;
                QVERIFY2(version == QStringList{"0"}, qPrintable(where + version.join(',')));
                QVERIFY2(newTables.isEmpty(), qPrintable(where));
            }
        }
        // The timed kills may fall on either side of the commit, so only the 16 kills at chosen
        // instructions are counted on to leave the file at version 0.
        qInfo("%d left as before, %d upgraded", asBefore, upgraded);
        // Points among the upgrade's instructions all land before its end.
        QVERIFY(asBefore >= 16);
    }
};

// The tests create no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "TestSchemaUpgrade.moc"
