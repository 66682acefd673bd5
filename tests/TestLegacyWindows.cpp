// The earlier program's library as a handler meets it: offered for conversion at start-up, and
// "Import Library..." in the Utilities pop-up.
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/SplashWindow.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "dogs/DogsWindow.h"
#include "help/UtilitiesWindow.h"
#include "relink/FindMovedFilesWindow.h"
#include "support/LegacyFiles.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Notices each progress bar shown: what a screen reader hears of it, and may press its Stop.
class ProgressBarWatch : public QObject
{
public:
    // Installed on the application object, the filter sees the Show event of every widget in the
    // program, so a progress dialog is noticed whichever window opens it, for as long as the watch
    // exists.
    explicit ProgressBarWatch(bool stop) : m_stop(stop) { qApp->installEventFilter(this); }

    QStringList heardTitles;
    QStringList heardButtons;

protected:
    // Returns false in every case, so no event is eaten and the dialog behaves as it would with no
    // watch; only Show events of QProgressDialog objects are recorded, since the cast gives null
    // for any other widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* bar = qobject_cast<QProgressDialog*>(watched);
        if (!bar)
            return false;
        // The accessible name is what a screen reader announces; one title is added per dialog
        // shown, so a list of one entry shows that a single dialog appeared.
        heardTitles << QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name);
        for (QPushButton* button : bar->findChildren<QPushButton*>())
            heardButtons << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
        // findChild takes the dialog's first push button, which the tests expect to be its only
        // one, Stop. The click is queued so that it runs from the event loop after this Show event
        // has been handled, while the work behind the dialog goes on.
        if (m_stop) {
            QPushButton* stop = bar->findChild<QPushButton*>();
            QMetaObject::invokeMethod(stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_stop;
};

// Opens its own connection to the course database and reads the first column of the first row; the
// result is -1 when the query fails or yields no row, so a missing table reads as -1, not 0.
int countOf(const QString& sql)
{
    CourseDatabase database;
    database.open();
    QSqlQuery query(database.database());
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

}

class TestLegacyWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    // The library the program opens, Courses1.mdb inside this test's folder; init points
    // shared.AppPath at a new folder, so each test has its own file.
    QString library() const { return m_folder->filePath(QStringLiteral("Courses1.mdb")); }

    // Shows the splash window and clicks its cmdExit button, which in these tests leads into the
    // start-up offer to convert and then the opening of the Courses window.
    void pressOpenOnSplash()
    {
        auto* splash = WindowRegistry::instance().show<SplashWindow>();
        QTest::mouseClick(splash->cmdExit, Qt::LeftButton);
    }

    // The file name is queued in Prompts before the click, so the file question the Import button
    // asks is answered with it; afterwards the Utilities pop-up, registered as frmUtilities, must
    // have unloaded.
    void pressImport(const QString& file)
    {
        auto* utilities = WindowRegistry::instance().show<UtilitiesWindow>();
        QVERIFY(utilities->cmdImport->isEnabled());
        Prompts::setNextFileName(file);
        QTest::mouseClick(utilities->cmdImport, Qt::LeftButton);
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmUtilities")));
    }

    // Another Kestrova library: a copy of the open one with a statement run on it; empty if that fails.
    QString copyOfLibraryWith(const QString& statement)
    {
        // Uses a connection named "other" so any default connection is left alone; the inner block
        // ends the QSqlDatabase handle before removeDatabase, which Qt expects of a connection
        // being removed. The statement runs only if the copy opens.
        const QString other = m_folder->filePath("other.mdb");
        if (!QFile::copy(library(), other))
            return QString();
        bool done = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
            db.setDatabaseName(other);
            done = db.open() && QSqlQuery(db).exec(statement);
            db.close();
        }
        QSqlDatabase::removeDatabase("other");
        return done ? other : QString();
    }

