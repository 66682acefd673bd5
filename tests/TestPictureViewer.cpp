#include "app/Prompts.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "printing/PrintCourseWindow.h"
#include "support/BlockPictures.h"
#include "support/PictureBytes.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QLabel>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

// "Print with Picture Viewer" through the desktop's own opener (xdg-open), which starts the
// viewer registered for pictures: here a test viewer that writes down what it was given. The
// offscreen platform cannot start the desktop's programs, so this test runs on a virtual X
// server (xvfb-run).
class TestPictureViewer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_desktop;
    std::unique_ptr<WindowTestFolder> m_folder;

    QString recordPath() const { return m_desktop.filePath(QStringLiteral("viewer-arguments.txt")); }

    // What the test viewer was given, once it has been started; empty when it is not within
    // the time given.
    QStringList viewerArguments(int waitMs = 20000) const
    {
        QFile record(recordPath());
        QDeadlineTimer deadline(waitMs);
        while (!record.exists() && !deadline.hasExpired())
            QTest::qWait(50);
        QTest::qWait(100); // the viewer may still be writing
        if (!record.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    PrintCourseWindow* openPrintWindow(const QString& name, const char* format = "png")
    {
        m_folder->writeFile(name, encoded(blockPicture(), format));
        {
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            if (!insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values ('course', ?)")))
                qFatal("cannot make the library");
            insert.addBindValue(m_folder->filePath(name));
            if (!insert.exec())
                qFatal("cannot make the library");
        }
        auto* courses = WindowRegistry::instance().show<CoursesWindow>();
        courses->Toolbar1->ButtonClick(courses->Toolbar1->button(QStringLiteral("Print")));
        return WindowRegistry::instance().find<PrintCourseWindow>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("The offscreen platform cannot start the desktop's programs: run this test under xvfb-run.");
        // A desktop of the test's own, with its viewer as the one for pictures.
        const QString viewer = m_desktop.filePath(QStringLiteral("viewer.sh"));
        QFile script(viewer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '%1'; done\n")
                         .arg(recordPath())
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        QDir().mkpath(m_desktop.filePath(QStringLiteral("data/applications")));
        QDir().mkpath(m_desktop.filePath(QStringLiteral("config")));
        QFile entry(m_desktop.filePath(QStringLiteral("data/applications/kestrova-test-viewer.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Test viewer\nExec=%1 %f\n"
                                   "MimeType=image/png;\n").arg(viewer).toUtf8());
        entry.close();
        QFile defaults(m_desktop.filePath(QStringLiteral("config/mimeapps.list")));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write("[Default Applications]\nimage/png=kestrova-test-viewer.desktop\n");
        defaults.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_desktop.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_desktop.filePath(QStringLiteral("data"))));
        // Nothing else opens pictures here: not the system's programs for them, nor a mail-cap
        // viewer or a web browser, which the opener tries last.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_desktop.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_desktop.filePath(QStringLiteral("config"))));
        QFile noMailcap(m_desktop.filePath(QStringLiteral("mailcap")));
        QVERIFY(noMailcap.open(QIODevice::WriteOnly));
        noMailcap.close();
        qputenv("MAILCAPS", QFile::encodeName(noMailcap.fileName()));
        qputenv("BROWSER", "kestrova-test-no-such-browser");
        for (const char* variable : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                     "DESKTOP_SESSION", "DEFAULT_BROWSER"})
            qunsetenv(variable);
    }
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        QFile::remove(recordPath());
    }
    void cleanup() { m_folder.reset(); }

    // First: the desktop's opener, once found, is kept for the rest of the run.
    void noViewerSaysSo()
    {
        PrintCourseWindow* window = openPrintWindow(QStringLiteral("course.png"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_desktop.filePath(QStringLiteral("no-programs-here"))));
        QTest::mouseClick(window->cmdPictureViewer, Qt::LeftButton);
        qputenv("PATH", path);

        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::shownMessages().constFirst().text.startsWith(QStringLiteral("No picture viewer could be started")),
                 qPrintable(Prompts::shownMessages().constFirst().text));
    }

    // The stored file, whatever its name holds, and never the window's edits.
    void viewerShowsTheStoredFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cropFirst");
        QTest::newRow("plain") << "course.png" << false;
        QTest::newRow("spaces, quotes and letters beyond ASCII") << "Ring 2 \"O'Brien\" Ærø.png" << false;
        QTest::newRow("after a crop") << "course.png" << true;
    }
    void viewerShowsTheStoredFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, cropFirst);
        PrintCourseWindow* window = openPrintWindow(name);
        const QByteArray stored = m_folder->readFile(name);
        if (cropFirst) {
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QTest::mousePress(window->Picture1, Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mouseRelease(window->Picture1, Qt::LeftButton, {}, QPoint(200, 200));
            QTest::mouseClick(window->btnCrop, Qt::LeftButton);
            QCOMPARE(window->picture().width(), 190);
        }
        QTest::mouseClick(window->cmdPictureViewer, Qt::LeftButton);

        QCOMPARE(viewerArguments(), QStringList{m_folder->filePath(name)});
        QVERIFY(Prompts::shownMessages().isEmpty());
        QCOMPARE(m_folder->readFile(name), stored);
    }

    // The opener is there, but nothing here shows JPEG pictures: it says "no method available"
    // and ends with a failure, some time after the click, which is told as when there is no opener.
    void noViewerForThePicturesTypeSaysSo()
    {
        PrintCourseWindow* window = openPrintWindow(QStringLiteral("course.jpg"), "jpg");
        QTest::mouseClick(window->cmdPictureViewer, Qt::LeftButton);
        QVERIFY(Prompts::shownMessages().isEmpty()); // the click did not wait for the opener

        QTRY_COMPARE_WITH_TIMEOUT(Prompts::shownMessages().size(), 1, 20000);
        QVERIFY2(Prompts::shownMessages().constFirst().text.startsWith(QStringLiteral("No picture viewer could be started")),
                 qPrintable(Prompts::shownMessages().constFirst().text));
        QVERIFY(Prompts::shownMessages().constFirst().text.contains(m_folder->filePath(QStringLiteral("course.jpg"))));
        QCOMPARE(viewerArguments(1000), QStringList());
    }

    void missingFileSaysSo()
    {
        PrintCourseWindow* window = openPrintWindow(QStringLiteral("course.png"));
        QVERIFY(QFile::remove(m_folder->filePath(QStringLiteral("course.png"))));
        QTest::mouseClick(window->cmdPictureViewer, Qt::LeftButton);

        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::shownMessages().constFirst().text.contains(QStringLiteral("is not there any more")),
                 qPrintable(Prompts::shownMessages().constFirst().text));
        QCOMPARE(viewerArguments(1000), QStringList());
    }
};

QTEST_MAIN(TestPictureViewer)
#include "TestPictureViewer.moc"
