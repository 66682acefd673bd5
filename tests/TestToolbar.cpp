/*
 * Drives the Courses window's toolbar with real mouse clicks and checks what each key leaves
 * behind in the shared state, the recorded prompts and the window registry. Each test gets a fresh
 * folder, writes two course rows, opens CoursesWindow through the registry and clicks a toolbar
 * button found by its key. Messages and file dialogs are read back from the Prompts record rather
 * than answered on screen, so a dialog with no queued answer counts as cancelled. The dispatch
 * test is table-driven: each row names a key and the image source, SQL, help address and window
 * that key must produce.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "help/Manual.h"
#include "printing/PrintCourseWindow.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

class TestToolbar : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // Inserts two courses, a.jpg and b.jpg, on 'Local Disk' with the test folder's blank.jpg as
    // their picture, then shows the Courses window. Only a.jpg takes videoPath; b.jpg always has
    // an empty video path.
    CoursesWindow* openWindow(const QString& videoPath = QString())
    {
        {
            // The inner scope ends this CourseDatabase and its query before the window is shown.
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            // Courses with a picture, so that Print has one to show.
            if (!insert.prepare(QStringLiteral("insert into Courses (Filename, VideoPath, VideoVolume, ImagePath) "
                                               "values ('a.jpg', ?, 'Local Disk', ?), ('b.jpg', '', 'Local Disk', ?)")))
                qFatal("cannot make the library");
            const QString picture = m_folder->filePath(QStringLiteral("blank.jpg"));
            // A default call therefore stores an empty path, the same as row b.
            insert.addBindValue(videoPath.isNull() ? QStringLiteral("") : videoPath); // text, never null
            insert.addBindValue(picture);
            insert.addBindValue(picture);
            if (!insert.exec())
                qFatal("cannot make the library");
        }
        // The window returned is the one that the clicks and checks act on.
        return WindowRegistry::instance().show<CoursesWindow>();
    }

    // Finds the toolbar action by its key (the action's data string, as buttonsInOrder compares),
    // stops this helper with the key in the failure text when none matches, and clicks the widget
    // the toolbar made for that action so the real click path runs.
    static void click(CoursesWindow* window, const QString& key)
    {
        QAction* action = window->Toolbar1->button(key);
        QVERIFY2(action, qPrintable(key));
        QTest::mouseClick(window->Toolbar1->widgetForAction(action), Qt::LeftButton);
    }

private Q_SLOTS:
    // A new folder for each test function, dropped in cleanup, so no library or file carries over
    // from one test to the next.
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup() { m_folder.reset(); }

    // Pins the order, captions and keys of all ten actions. Captions and keys differ and are
    // compared apart: "Load Course" has the key "CleanRun", and "Track Dog " and "Print " keep a
    // trailing space. Every action needs an icon and a tooltip.
    void buttonsInOrder()
    {
        CoursesWindow* window = openWindow();
        const QList<QAction*> actions = window->Toolbar1->actions();
        QStringList captions;
        QStringList keys;
        for (QAction* action : actions) {
            captions << action->text();
            keys << action->data().toString();
            QVERIFY(!action->icon().isNull());
            QVERIFY(!action->toolTip().isEmpty());
        }
        QCOMPARE(captions, (QStringList{"Load New Image", "Search Courses", "Track Dog ", "Scan Course", "Load Course",
                                        "Print ", "Help", "Setup", "Video", "Kestrova/Utilities"}));
        QCOMPARE(keys, (QStringList{"Load", "Search", "Track", "Scan", "CleanRun", "Print", "Help", "Setup", "Video",
                                    "Kestrova"}));
    }

    // Columns: the key clicked, the ImageSource value expected afterwards, the expected
    // CurrentSQL, whether BrowserAddress must become the manual's home address, and the one window
    // expected loaded besides frmCourses. Only Scan leaves image source 2; only Track changes
    // CurrentSQL away from the default course query.
    void dispatch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("imageSource");
        QTest::addColumn<QString>("currentSql");
        QTest::addColumn<bool>("setsHelpAddress");
        QTest::addColumn<QString>("opens");
        const QString courses = CourseSql::defaultCourseQuery();
        QTest::newRow("Search resets the capture") << "Search" << 0 << courses << false << "frmSearchDatabase";
        QTest::newRow("Scan") << "Scan" << 2 << courses << false << "frmScanForm";
        QTest::newRow("Track") << "Track" << 0
                               << "select Dog_name,Filename,Notes,Placement,Points,Time, Qualify from DogData "
                                  "Order by Dog_name"
                               << false << "frmDogData2";
        QTest::newRow("Help") << "Help" << 0 << courses << true << "frmBrowser";
        QTest::newRow("Print") << "Print" << 0 << courses << false << "frmPrintCourse";
        QTest::newRow("Setup") << "Setup" << 0 << courses << false << "frmSetup";
        QTest::newRow("Kestrova") << "Kestrova" << 0 << courses << false << "frmUtilities";
    }
    void dispatch()
    {
        QFETCH(QString, key);
        QFETCH(int, imageSource);
        QFETCH(QString, currentSql);
        QFETCH(bool, setsHelpAddress);
        QFETCH(QString, opens);
        CoursesWindow* window = openWindow();
        // Starting from Clipboard makes a reset visible: a key that should leave 0 but keeps the
        // source fails the compare.
        shared.ImageSource = ImageSourceCode::Clipboard;
        click(window, key);
        QCOMPARE(shared.ImageSource, qint16(imageSource));
        QCOMPARE(shared.CurrentSQL, currentSql);
        // The manual's first page, in this test's program folder.
        QCOMPARE(shared.BrowserAddress, setsHelpAddress ? Manual::homeAddress() : QString());
        // None of these keys may raise a message.
        QVERIFY(Prompts::shownMessages().isEmpty());
        QStringList loaded = WindowRegistry::instance().loadedNames();
        // Dropping the Courses window leaves only what the click opened; for example, Help must
        // leave exactly {"frmBrowser"}.
        loaded.removeOne(QStringLiteral("frmCourses"));
        QCOMPARE(loaded, opens.isEmpty() ? QStringList() : QStringList{opens});
        // Being loaded is not enough: the opened window must also be visible among the top-level
        // widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!opens.isEmpty() && top->objectName() == opens)
                QVERIFY2(top->isVisible(), qPrintable(opens));
        }
    }

    // The course design program is a program of its own: no window opens here, the design file
    // is asked for first.
    void cleanRunAsksForADesignFile()
    {
        CoursesWindow* window = openWindow();
        // CdPath ends in a slash, so the name proposed is the folder plus ".crs", for example
        // ".../Designs/.crs".
        shared.CdPath = m_folder->path() + QStringLiteral("/Designs/");
        shared.CdExt = QStringLiteral(".crs");
        shared.ImageSource = ImageSourceCode::Clipboard;
        click(window, QStringLiteral("CleanRun")); // no answer queued: the dialog is cancelled

        QCOMPARE(Prompts::shownFileDialogs().size(), 1);
        const Prompts::FileDialog dialog = Prompts::shownFileDialogs().constFirst();
        QCOMPARE(dialog.title, QStringLiteral("Open Design File"));
        QCOMPARE(dialog.proposedName, shared.CdPath + QStringLiteral(".crs"));
        QCOMPARE(dialog.filter, QStringLiteral("*.crs"));
        // Even when the dialog is cancelled, the image source becomes CourseDesign.
        QCOMPARE(shared.ImageSource, ImageSourceCode::CourseDesign);
        QVERIFY(Prompts::shownMessages().isEmpty());
        // No other window is loaded and the Accept button stays hidden.
        QCOMPARE(WindowRegistry::instance().loadedNames(), QStringList{QStringLiteral("frmCourses")});
        QVERIFY(!window->cmdAccept->isVisible());
    }

    // "Video" opens the video window for the course's own clip or for choosing one; a window
    // that closed itself while opening stays closed.
    void videoOpensTheVideoWindow_data()
    {
        // mode is the VideoClipMode expected after the click. A clip path that does not exist
        // gives mode 1, a file-not-found message and a player window left open; no path and a
        // cancelled dialog give mode 0, "Operation Canceled " and no player.
        QTest::addColumn<QString>("videoPath");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        QTest::newRow("course with a clip") << "/media/kestrova-test/gone/run.mp4" << 1
                                            << "File not found. Choose another Clip..." << true;
        QTest::newRow("course without, dialog cancelled") << "" << 0 << "Operation Canceled " << false;
    }
    void videoOpensTheVideoWindow()
    {
        QFETCH(QString, videoPath);
        QFETCH(int, mode);
        QFETCH(QString, message);
        QFETCH(bool, shown);
        CoursesWindow* window = openWindow(videoPath);
        // Starts at the opposite value, for example 0 when 1 is expected, so a click that changes
        // nothing fails.
        shared.VideoClipMode = qint16(1 - mode);
        click(window, QStringLiteral("Video"));
        QCOMPARE(shared.VideoClipMode, qint16(mode));
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(Prompts::shownMessages().constFirst().text, message);
        QCOMPARE(WindowRegistry::instance().isLoaded(QStringLiteral("frmMediaPlayer")), shown);
        // Runs the pending deleteLater deletions so that a player window scheduled for deletion is
        // gone before the top-level widgets are scanned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool visible = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            visible = visible || (top->objectName() == QLatin1String("frmMediaPlayer") && top->isVisible());
        QCOMPARE(visible, shown);
    }

    // The print window's load fails on a course without a picture: the failure is written on the
    // Courses window and said in a message box (the print window covers the background, and a
    // screen reader reads only the box), the Courses window's Cancel runs, and the print window is
    // shown all the same.
    void printReportsAPictureItCannotLoad()
    {
        CoursesWindow* window = openWindow();
        // Add starts a new course, which has no picture yet, so the print window's load fails on
        // it.
        QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
        QVERIFY(window->AddFlag);
        click(window, QStringLiteral("Print"));

        const QString said = QStringLiteral("The course on show has no picture to print.");
        QCOMPARE(window->printedLines(), QStringList{said});
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(Prompts::shownMessages().constFirst().text, said);
        // Cancel ended the add, and the library still holds only the two seeded rows.
        QVERIFY(!window->AddFlag);
        QCOMPARE(window->adoPrimaryRS.recordCount(), 2);
        auto* print = WindowRegistry::instance().find<PrintCourseWindow>();
        QVERIFY(print && print->isVisible());
        QVERIFY(print->picture().isNull());
    }

    // The action has no data string and is passed straight to ButtonClick without ever being on
    // the toolbar; the test expects the "No Option Chosen!" message.
    void buttonWithoutKey()
    {
        CoursesWindow* window = openWindow();
        QAction unkeyed(QStringLiteral("Unkeyed"));
        window->Toolbar1->ButtonClick(&unkeyed);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(Prompts::shownMessages().constFirst().text, QStringLiteral("No Option Chosen!"));
    }

    void loadAsksForAnImageFile()
    {
        CoursesWindow* window = openWindow();
        // The name holds an apostrophe and a space, and it must come back whole in
        // PendingFilename.
        const QString chosen = m_folder->filePath(QStringLiteral("O'Brien run.jpg"));
        // Queues the answer that the next file dialog gives.
        Prompts::setNextFileName(chosen);
        click(window, QStringLiteral("Load"));

        const Prompts::FileDialog dialog = Prompts::shownFileDialogs().constFirst();
        QCOMPARE(dialog.title, QStringLiteral("Open Image File"));
        QCOMPARE(dialog.folder, m_folder->path());
        // The proposed name is a list of patterns, while the filter uses pipe-separated
        // caption|pattern pairs.
        QCOMPARE(dialog.proposedName, QStringLiteral("*.jpg; *.gif; *.bmp"));
        QCOMPARE(dialog.filter, QStringLiteral("JPEG File (*.jpg)|*.jpg|GIF File (*.gif)|*.gif|PNG File (*.png)|*.png|"
                                               "TIFF File (*.tif)|*.tif|BMP File (*.bmp)|*.bmp|PDF File (*.pdf)|*.pdf|"
                                               "All Files (*.*)|*.*"));
        // The full path goes into both pending paths, only the last part of it into
        // PendingFilename, and the image source becomes ImageFile.
        QCOMPARE(shared.PendingFilePath, chosen);
        QCOMPARE(shared.PendingImagePath, chosen);
        QCOMPARE(shared.PendingFilename, QStringLiteral("O'Brien run.jpg"));
        QCOMPARE(shared.ImageSource, ImageSourceCode::ImageFile);
    }

    void failedLoadSaysSoAndCancelsTheCoursesWindow()
    {
        CoursesWindow* window = openWindow();
        QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
        // Makes the next file dialog fail with code 53. The test expects "Unexpected Error 53",
        // the add cancelled, still two rows, and image source 0.
        Prompts::setNextFileDialogFailure(53);
        click(window, QStringLiteral("Load"));
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(Prompts::shownMessages().constFirst().text, QStringLiteral("Unexpected Error 53"));
        QVERIFY(!window->AddFlag);
        QCOMPARE(window->adoPrimaryRS.recordCount(), 2);
        QCOMPARE(shared.ImageSource, qint16(0));
    }

    void cancelledLoadCancelsTheCoursesWindow()
    {
        CoursesWindow* window = openWindow();
        // Next moves to b.jpg before Add, so the later check proves that cancelling returns to
        // that row and not to the first.
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
        QVERIFY(window->AddFlag);
        click(window, QStringLiteral("Load")); // no answer queued: the dialog is cancelled

        QVERIFY(!window->AddFlag);
        // Add is offered again once the add mode has ended.
        QVERIFY(window->cmdAdd->isVisible());
        QCOMPARE(window->fieldText(5), QStringLiteral("b.jpg")); // back to the row the add began on
        QCOMPARE(window->adoPrimaryRS.recordCount(), 2);
        QVERIFY(Prompts::shownMessages().isEmpty());
        QCOMPARE(shared.ImageSource, qint16(0));
        QVERIFY(shared.PendingFilePath.isEmpty());
    }
};

// Entry point for this test class, built with the web-engine test support instead of QTEST_MAIN.
KESTROVA_WEB_ENGINE_TEST_MAIN(TestToolbar)
#include "TestToolbar.moc"