private slots:
    // Each test gets a new folder, and the two table names are set back to Courses and DogData
    // because failedConversionIsSaidSo and importRefusesWhatItCannotRead change them in the shared
    // state.
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        shared.AppPath = m_folder->path();
        shared.CourseDB = QStringLiteral("Courses");
        shared.PerfmDB = QStringLiteral("DogData");
    }
    void cleanup() { m_folder.reset(); }

    void convertsAtStartUpWhenAsked()
    {
        // The backup the conversion leaves must equal these bytes, so they are read before the
        // splash is pressed; the Yes queued next answers the offer to convert.
        QVERIFY(makeJet4Library(library()));
        const QByteArray original = fileBytes(library());
        ProgressBarWatch watch(false);
        Prompts::setNextAnswer(Prompts::Answer::Yes);
        pressOpenOnSplash();

        const QStringList messages = messageTexts();
        // Exactly two messages: the first names the format and the backup file, the second the
        // counts converted, 6 courses and 12 results.
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.at(0).contains("a Jet 4 database") && messages.at(0).contains("Courses1_original_jet4.mdb"),
                 qPrintable(messages.at(0)));
        QVERIFY2(messages.at(1).contains("6 courses and 12 results"), qPrintable(messages.at(1)));
        // One progress dialog, titled Convert Library, whose only button is Stop, as a screen
        // reader hears them.
        QCOMPARE(watch.heardTitles, QStringList{"Convert Library"});
        QCOMPARE(watch.heardButtons, QStringList{"Stop"});
        QCOMPARE(fileBytes(m_folder->filePath("Courses1_original_jet4.mdb")), original);
        // The Courses window opens on the converted library.
        QVERIFY(WindowRegistry::instance().find<CoursesWindow>());
        QCOMPARE(shared.RecordCount, 6);
        QCOMPARE(countOf("SELECT count(*) FROM DogData"), 12);
        // Its pictures are named by Windows paths, so the search for them opens by itself.
        auto* moved = WindowRegistry::instance().find<FindMovedFilesWindow>();
        QVERIFY(moved && moved->isVisible());

        // The Dogs window, opened from the Utilities pop-up, registers the dogs of the results.
        auto* utilities = WindowRegistry::instance().show<UtilitiesWindow>();
        QTest::mouseClick(utilities->cmdDogs, Qt::LeftButton);
        auto* dogs = WindowRegistry::instance().find<DogsWindow>();
        QVERIFY(dogs && dogs->isVisible());
        QStringList listed;
        for (int row = 0; row < dogs->lstDogs->count(); ++row)
            listed << dogs->lstDogs->item(row)->text();
        // Sorted first because the order of the list is not what is checked; QStringList::sort
        // compares UTF-16 code units, so "Bella" comes before "Bär" (e is 0x65, ä is 0xE4) and
        // "Łajka" (U+0141) comes last. The names carry quotes, an apostrophe and letters beyond
        // ASCII through the conversion.
        listed.sort();
        QCOMPARE(listed, (QStringList{"Bella", "Bär", "Daisy", "Luna", "Max \"The Flash\"", "O'Malley", "Pippa", "Rex",
                                      "Schnüffel", "Turbo", "Zoë", "Łajka"}));
        QCOMPARE(dogs->lblNotice->text(), QStringLiteral("12 dogs of the results were added to the register.\n"
                                                         "The register holds 12 dogs."));
        // The register table itself holds the 12 dogs, not only the list on screen.
        QCOMPARE(countOf("SELECT count(*) FROM Dogs"), 12);
    }

    void leftAloneWhenDeclinedOrStopped_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("declined") << false;
        QTest::newRow("stopped") << true;
    }
    void leftAloneWhenDeclinedOrStopped()
    {
        QFETCH(bool, stop);
        // Declining answers No to the offer; stopping answers Yes and lets the watch press Stop
        // once the progress dialog shows.
        QVERIFY(stop ? makeJet4Library(library(), 4000, 12000) : makeJet4Library(library()));
        const QByteArray original = fileBytes(library());
        ProgressBarWatch watch(stop);
        Prompts::setNextAnswer(stop ? Prompts::Answer::Yes : Prompts::Answer::No);
        pressOpenOnSplash();
        QCOMPARE(fileBytes(library()), original);
        // Besides the untouched library, the folder holds only blank.jpg: no backup copy and no
        // part-converted file remain.
        QCOMPARE(filesIn(m_folder->path()), (QStringList{"Courses1.mdb", "blank.jpg"}));
        const QStringList messages = messageTexts();
        // At least two messages with the offer first; when stopped, the second reports it, and the
        // last is the Courses window's account of the file.
        QVERIFY(messages.size() >= 2);
        if (stop)
            QVERIFY2(messages.at(1).contains("stopped") && messages.at(1).contains("left as it was"),
                     qPrintable(messages.at(1)));
        // The Courses window still says what the file is.
        QVERIFY2(messages.last().contains("Microsoft Access database"), qPrintable(messages.last()));
        QVERIFY(!WindowRegistry::instance().find<FindMovedFilesWindow>());
    }

    // A conversion that fails says why; the Courses window that opens after it says the file could
    // not be converted, not that a conversion is on offer.
    void failedConversionIsSaidSo()
    {
        QVERIFY(makeJet4Library(library()));
        const QByteArray original = fileBytes(library());
        // Table names the library lacks: the conversion fails, and its message lists the tables
        // the library does have, Courses and DogData.
        shared.CourseDB = QStringLiteral("Parcours");
        shared.PerfmDB = QStringLiteral("Resultats");
        Prompts::setNextAnswer(Prompts::Answer::Yes);
        pressOpenOnSplash();
        QCOMPARE(fileBytes(library()), original);
        const QStringList messages = messageTexts();
        // Three messages: the offer, the failure and the Courses window's notice, which must not
        // repeat the offer.
        QCOMPARE(messages.size(), 3);
        QVERIFY2(messages.at(1).contains("no table named \"Parcours\" and none named \"Resultats\" (its tables: Courses, DogData)")
                     && messages.at(1).endsWith("It was left as it was."),
                 qPrintable(messages.at(1)));
        QVERIFY2(messages.at(2).contains("Microsoft Access database") && messages.at(2).contains("could not be converted")
                     && !messages.at(2).contains("offers to convert"),
                 qPrintable(messages.at(2)));
    }

    // Merging twice adds nothing the second time; the report counts what came and what was skipped.
    void importsAndSkipsEqualRows()
    {
        // A separate Jet 4 file; "6 imported, 0 skipped" then shows that the library held none of
        // its rows before.
        const QString jet = m_folder->filePath("earlier.mdb");
        QVERIFY(makeJet4Library(jet));
        ProgressBarWatch watch(false);
        pressImport(jet);
        // No splash was pressed, so the import's report is the only message.
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().last().contains("Courses: 6 imported, 0 skipped as already in the library, 0 could not be read.")
                     && messageTexts().last().contains("Results: 12 imported, 0 skipped"),
                 qPrintable(messageTexts().last()));
        QCOMPARE(watch.heardTitles, QStringList{"Import Library"});
        pressImport(jet);
        QVERIFY2(messageTexts().last().contains("Courses: 0 imported, 6 skipped")
                     && messageTexts().last().contains("Results: 0 imported, 12 skipped"),
                 qPrintable(messageTexts().last()));
        // Rows found equal by the second import add nothing: the totals stay at 6, 12 and 12 in
        // Courses, DogData and Dogs.
        QCOMPARE(countOf("SELECT count(*) FROM Courses"), 6);
        QCOMPARE(countOf("SELECT count(*) FROM DogData"), 12);
        QCOMPARE(countOf("SELECT count(*) FROM Dogs"), 12);

        // Another Kestrova library holding the same rows and one more course.
        const QString other = copyOfLibraryWith("INSERT INTO Courses (Filename, Judge) VALUES ('new.crs', 'jürgen weiß')");
        // The copy is of the library after both imports, so it holds the same 6 courses plus one
        // new row, whose judge name has letters beyond ASCII.
        QVERIFY(!other.isEmpty());
        pressImport(other);
        QVERIFY2(messageTexts().last().contains("Courses: 1 imported, 6 skipped"), qPrintable(messageTexts().last()));
        QCOMPARE(countOf("SELECT count(*) FROM Courses"), 7);
    }

    // An open Courses window reads the courses again after an import, so the new ones can be
    // browsed at once; one in the middle of adding a course keeps the course being added.
    void coursesWindowShowsImportedCourses()
    {
        const QString jet = m_folder->filePath("earlier.mdb");
        QVERIFY(makeJet4Library(jet));
        auto* courses = WindowRegistry::instance().show<CoursesWindow>();
        // The window is shown before the import with no courses, and the later count of 6 is read
        // from the same window object, not from a reopened one.
        QCOMPARE(courses->adoPrimaryRS.recordCount(), 0);
        pressImport(jet);
        QCOMPARE(courses->adoPrimaryRS.recordCount(), 6);

        // With AddFlag set, the second import still writes the seventh course to the database, yet
        // the window stays on its new, unsaved row.
        QTest::mouseClick(courses->cmdAdd, Qt::LeftButton);
        QVERIFY(courses->AddFlag);
        const QString other = copyOfLibraryWith("INSERT INTO Courses (Filename) VALUES ('new.crs')");
        QVERIFY(!other.isEmpty());
        pressImport(other);
        QVERIFY(courses->AddFlag);
        QVERIFY(courses->adoPrimaryRS.currentRowIsNew());
        QCOMPARE(countOf("SELECT count(*) FROM Courses"), 7);
    }

    void importRefusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("coursesTable");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // Rows: earlier.mdb lacks the table once CourseDB is Parcours; blank.jpg is no database;
        // Courses1.mdb is the library importing itself.
        QTest::newRow("table named otherwise") << "Parcours" << "earlier.mdb" << "no table named \"Parcours\"";
        QTest::newRow("not a library") << "Courses" << "blank.jpg" << "neither a Kestrova library nor a database";
        QTest::newRow("the library itself") << "Courses" << "Courses1.mdb" << "it is the library itself";
    }
    void importRefusesWhatItCannotRead()
    {
        QFETCH(QString, coursesTable);
        QFETCH(QString, file);
        QFETCH(QString, message);
        // A first import fills the library, so the refused import has rows it could damage; the
        // bytes are read after that, and CourseDB changes only before the second import.
        QVERIFY(makeJet4Library(m_folder->filePath("earlier.mdb")));
        pressImport(m_folder->filePath("earlier.mdb"));
        const QByteArray before = fileBytes(library());
        shared.CourseDB = coursesTable;
        pressImport(m_folder->filePath(file));
        QVERIFY2(messageTexts().last().contains(message) && messageTexts().last().contains("left as it was"),
                 qPrintable(messageTexts().last()));
        QCOMPARE(fileBytes(library()), before);
    }
};

QTEST_MAIN(TestLegacyWindows)
#include "TestLegacyWindows.moc"
