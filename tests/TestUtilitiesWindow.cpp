/*
 * Tests the utilities pop-up: its layout and spoken names, its version message and, above all, its
 * Backup Database key, which copies the open course library to Courses1_bak.mdb beside it. init
 * makes a fresh folder, points AppPath at it and creates the library there. addCourses fills the
 * library through OtherConnection, a separate named SQLite connection that also plays another
 * program holding locks, WAL mode or unfinished transactions during a backup. pressBackup opens
 * the pop-up, shortens its progress delay and lock wait, and presses the key. Results are read
 * through read-only connections and compared as raw bytes and folder listings, so a failed or
 * stopped backup is shown to leave the earlier backup, the database and the folder as they were.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "help/UtilitiesWindow.h"
#include "support/FileSystemLimits.h"
#include "support/OtherProgram.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QDir>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// The library's file name and its backup's, both expected directly in the test folder.
const QString database = QStringLiteral("Courses1.mdb");
const QString backup = QStringLiteral("Courses1_bak.mdb");

// A connection of the test's own, as another program holds one.
class OtherConnection
{
public:
    // Each instance registers a connection of its own, named from its address, so several can be
    // open at once without clashing with the application's connection. readOnly opens with
    // QSQLITE_OPEN_READONLY, used to read backups without changing them. If the file cannot be
    // opened, the whole run aborts.
    explicit OtherConnection(const QString& path, bool readOnly = false)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(path);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
    }
    // The handle from database(name, false) is a temporary and is closed before the name is
    // removed, so no copy of the connection is held at removal.
    ~OtherConnection()
    {
        QSqlDatabase::database(name(), false).close();
        QSqlDatabase::removeDatabase(name());
    }

    // Prepares, binds the values positionally in order, and executes; any error aborts the run
    // with the SQL and the driver's text. Transaction statements such as "begin immediate" and
    // "rollback" also go through here.
    void run(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        if (!query.prepare(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }

    // Returns the first column of each row as text. On error, the only entry is the error text, so
    // a failed compare shows the cause instead of an empty list.
    QStringList column(const QString& sql) const
    {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        QStringList values;
        if (!query.exec(sql))
            return {query.lastError().text()};
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

private:
    // The address is unique while this object lives, so two live connections never share a name.
    QString name() const { return QStringLiteral("other-%1").arg(quintptr(this)); }
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // Empty when the file cannot be opened; the tests check that the earlier backup is not empty
    // before they compare against it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every row was already there: the file name of each course in the backup, and its check.
QStringList coursesIn(const QString& path)
{
    // Read-only, so checking a backup cannot alter it; sorted by file name, so the list compares
    // in a fixed order.
    const OtherConnection backupFile(path, true);
    return backupFile.column(QStringLiteral("select Filename from Courses order by Filename"));
}

QString integrityOf(const QString& path)
{
    const OtherConnection backupFile(path, true);
    // integrity_check reports one row per problem; a sound file gives exactly "ok".
    return backupFile.column(QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char('\n'));
}

// Notices each progress bar shown, and may stop the backup it belongs to.
class ProgressBarWatch : public QObject
{
public:
    // From construction on, it sees the events of every object in the application.
    explicit ProgressBarWatch(bool stop) : m_stop(stop) { qApp->installEventFilter(this); }

    QStringList shownTitles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each progress dialog shown adds its title. With stop set, it cancels at once, the way a
        // user pressing Cancel would.
        if (event->type() == QEvent::Show) {
            if (auto* bar = qobject_cast<QProgressDialog*>(watched)) {
                shownTitles << bar->windowTitle();
                if (m_stop)
                    bar->cancel();
            }
        }
        // Never consumes the event, so the dialog still gets its show event.
        return false;
    }

private:
    bool m_stop;
};

}

class TestUtilitiesWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    QString inFolder(const QString& name) const { return m_folder->filePath(name); }

    // Writes all rows in one transaction. Names are the prefix plus a four-digit zero-padded
    // index, for example prefix "later" and i = 7 give "later0007.jpg", so name order follows
    // insertion order. notesLength 'n' characters of notes pad the file: 500 rows with 2000 each
    // add about 1 MB.
    void addCourses(int count, const QString& prefix, int notesLength = 10)
    {
        const OtherConnection db(CourseDatabase::filePath());
        db.run(QStringLiteral("begin"));
        for (int i = 0; i < count; ++i)
            db.run(QStringLiteral("insert into Courses (Filename, Notes) values (?, ?)"),
                   {QStringLiteral("%1%2.jpg").arg(prefix).arg(i, 4, 10, QLatin1Char('0')),
                    QString(notesLength, QLatin1Char('n'))});
        db.run(QStringLiteral("commit"));
    }

    // Opens the pop-up as the toolbar does and presses "Backup Database"; the pop-up closes.
    void pressBackup(std::chrono::milliseconds progressDelay = std::chrono::milliseconds(1000))
    {
        // The delays are set before the press. lockWait of 300 ms keeps the locked case short.
        auto* window = WindowRegistry::instance().show<UtilitiesWindow>();
        window->progressDelay = progressDelay;
        window->lockWait = std::chrono::milliseconds(300);
        QTest::mouseClick(window->cmdBackup, Qt::LeftButton);
        // The pop-up must close after the press, whether the backup succeeded or not.
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmUtilities")));
    }

    QStringList folderEntries() const
    {
        // Hidden files are included so that dot-prefixed temporaries left beside the backup show
        // up; sorted by name so listings compare directly.
        return QDir(m_folder->path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        // AppPath is set before the library is made, so the library is created in the test folder
        // next to blank.jpg.
        shared.AppPath = m_folder->path();
        CourseDatabase made;
        made.open();
    }
    void cleanup() { m_folder.reset(); }

    void popUpUnderTheToolbar()
    {
        auto* window = WindowRegistry::instance().show<UtilitiesWindow>();
        QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window->windowType(), Qt::Tool); // no task-bar entry
        // Wide enough for a third key, "Dogs", after the two it began with, and three rows of keys.
        QCOMPARE(window->geometry(), twipsRect(12795, 1305, 3960, 1530));
        QCOMPARE(window->cmdBackup->text(), QStringLiteral("Backup Database"));
        // Keys are 1335 twips wide but placed 1320 apart, so neighbours overlap by 15; rows are
        // 495 apart. In the second row, Find Moved Files sits in the middle and Course Sheet on
        // the right.
        QCOMPARE(window->cmdBackup->geometry(), twipsRect(0, 0, 1335, 495));
        QCOMPARE(window->cmdKestrova->text(), QStringLiteral("Kestrova"));
        QCOMPARE(window->cmdKestrova->geometry(), twipsRect(1320, 0, 1335, 495));
        QCOMPARE(window->cmdDogs->text(), QStringLiteral("Dogs"));
        QCOMPARE(window->cmdDogs->geometry(), twipsRect(2640, 0, 1335, 495));
        QCOMPARE(window->cmdImport->text(), QStringLiteral("Import Library..."));
        QCOMPARE(window->cmdImport->geometry(), twipsRect(0, 495, 1335, 495));
        QCOMPARE(window->cmdSheet->text(), QStringLiteral("Course Sheet"));
        QCOMPARE(window->cmdSheet->geometry(), twipsRect(2640, 495, 1335, 495));
        QCOMPARE(window->cmdFindMoved->text(), QStringLiteral("Find Moved Files"));
        QCOMPARE(window->cmdFindMoved->geometry(), twipsRect(1320, 495, 1335, 495));
        QCOMPARE(window->cmdHistory->text(), QStringLiteral("History"));
        QCOMPARE(window->cmdHistory->geometry(), twipsRect(0, 990, 1335, 495));

        // Heard by its caption and its buttons' captions, never by their internal names.
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(window);
        QCOMPARE(heard->text(QAccessible::Name), window->windowTitle());
        QVERIFY(!window->windowTitle().isEmpty());
        for (QPushButton* button : {window->cmdBackup, window->cmdKestrova, window->cmdDogs, window->cmdImport,
                                    window->cmdFindMoved, window->cmdSheet, window->cmdHistory}) {
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->text());
            // Each caption must fit within its button's width less 8 pixels.
            QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(button->text()) <= button->width() - 8,
                     qPrintable(button->text() + QStringLiteral(" is cut off")));
        }

        // Shown again, it only comes forward.
        QCOMPARE(WindowRegistry::instance().show<UtilitiesWindow>(), window);
    }

    void versionMessage()
    {
        // The version text keeps its leading spaces, and the message keeps them too.
        shared.VersionText = QStringLiteral("   1. 3. 21");
        shared.CopyrightText = QStringLiteral("Copyright (C) 2026 Kestrova");
        auto* window = WindowRegistry::instance().show<UtilitiesWindow>();
        QTest::mouseClick(window->cmdKestrova, Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(Prompts::shownMessages().constFirst().text,
                 QStringLiteral("Kestrova Version   1. 3. 21 - Copyright (C) 2026 Kestrova"));
        // Like Backup, this key closes the pop-up.
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmUtilities")));
    }

    void backupHoldsTheCommittedRowsWhileAChangeIsUnderWay()
    {
        // The backup runs while another connection holds an immediate transaction with one insert
        // and one delete not yet committed.
        addCourses(3, QStringLiteral("committed"));
        // The Courses window is open, so its own recordset is open throughout the backup.
        auto* courses = WindowRegistry::instance().show<CoursesWindow>();
        QVERIFY(courses->adoPrimaryRS.isOpen());

        // Another program is half-way through a change of its own.
        {
            const OtherConnection writer(CourseDatabase::filePath());
            writer.run(QStringLiteral("begin immediate"));
            writer.run(QStringLiteral("insert into Courses (Filename) values ('uncommitted.jpg')"));
            writer.run(QStringLiteral("delete from Courses where Filename = 'committed0000.jpg'"));
            pressBackup();
            writer.run(QStringLiteral("commit"));
        }

        QVERIFY(Prompts::shownMessages().isEmpty()); // success says nothing
        // The copy has the three committed rows: committed0000 is still there and uncommitted.jpg
        // is absent.
        QCOMPARE(coursesIn(inFolder(backup)),
                 (QStringList{"committed0000.jpg", "committed0001.jpg", "committed0002.jpg"}));
        QCOMPARE(integrityOf(inFolder(backup)), QStringLiteral("ok"));
        // After the writer commits, the library itself shows both of its changes.
        QCOMPARE(coursesIn(inFolder(database)),
                 (QStringList{"committed0001.jpg", "committed0002.jpg", "uncommitted.jpg"}));
    }

    // In WAL mode committed changes wait in the log beside the file: the file alone would lose them.
    void backupOfADatabaseInWalModeHoldsItsLoggedChanges()
    {
        addCourses(2, QStringLiteral("before"));
        const OtherConnection walUser(CourseDatabase::filePath());
        QCOMPARE(walUser.column(QStringLiteral("PRAGMA journal_mode = WAL")), QStringList{"wal"});
        // With automatic checkpoints off, the committed row stays in the -wal file and never
        // reaches the main file.
        walUser.run(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        walUser.run(QStringLiteral("insert into Courses (Filename) values ('logged.jpg')"));
        walUser.run(QStringLiteral("begin immediate"));
        walUser.run(QStringLiteral("insert into Courses (Filename) values ('uncommitted.jpg')"));
        // A non-empty log proves the logged row exists only there at backup time.
        QVERIFY(QFileInfo(inFolder(database) + QStringLiteral("-wal")).size() > 0);

        pressBackup();
        // The unfinished insert is rolled back only after the backup.
        walUser.run(QStringLiteral("rollback"));

        QVERIFY(Prompts::shownMessages().isEmpty());
        // The copy holds the logged row but not the uncommitted one.
        QCOMPARE(coursesIn(inFolder(backup)), (QStringList{"before0000.jpg", "before0001.jpg", "logged.jpg"}));
        QCOMPARE(integrityOf(inFolder(backup)), QStringLiteral("ok"));
    }

    void pressedTwiceLeavesOneBackup()
    {
        addCourses(2, QStringLiteral("first"));
        pressBackup();
        addCourses(1, QStringLiteral("second"));
        // What a backup killed half-way would have left beside the backup.
        m_folder->writeFile(QStringLiteral(".Courses1_bak.mdb.kestrova-Ab12Cd"), QByteArray(4096, 'x'));
        pressBackup();

        QVERIFY(Prompts::shownMessages().isEmpty());
        // Only the library, its backup and blank.jpg remain.
        QCOMPARE(folderEntries(), (QStringList{database, backup, "blank.jpg"}));
        // The second backup replaced the first and includes second0000.
        QCOMPARE(coursesIn(inFolder(backup)), (QStringList{"first0000.jpg", "first0001.jpg", "second0000.jpg"}));
        QCOMPARE(integrityOf(inFolder(backup)), QStringLiteral("ok"));
    }

    // The settings' program folder names another folder holding a library of its own: the backup
    // is still of the library the Courses window has open, beside it, and the other is untouched.
    void backsUpTheLibraryOpenWhateverTheSettingsSay()
    {
        addCourses(1, QStringLiteral("opened"));
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("configured")));
        // AppPath is moved only after the library is made, so the Courses window has the first
        // library open.
        shared.AppPath = inFolder(QStringLiteral("configured"));
        const QString elsewhere = shared.AppPath + QLatin1Char('/') + database;
        {
            const OtherConnection other(elsewhere);
            other.run(QStringLiteral("create table Courses (Filename text)"));
            other.run(QStringLiteral("insert into Courses values ('configured.jpg')"));
        }
        const QByteArray otherBefore = bytesOf(elsewhere);
        auto* courses = WindowRegistry::instance().show<CoursesWindow>();
        // The Courses window shows the opened library's course, not configured.jpg.
        QCOMPARE(courses->fieldText(5), QStringLiteral("opened0000.jpg"));

        pressBackup();

        QVERIFY(Prompts::shownMessages().isEmpty());
        QVERIFY(QFile::exists(inFolder(backup)));
        QCOMPARE(coursesIn(inFolder(backup)), QStringList{"opened0000.jpg"});
        // The configured folder gets no backup and its library stays byte for byte the same.
        QCOMPARE(QDir(shared.AppPath).entryList(QDir::Files), QStringList{database});
        QCOMPARE(bytesOf(elsewhere), otherBefore);
    }

    void failureLeavesTheEarlierBackup_data()
    {
        // Each row is a way for the backup to fail and a fragment its message must contain.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("said");
        QTest::newRow("database missing") << "missing" << "there is no database at";
        QTest::newRow("not a database") << "text" << "is damaged or is not a Kestrova database";
        QTest::newRow("read-only folder") << "read-only" << "may not write in the folder";
        QTest::newRow("disk full") << "full" << "is full";
        QTest::newRow("locked by a long change") << "locked" << "busy with a long change";
    }
    void failureLeavesTheEarlierBackup()
    {
        QFETCH(QString, failure);
        QFETCH(QString, said);

        // Three rows and a first backup, then 500 rows with 2000-character notes, so a new copy is
        // far larger than the earlier one.
        addCourses(3, QStringLiteral("earlier"));
        pressBackup();
        const QByteArray earlier = bytesOf(inFolder(backup));
        QVERIFY(!earlier.isEmpty());
        // The database has grown well past the earlier backup since.
        addCourses(500, QStringLiteral("later"), 2000);

        std::unique_ptr<FileSizeLimit> diskFull;
        std::unique_ptr<ReadOnlyFolder> readOnly;
        std::unique_ptr<OtherConnection> writer;
        if (failure == QLatin1String("missing"))
            QVERIFY(QFile::rename(inFolder(database), inFolder(QStringLiteral("moved.mdb"))));
        if (failure == QLatin1String("text")) {
            QVERIFY(QFile::remove(inFolder(database)));
            // A plain text file now stands at the library's name.
            m_folder->writeFile(database, "Course list, typed by hand\n");
        }
        // Both snapshots are taken after the missing and text cases are set up but before the
        // folder, size or lock restrictions, and before the writer creates its journal.
        const QByteArray databaseBefore = bytesOf(inFolder(database));
        const QStringList entriesBefore = folderEntries();
        if (failure == QLatin1String("read-only")) {
            readOnly = std::make_unique<ReadOnlyFolder>(m_folder->path());
            QVERIFY(readOnly->isSet());
        }
        if (failure == QLatin1String("full")) {
            // Allows room for about the earlier backup's size plus 64 KiB, too little for the
            // grown library.
            diskFull = std::make_unique<FileSizeLimit>(earlier.size() + 64 * 1024);
            QVERIFY(diskFull->isSet());
        }
        if (failure == QLatin1String("locked")) {
            // A long change that has begun writing to the file: nobody may read until it ends.
            writer = std::make_unique<OtherConnection>(CourseDatabase::filePath());
            // An exclusive transaction that has deleted rows keeps readers out; with a 300 ms lock
            // wait, the backup gives up.
            writer->run(QStringLiteral("begin exclusive"));
            writer->run(QStringLiteral("delete from Courses"));
        }

        pressBackup();
        // The limits are lifted before the files are read back.
        diskFull.reset();
        readOnly.reset();
        const QList<Prompts::Shown> shown = Prompts::shownMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.constFirst().text.contains(said), qPrintable(shown.constFirst().text));
        QVERIFY2(shown.constFirst().text.startsWith(QStringLiteral("The backup was not made: ")),
                 qPrintable(shown.constFirst().text));
        QCOMPARE(shown.constFirst().title, QStringLiteral("Backup Database"));
        // The earlier backup must be unchanged byte for byte.
        QCOMPARE(bytesOf(inFolder(backup)), earlier);
        if (writer)
            writer->run(QStringLiteral("rollback"));
        writer.reset();
        QCOMPARE(bytesOf(inFolder(database)), databaseBefore);
        QCOMPARE(folderEntries(), entriesBefore); // nothing half-made left beside the backup
    }

    // Another program was killed in the middle of a change it had begun writing into the file: its
    // journal beside the database holds what undoes it. The backup undoes it (as any program that
    // may write does before reading) and copies the last committed state. Where the database may
    // not be written, the backup says what is wrong and what to do.
    void backupAfterAProgramDiedInTheMiddleOfAChange_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("database may be written") << true;
        QTest::newRow("database read only") << false;
    }
    void backupAfterAProgramDiedInTheMiddleOfAChange()
    {
        QFETCH(bool, writable);
        addCourses(3, QStringLiteral("committed"));
        pressBackup();
        const QByteArray earlier = bytesOf(inFolder(backup));
        addCourses(1, QStringLiteral("later"));
        // Must succeed and leave a non-empty journal beside the library, which the next check
        // confirms.
        QVERIFY(killOtherProgramWhileChanging());
        QVERIFY(QFileInfo(inFolder(database) + QStringLiteral("-journal")).size() > 0);

        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (!writable) {
            // The database file alone is made read-only, the folder stays writable.
            readOnly = std::make_unique<ReadOnlyFolder>(inFolder(database));
            QVERIFY(readOnly->isSet());
        }
        pressBackup();
        readOnly.reset();

        if (writable) {
            QCOMPARE(messageTexts(), QStringList());
            QCOMPARE(coursesIn(inFolder(backup)), (QStringList{"committed0000.jpg", "committed0001.jpg",
                                                               "committed0002.jpg", "later0000.jpg"}));
            const OtherConnection backupFile(inFolder(backup), true);
            // A table named HalfMade must not be in the copy, while later0000 is.
            QCOMPARE(backupFile.column(QStringLiteral("select count(*) from sqlite_master where name = 'HalfMade'")),
                     QStringList{"0"});
            QCOMPARE(integrityOf(inFolder(backup)), QStringLiteral("ok"));
        } else {
            QCOMPARE(messageTexts().size(), 1);
            const QString said = messageTexts().constFirst();
            QVERIFY2(said.startsWith(QStringLiteral("The backup was not made: ")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("left unfinished")) && said.contains(QDir::toNativeSeparators(inFolder(database))),
                     qPrintable(said));
            // The message explains in its own words and does not pass on the raw "readonly
            // database" text.
            QVERIFY2(!said.contains(QStringLiteral("readonly database")), qPrintable(said));
            QCOMPARE(bytesOf(inFolder(backup)), earlier);
            // The library could not be written, so its journal is still in place.
            QVERIFY(QFileInfo(inFolder(database) + QStringLiteral("-journal")).size() > 0);
        }
    }

    // A backup of a database in WAL mode checks its copy in WAL mode too, which keeps a log and an
    // index beside the copy's temporary name: what a backup killed while checking left is removed.
    void backupRemovesWhatAKilledCheckOfALoggedCopyLeft()
    {
        addCourses(2, QStringLiteral("logged"));
        const OtherConnection walUser(CourseDatabase::filePath());
        QCOMPARE(walUser.column(QStringLiteral("PRAGMA journal_mode = WAL")), QStringList{"wal"});
        // The temporary name a killed backup leaves; the WAL check of the copy adds -wal and -shm
        // files beside it.
        const QString left = QStringLiteral(".Courses1_bak.mdb.kestrova-Ab12Cd");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            m_folder->writeFile(left + suffix, QByteArray(4096, 'x'));
        // A name that only begins like those files is not the backup's and must stay.
        m_folder->writeFile(left + QStringLiteral("-wal.mine"), "not a name the backup makes");

        pressBackup();
        QCOMPARE(messageTexts(), QStringList());
        // The listing is sorted: the kept file first, then the library with its -shm and -wal
        // (walUser is still open), the backup and blank.jpg.
        QCOMPARE(folderEntries(), (QStringList{left + QStringLiteral("-wal.mine"), database, database + "-shm",
                                               database + "-wal", backup, "blank.jpg"}));
        QCOMPARE(coursesIn(inFolder(backup)), (QStringList{"logged0000.jpg", "logged0001.jpg"}));
    }

    // An earlier backup that cannot be replaced is named, with the reason, in plain words: the
    // folder itself may be written.
    void earlierBackupThatCannotBeReplaced_data()
    {
        QTest::addColumn<QString>("inTheWay");
        QTest::addColumn<QString>("said");
        QTest::newRow("marked immutable") << "immutable" << "immutable";
        QTest::newRow("a folder") << "folder" << "is a folder";
    }
    void earlierBackupThatCannotBeReplaced()
    {
        QFETCH(QString, inTheWay);
        QFETCH(QString, said);
        addCourses(2, QStringLiteral("course"));
        const auto chattr = [&](const QString& mark) {
            QProcess process;
            process.start(QStringLiteral("chattr"), {mark, inFolder(backup)});
            return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
        };
        if (inTheWay == QLatin1String("folder")) {
            // A folder at the backup's name, with something inside so it cannot simply be removed.
            QVERIFY(QDir(m_folder->path()).mkpath(backup + QStringLiteral("/inside")));
        } else {
            // A first backup is made and marked immutable; where the mark is refused, the case is
            // skipped.
            pressBackup();
            if (!chattr(QStringLiteral("+i")))
                QSKIP("chattr +i was refused: this user or file system cannot mark a file immutable.");
        }
        // Removes the mark even when a compare fails, so cleanup can delete the folder.
        const auto unmark = qScopeGuard([&] {
            if (inTheWay == QLatin1String("immutable"))
                chattr(QStringLiteral("-i"));
        });
        const QByteArray earlier = bytesOf(inFolder(backup));
        const QStringList entriesBefore = folderEntries();

        pressBackup();
        QCOMPARE(messageTexts().size(), 1);
        const QString text = messageTexts().constFirst();
        // The message names the backup's path and the reason.
        QVERIFY2(text.contains(QDir::toNativeSeparators(inFolder(backup))) && text.contains(said), qPrintable(text));
        // The folder can be written, so the message must not blame it or show the raw "(Is a
        // directory)" system text.
        QVERIFY2(!text.contains(QStringLiteral("may not write in the folder")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("(Is a directory)")), qPrintable(text));
        QCOMPARE(bytesOf(inFolder(backup)), earlier);
        QCOMPARE(folderEntries(), entriesBefore);
    }

    void longBackupShowsAProgressBar_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("shown");
        // A 0 ms delay forces the bar to show; at 1000 ms, the few-MB copy finishes before the bar
        // would appear.
        QTest::newRow("longer than its delay") << 0 << true;
        QTest::newRow("done within a second") << 1000 << false;
    }
    void longBackupShowsAProgressBar()
    {
        QFETCH(int, delay);
        QFETCH(bool, shown);
        addCourses(1000, QStringLiteral("course"), 2000); // a few MB: several steps
        ProgressBarWatch watch(false);
        pressBackup(std::chrono::milliseconds(delay));
        // At most one bar, titled "Backup Database", and none is left visible afterwards.
        QCOMPARE(watch.shownTitles, shown ? QStringList{"Backup Database"} : QStringList());
        QVERIFY(Prompts::shownMessages().isEmpty());
        QCOMPARE(coursesIn(inFolder(backup)).size(), 1000);
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QProgressDialog*>(top) || !top->isVisible());
    }

    void stoppedBackupLeavesTheEarlierOne()
    {
        addCourses(1, QStringLiteral("earlier"));
        pressBackup();
        const QByteArray earlier = bytesOf(inFolder(backup));
        addCourses(1000, QStringLiteral("later"), 2000);

        // The watch cancels the bar as soon as it shows, and the 0 ms delay makes sure it does
        // show.
        ProgressBarWatch watch(true);
        pressBackup(std::chrono::milliseconds(0));
        QVERIFY(!watch.shownTitles.isEmpty());
        QVERIFY(Prompts::shownMessages().isEmpty()); // the user stopped it: nothing to explain
        QCOMPARE(bytesOf(inFolder(backup)), earlier);
        // Nothing half-made is left: only the library, the earlier backup and blank.jpg remain.
        QCOMPARE(folderEntries(), (QStringList{database, backup, "blank.jpg"}));
    }
};

// Uses the plain QTEST_MAIN entry point.
QTEST_MAIN(TestUtilitiesWindow)
#include "TestUtilitiesWindow.moc"
