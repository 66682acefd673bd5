/*
 * Tests the program's start-up: the version text built from three numbers, the start routine Main
 * run with no settings file or a short one, the first-use, splash and Courses windows it brings
 * up, and the window registry that loads each window once and unloads it on close. Each test works
 * in its own temporary program folder. Around every test, init puts Prompts into answering mode
 * with an empty record, and cleanup unloads every registered window and delivers pending deferred
 * deletions.
 */
#include "app/FirstSetupWindow.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "app/Version.h"
#include "app/WindowRegistry.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "support/TempProgramFolder.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Prompts::startAnswering(); Prompts::clearRecord(); }
    // Unloading only schedules a window's deletion, as the last test shows; sending the
    // DeferredDelete events here frees the windows before the next test begins.
    void cleanup() { WindowRegistry::instance().unloadAll(); QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void versionText_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        // From these rows: the major number fills four characters padded with blanks, and minor
        // and revision each follow a dot and one blank; 4 + ". 3" (3) + ". 21" (4) = 11.
        QTest::newRow("1.3.21") << 1 << 3 << 21 << "   1. 3. 21" << 11;
        QTest::newRow("zeros") << 0 << 0 << 0 << "   0. 0. 0" << 10;
        // The minus sign uses one of the major number's leading blanks, so the width stays four: "
        // -1".
        QTest::newRow("negative takes the blank's place") << -1 << 2 << 3 << "  -1. 2. 3" << 10;
    }
    void versionText()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, text);
        QFETCH(int, length);
        const QString built = ::versionText(major, minor, revision);
        QCOMPARE(built, text);
        QCOMPARE(built.size(), length);
    }

    void splashShowsTheVersionRightAfterTheWord()
    {
        TempProgramFolder folder;
        shared.VersionText = ::versionText(1, 3, 21);
        auto* splash = WindowRegistry::instance().show<SplashWindow>();
        QCOMPARE(splash->lblVersion2->text(), QStringLiteral("Version   1. 3. 21"));
        // Seven characters for "Version" plus the eleven of the version text, joined with no
        // separator; the leading blanks of the version text give the gap.
        QCOMPARE(splash->lblVersion2->text().size(), 7 + 11);
    }

    void startsWithoutSettingsFile()
    {
        TempProgramFolder folder; // shared state starts afresh, as in a new process
        // No Kestrova.cfg exists in the folder, so Main must start from defaults.
        Main();

        // Without settings, both course queries fall back to the default query and the scale
        // divisor to 20, while the other numbers stay zero and every path stays empty.
        QCOMPARE(shared.CurrentSQL, CourseSql::defaultCourseQuery());
        QCOMPARE(shared.DefaultCourseSQL, CourseSql::defaultCourseQuery());
        QCOMPARE(shared.ScaleDivisor, qint16(20));
        QCOMPARE(shared.ImageSource, qint16(0));
        QCOMPARE(shared.CoursesOnPage, qint16(0));
        QCOMPARE(shared.RecordCount, qint16(0));
        QCOMPARE(shared.VideoClipMode, qint16(0));
        for (const QString& value : {shared.AppPath, shared.ImagePath, shared.FilePath, shared.CrunPath,
                                     shared.CdPath, shared.CdExt, shared.VideoPath, shared.ClipExt,
                                     shared.CourseDB, shared.PerfmDB})
            QVERIFY(value.isEmpty());
        // A missing settings file is not treated as an error: no message is shown.
        QVERIFY(Prompts::shownMessages().isEmpty());

        // A first start: the first-use window comes first; closed without saving, it writes
        // nothing and the splash window comes all the same.
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmSplash")));
        auto* first = WindowRegistry::instance().find<FirstSetupWindow>();
        QVERIFY(first && first->isVisible());
        first->close();
        // Closing the first-use window without saving writes no settings file and leaves AppPath
        // empty.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("Kestrova.cfg"))));
        QVERIFY(shared.AppPath.isEmpty());

        auto* splash = WindowRegistry::instance().find<SplashWindow>();
        QVERIFY(splash && splash->isVisible());
        QCOMPARE(splash->lblVersion->text(), shared.CopyrightText);
        QCOMPARE(splash->lblVersion2->text(), QStringLiteral("Version") + programVersionText());
        QVERIFY(!shared.CopyrightText.isEmpty());

        // The splash window waits for "Open"; then the Courses window takes its place.
        QTest::qWait(50);
        QVERIFY(WindowRegistry::instance().isLoaded(QStringLiteral("frmSplash")));
        QTest::mouseClick(splash->cmdExit, Qt::LeftButton);
        // After the click, the splash window is unloaded and the Courses window is the only one
        // left.
        QCOMPARE(WindowRegistry::instance().loadedNames(), QStringList{QStringLiteral("frmCourses")});
        auto* courses = WindowRegistry::instance().find<CoursesWindow>();
        QVERIFY(courses->isVisible());
        // Opening the Courses window's recordset creates Courses1.mdb in the program folder.
        QVERIFY(courses->adoPrimaryRS.isOpen());
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Courses1.mdb"))));
    }

    void startsWithShortSettingsFile()
    {
        TempProgramFolder folder;
        // Only three CRLF-ended lines: the first three paths are read, and later settings stay
        // empty without a prompt.
        folder.writeFile(QStringLiteral("Kestrova.cfg"), "/home/h/Kestrova\r\n/home/h/Images\r\n/home/h/Files\r\n");
        Main();
        QVERIFY(WindowRegistry::instance().isLoaded(QStringLiteral("frmSplash")));
        // Any settings file, even a short one, skips the first-use window.
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmFirstSetup")));
        QCOMPARE(shared.AppPath, QStringLiteral("/home/h/Kestrova"));
        QCOMPARE(shared.ImagePath, QStringLiteral("/home/h/Images"));
        QCOMPARE(shared.FilePath, QStringLiteral("/home/h/Files"));
        QVERIFY(shared.CrunPath.isEmpty());
        QVERIFY(shared.PerfmDB.isEmpty());
    }

    // The desktop matches the running windows to the menu entry by its file name, and shows
    // them with the icon drawn for Kestrova.
    void windowsCarryTheMenuEntrysNameAndIcon()
    {
        TempProgramFolder folder;
        folder.writeFile(QStringLiteral("Kestrova.cfg"), "/home/h/Kestrova\r\n");
        Main();
        // KESTROVA_DESKTOP_FOLDER comes from the build; the application's desktop file name must
        // match a .desktop.in file there.
        QVERIFY(QFile::exists(QStringLiteral(KESTROVA_DESKTOP_FOLDER "/") + QGuiApplication::desktopFileName()
                              + QStringLiteral(".desktop.in")));
        auto* splash = WindowRegistry::instance().find<SplashWindow>();
        QVERIFY(splash && splash->isVisible());
        const QImage icon = splash->windowIcon().pixmap(48, 48).toImage();
        QCOMPARE(icon.size(), QSize(48, 48));
        QVERIFY(!icon.allGray()); // the drawing, not an empty or grey stand-in
    }

    void hiddenCoursesWindowComesBackWhenNothingElseIsInSight()
    {
        TempProgramFolder folder;
        WindowRegistry& registry = WindowRegistry::instance();
        // Left loaded but hidden, as after a search from another window that found nothing.
        auto* courses = registry.load<CoursesWindow>();
        auto* splash = registry.show<SplashWindow>();

        // afterWindowUnloaded shows the hidden Courses window only when no other window is
        // visible.
        afterWindowUnloaded(); // something is in sight: nothing changes
        QVERIFY(!courses->isVisible());

        registry.unload(splash);
        afterWindowUnloaded();
        QVERIFY(courses->isVisible());
        QCOMPARE(registry.loadedNames(), QStringList{QStringLiteral("frmCourses")});
    }

    void registryLoadsOnceAndUnloads()
    {
        TempProgramFolder folder;
        WindowRegistry& registry = WindowRegistry::instance();
        QSignalSpy unloadings(&registry, &WindowRegistry::windowUnloaded);

        SplashWindow* first = registry.load<SplashWindow>();
        first->lblVersion->setText(QStringLiteral("changed after load"));
        // A second load returns the same window without rebuilding it, so changes made after the
        // first load remain.
        QCOMPARE(registry.load<SplashWindow>(), first);
        QCOMPARE(first->lblVersion->text(), QStringLiteral("changed after load"));
        QVERIFY(!first->isVisible());
        QCOMPARE(registry.show<SplashWindow>(), first);
        QVERIFY(first->isVisible());

        QPointer<SplashWindow> unloaded = first;
        // Closing a window unloads it and emits windowUnloaded once; the object itself is deleted
        // later.
        first->close();
        QVERIFY(!registry.isLoaded(QStringLiteral("frmSplash")));
        QCOMPARE(unloadings.count(), 1);
        registry.unload(first); // no longer loaded: nothing happens
        QCOMPARE(unloadings.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(unloaded.isNull());
        // Once the old window is deleted, loading again creates a new one.
        QVERIFY(registry.load<SplashWindow>() != nullptr);
    }
};

// QTEST_MAIN creates the application and runs each private slot, with init before and cleanup
// after every test.
QTEST_MAIN(TestStartup)
#include "TestStartup.moc"
