/*
 * Drives the configuration and first-use settings windows through the window registry and checks
 * their layout, accessible names, loading, saving and refusals against a real settings file.
 * Prompts keeps a list of the messages and file dialogs shown and hands out queued answers and
 * file names, so tests read back what the user would have seen. Each test starts from a fresh
 * WindowTestFolder holding four subfolders and a set version text; helpers map the ten text boxes
 * to the ten setting values in settings order. The last tests run Main to follow a first start on
 * to the splash and courses windows.
 */
#include "app/FirstSetupWindow.h"
#include "app/Prompts.h"
#include "app/Settings.h"
#include "app/SetupWindow.h"
#include "app/SharedState.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "help/BrowserWindow.h"
#include "support/FileSystemLimits.h"
#include "support/SettingValues.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

const QString cfg = QStringLiteral("Kestrova.cfg");

QList<QLineEdit*> boxesOf(SettingsWindow* window)
{
    // Same order as settingValues, so textsOf can be compared with it and with elevenValues
    // directly.
    return {window->txtAppPath,  window->txtImagePath, window->txtFilePath, window->txtCrunPath,
            window->txtCdPath,   window->txtCdExt,     window->txtVideoPath, window->txtClipExt,
            window->txtCourseDB, window->txtPerfmDB};
}

QStringList textsOf(SettingsWindow* window)
{
    QStringList texts;
    for (QLineEdit* box : boxesOf(window))
        texts << box->text();
    return texts;
}

// The folders a settings file names; each exists inside the test's program folder.
const QStringList folderNames = {"maps", "files", "designs", "dvd"};

enum class Window { Setup, FirstSetup };

// Both windows are returned as their shared base so the tests can reach the same boxes and labels
// in either.
SettingsWindow* show(Window which)
{
    if (which == Window::Setup)
        return WindowRegistry::instance().show<SetupWindow>();
    return WindowRegistry::instance().show<FirstSetupWindow>();
}

QStringList shownTexts()
{
    QStringList texts;
    // Only the message texts; titles are read from shownMessages where a test needs them.
    for (const Prompts::Shown& shown : Prompts::shownMessages())
        texts << shown.text;
    return texts;
}

}

Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(Prompts::Answer)

class TestSettingsWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    bool isLoaded(const char* formName) const
    {
        // Takes form names such as "frmSetup", not class names.
        return WindowRegistry::instance().isLoaded(QString::fromLatin1(formName));
    }

    // A settings file with a distinct value on each of its eleven lines, and those values.
    QStringList elevenValues() const
    {
        const QString folder = m_folder->path();
        // Most of these folders exist, made by init, so saving them raises no question; the design
        // program path, the extensions and the table names need not exist.
        return {folder, folder + "/maps", folder + "/files", "/opt/design/designer", folder + "/designs/", "cr3",
                folder + "/dvd/", "mp4", "Courses", "DogData"};
    }
    QByteArray elevenLines() const
    {
        QStringList lines = elevenValues();
        lines.insert(6, QStringLiteral("reserved"));
        return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLocal8Bit();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh folder for each test, with maps, files, designs and dvd made so the paths in
        // elevenValues exist.
        m_folder = std::make_unique<WindowTestFolder>();
        for (const QString& name : folderNames)
            QVERIFY(QDir(m_folder->path()).mkdir(name));
        // The version label puts its caption before this text, keeping its leading blanks.
        shared.VersionText = QStringLiteral("   1. 3. 21");
    }
    void cleanup() { m_folder.reset(); }

    void controlsAndWhatTheyAreHeardAs_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QStringList>("labels"); // "label name|caption|box name"
        QTest::addColumn<QString>("extName");
        // Each entry holds the label's object name, its text and its box's object name; object
        // names are matched exactly, so the two windows differ in names such as txtcdExt and
        // txtCdExt.
        const QStringList common = {"lblProgPath|Kestrova Program Path|txtAppPath",
                                    "lblImagePath|Path to Course File Images|txtImagePath",
                                    "lblFilePath|Path to Course Files|txtFilePath",
                                    "lblCrun|Course Design Application Path|txtCrunPath",
                                    "lblCDpath|Course Design File Path|txtCdPath",
                                    "lblVideoPath|Video Clip Path|txtVideoPath",
                                    "lblCourseTable|Default Course Table|txtCourseDB",
                                    "lblPerfmTable|Default Performance Table|txtPerfmDB"};
        // Places are given in twips and converted by twipsRect; the two windows differ only in
        // height.
        QTest::newRow("configuration") << Window::Setup << "Kestrova Configuration" << twipsRect(2235, 615, 10275, 7905)
                                       << common + QStringList{"lblExt|Ext|txtcdExt", "Label2|Ext|txtClipExt"};
        QTest::newRow("first use") << Window::FirstSetup << "Kestrova Initial Setup" << twipsRect(2235, 615, 10275, 7545)
                                   << common + QStringList{"lblExt|Ext|txtCdExt", "lblvcExt|Ext|txtClipExt"};
    }
    void controlsAndWhatTheyAreHeardAs()
    {
        QFETCH(Window, window);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(QStringList, labels);
        SettingsWindow* shown = show(window);
        QCOMPARE(shown->windowTitle(), caption);
        QCOMPARE(shown->geometry(), place);
        QCOMPARE(QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name), caption);

        // Each box is heard by the words of the label beside it.
        for (const QString& entry : labels) {
            const QStringList parts = entry.split(QLatin1Char('|'));
            auto* label = shown->findChild<QLabel*>(parts[0]);
            auto* box = shown->findChild<QLineEdit*>(parts[2]);
            QVERIFY2(label && box, qPrintable(entry));
            QCOMPARE(label->text(), parts[1]);
            QCOMPARE(label->buddy(), box);
            // The label's text must fit its width in its own font, so no caption is cut off.
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(parts[1] + QStringLiteral(" is cut off")));
            // Each box must carry its label's words as its accessible name.
            QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), parts[1]);
            // Only the labels reading "Ext" may overlap the boxes they name.
            QVERIFY(!label->geometry().intersects(box->geometry()) || parts[1] == QLatin1String("Ext"));
        }
        // Both extension labels read only "Ext", so the design-file box carries a fuller
        // description.
        QCOMPARE(QAccessible::queryAccessibleInterface(shown->txtCdExt)->text(QAccessible::Description),
                 QStringLiteral("Course design file extension"));
        for (QPushButton* button : shown->findChildren<QPushButton*>()) {
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->text());
            for (QLineEdit* box : boxesOf(shown))
                QVERIFY2(!button->geometry().intersects(box->geometry()), qPrintable(box->objectName()));
        }
        // The browse button stands level with the application path box it fills.
        QCOMPARE(shown->cmdBrowse->geometry().top(), shown->txtCrunPath->geometry().top());
        QCOMPARE(shown->lblVersion->text(), QStringLiteral("Kestrova Version   1. 3. 21"));
    }

    void loadShowsTheFileAsAnotherProgramLeftIt()
    {
        // A marker showing whether opening the window reads the file afresh rather than using what
        // start-up left.
        shared.AppPath = QStringLiteral("read at start-up");
        m_folder->writeFile(cfg, elevenLines());
        SettingsWindow* window = show(Window::Setup);
        QCOMPARE(textsOf(window), elevenValues());
        // Opening the window also puts the file's values into the shared settings.
        QCOMPARE(settingValues(), elevenValues());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void cancelLeavesTheFileAndTheValues()
    {
        m_folder->writeFile(cfg, elevenLines());
        auto* window = WindowRegistry::instance().show<SetupWindow>();
        for (QLineEdit* box : boxesOf(window))
            box->setText(QStringLiteral("changed"));
        // Cancel closes the window without writing the file or copying the changed boxes into the
        // settings.
        QTest::mouseClick(window->cmdCancelExit, Qt::LeftButton);
        QVERIFY(!isLoaded("frmSetup"));
        QCOMPARE(m_folder->readFile(cfg), elevenLines());
        QCOMPARE(settingValues(), elevenValues());
    }

    void savingEmptyBoxesWritesElevenLinesKeepingLineSeven()
    {
        m_folder->writeFile(cfg, elevenLines());
        auto* window = WindowRegistry::instance().show<SetupWindow>();
        for (QLineEdit* box : boxesOf(window))
            box->clear();
        QTest::mouseClick(window->cmdUpdateExit, Qt::LeftButton);
        QVERIFY(!isLoaded("frmSetup"));
        QCOMPARE(m_folder->readFile(cfg), QByteArray("\r\n\r\n\r\n\r\n\r\n\r\nreserved\r\n\r\n\r\n\r\n\r\n"));
        QCOMPARE(settingValues(), QStringList(10, QString()));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void oddValuesReadBackWhole_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("commas") << "Regionals, 2007, spring";
        QTest::newRow("leading blanks") << "   indented";
        QTest::newRow("non-ASCII letters") << "Ågility Übungsplätze ñ";
        QTest::newRow("4,000 characters") << QString(4000, QLatin1Char('x'));
        QTest::newRow("empty") << "";
        QTest::newRow("comma and leading blank") << " a, b";
        QTest::newRow("U+FEFF first") << QStringLiteral("\uFEFFDogData");
        QTest::newRow("beyond the 16-bit plane") << QStringLiteral("\U0001F415 Rex, \U0001F3C6");
    }
    void oddValuesReadBackWhole()
    {
        QFETCH(QString, value);
        m_folder->writeFile(cfg, elevenLines());
        auto* window = WindowRegistry::instance().show<SetupWindow>();
        // These four boxes name no folder, so whatever the value, the save asks nothing.
        for (QLineEdit* box : {window->txtCdExt, window->txtClipExt, window->txtCourseDB, window->txtPerfmDB})
            box->setText(value);
        QTest::mouseClick(window->cmdUpdateExit, Qt::LeftButton);
        QVERIFY(Prompts::shownMessages().isEmpty());

        // Clearing the shared state first means every value checked below came from the file.
        shared = SharedState{};
        ReadSettings();
        QCOMPARE(shared.CdExt, value);
        QCOMPARE(shared.ClipExt, value);
        QCOMPARE(shared.CourseDB, value);
        QCOMPARE(shared.PerfmDB, value);
        QCOMPARE(shared.VideoPath, m_folder->path() + "/dvd/"); // nothing shifted
    }

    void valueTheFileCannotHoldIsRefused_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("value");
        // A quote reads back whole unless the value must be quoted (a comma, a leading blank).
        QTest::newRow("double quote and comma") << Window::Setup << "The \"good\" maps, 2007";
        QTest::newRow("line break") << Window::Setup << "two\nlines";
        QTest::newRow("leading double quote, first use") << Window::FirstSetup << "\"good\" maps";
        // Half of a UTF-16 pair (pasted from a broken source) has no form in the file.
        QTest::newRow("half of a pair") << Window::Setup << QStringLiteral("Courses") + QChar(0xD83D);
        QTest::newRow("half of a pair, first use") << Window::FirstSetup << QChar(0xDC15) + QStringLiteral("Courses");
    }
    void valueTheFileCannotHoldIsRefused()
    {
        QFETCH(Window, window);
        QFETCH(QString, value);
        // Only the configuration window starts with a file; for first use there is none, and
        // whatever readFile gives for it must hold afterwards too.
        if (window == Window::Setup)
            m_folder->writeFile(cfg, elevenLines());
        const QByteArray before = m_folder->readFile(cfg);
        SettingsWindow* shown = show(window);
        shown->txtCourseDB->setText(value);
        QCOMPARE(shown->txtCourseDB->text(), value);
        // The configuration window saves with cmdUpdateExit, the first-use window with cmdUpdate.
        QTest::mouseClick(shown->findChild<QPushButton*>(window == Window::Setup ? "cmdUpdateExit" : "cmdUpdate"),
                          Qt::LeftButton);

        const QList<Prompts::Shown> messages = Prompts::shownMessages();
        QCOMPARE(messages.size(), 1);
        // Error titles start with "Error" and two blanks.
        QVERIFY2(messages.constFirst().title.startsWith(QStringLiteral("Error  ")), qPrintable(messages.constFirst().title));
        QVERIFY(!messages.constFirst().text.isEmpty());
        QCOMPARE(m_folder->readFile(cfg), before);
        // Nothing typed is lost: the window stays open to mend the value.
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->txtCourseDB->text(), value);
        // A refused first-use save must not lead on to the splash window.
        QVERIFY(!isLoaded("frmSplash"));
    }

    void browse_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("chosen"); // empty: the dialog is cancelled
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected"); // txtCrunPath, txtCdPath, txtVideoPath
        const QString application = QStringLiteral("cmdBrowse");
        const QString designs = QStringLiteral("cmdBrowse2");
        const QString clips = QStringLiteral("cmdBrowse3");
        // The three boxes hold these before each click; a cancelled dialog must leave them so.
        const QStringList unchanged = {"/opt/old/designer", "/srv/old designs/", "/media/old/"};
        for (Window window : {Window::Setup, Window::FirstSetup}) {
            const char* in = window == Window::Setup ? "configuration" : "first use";
            // Choosing an application fills its path and also sets the design folder to the
            // application's folder with a trailing slash; a bare name without a folder leaves the
            // design folder as it was.
            QTest::addRow("%s: application chosen", in)
                << window << application << "/opt/Design Studio/bin/designer" << "Browse"
                << QStringList{"/opt/Design Studio/bin/designer", "/opt/Design Studio/bin/", "/media/old/"};
            QTest::addRow("%s: application without a folder", in)
                << window << application << "designer" << "Browse"
                << QStringList{"designer", "/srv/old designs/", "/media/old/"};
            QTest::addRow("%s: application cancelled", in) << window << application << "" << "Browse" << unchanged;
            // A chosen design file sets only its folder, keeping the trailing slash and the comma
            // in the path; a file at the top gives "/".
            QTest::addRow("%s: design file chosen", in)
                << window << designs << "/home/h/Designs, 2007/standard.cr3" << "Browse"
                << QStringList{"/opt/old/designer", "/home/h/Designs, 2007/", "/media/old/"};
            QTest::addRow("%s: design file in the top folder", in)
                << window << designs << "/standard.cr3" << "Browse"
                << QStringList{"/opt/old/designer", "/", "/media/old/"};
            QTest::addRow("%s: design file cancelled", in) << window << designs << "" << "Browse" << unchanged;
            // A chosen clip sets the video folder to the clip's folder, trailing slash included,
            // and nothing else.
            QTest::addRow("%s: video clip chosen", in)
                << window << clips << "/media/h/TRIALS 2007/clips/run.mp4" << "Browse Video Clip Path"
                << QStringList{"/opt/old/designer", "/srv/old designs/", "/media/h/TRIALS 2007/clips/"};
            QTest::addRow("%s: video clip cancelled", in)
                << window << clips << "" << "Browse Video Clip Path" << unchanged;
        }
    }
    void browse()
    {
        QFETCH(Window, window);
        QFETCH(QString, button);
        QFETCH(QString, chosen);
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        SettingsWindow* shown = show(window);
        shown->txtCrunPath->setText(QStringLiteral("/opt/old/designer"));
        shown->txtCdPath->setText(QStringLiteral("/srv/old designs/"));
        shown->txtVideoPath->setText(QStringLiteral("/media/old/"));
        // No name is queued for a cancelled row.
        if (!chosen.isEmpty())
            Prompts::setNextFileName(chosen);
        QTest::mouseClick(shown->findChild<QPushButton*>(button), Qt::LeftButton);

        QCOMPARE(Prompts::shownFileDialogs().size(), 1);
        const Prompts::FileDialog dialog = Prompts::shownFileDialogs().constFirst();
        QCOMPARE(dialog.title, title);
        // Every browse dialog proposes *.* and sets no filter.
        QCOMPARE(dialog.proposedName, QStringLiteral("*.*"));
        QVERIFY(dialog.filter.isEmpty());
        QCOMPARE((QStringList{shown->txtCrunPath->text(), shown->txtCdPath->text(), shown->txtVideoPath->text()}),
                 expected);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void missingFoldersAreMadeWhenTheUserAgrees_data()
    {
        QTest::addColumn<Prompts::Answer>("answer");
        QTest::addColumn<bool>("made");
        QTest::newRow("yes") << Prompts::Answer::Yes << true;
        QTest::newRow("no") << Prompts::Answer::No << false;
    }
    void missingFoldersAreMadeWhenTheUserAgrees()
    {
        QFETCH(Prompts::Answer, answer);
        QFETCH(bool, made);
        m_folder->writeFile(cfg, elevenLines());
        auto* window = WindowRegistry::instance().show<SetupWindow>();
        // The maps folder, with a comma and blanks in its name, does not exist yet; the clips
        // folder is two levels deep and given with a trailing slash.
        const QString maps = m_folder->filePath(QStringLiteral("Course maps, 2007"));
        const QString clips = m_folder->filePath(QStringLiteral("clips/Trials/"));
        window->txtAppPath->setText(m_folder->path());
        window->txtImagePath->setText(maps);
        window->txtFilePath->setText(maps + QLatin1Char('/')); // the same folder: asked once
        window->txtCdPath->clear();
        window->txtVideoPath->setText(clips);
        window->txtCrunPath->setText(m_folder->filePath(QStringLiteral("no such program"))); // not a folder
        // Two answers queued for the two questions expected: one for maps, asked once for both
        // boxes, and one for clips.
        Prompts::setNextAnswer(answer);
        Prompts::setNextAnswer(answer);
        QTest::mouseClick(window->cmdUpdateExit, Qt::LeftButton);

        // The clips question shows the path without its trailing slash; the empty design folder
        // and the program path raise no question.
        QCOMPARE(shownTexts(), (QStringList{QStringLiteral("The folder %1 does not exist. Create it?").arg(maps),
                                            QStringLiteral("The folder %1 does not exist. Create it?")
                                                .arg(m_folder->filePath(QStringLiteral("clips/Trials")))}));
        QCOMPARE(QFileInfo(maps).isDir(), made);
        QCOMPARE(QFileInfo(clips).isDir(), made);
        QCOMPARE(QFileInfo::exists(maps + QStringLiteral("/blank.jpg")), made); // the picture for courses without one
        QVERIFY(!isLoaded("frmSetup"));
        QCOMPARE(shared.ImagePath, maps); // saved either way
        QVERIFY(m_folder->readFile(cfg).contains("Course maps, 2007"));
    }

    void folderThatCannotBeMadeIsSaid()
    {
        // A plain file named notes.txt makes notes.txt/maps impossible to create.
        m_folder->writeFile(QStringLiteral("notes.txt"), "a file, not a folder");
        auto* window = WindowRegistry::instance().show<SetupWindow>();
        const QString impossible = m_folder->filePath(QStringLiteral("notes.txt/maps"));
        window->txtImagePath->setText(impossible);
        QTest::mouseClick(window->cmdUpdateExit, Qt::LeftButton);
        const QStringList texts = shownTexts();
        // The second message reports the failure: the path, then the reason after the colon.
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.at(1).startsWith(QStringLiteral("The folder %1 could not be created: ").arg(impossible)),
                 qPrintable(texts.at(1)));
        // The value is saved even though its folder could not be made.
        QCOMPARE(shared.ImagePath, impossible);
    }

    void closingClosesTheHelpBrowser_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("route");
        QTest::newRow("configuration: Cancel and Exit") << Window::Setup << "cmdCancelExit";
        QTest::newRow("configuration: Save and Exit") << Window::Setup << "cmdUpdateExit";
        QTest::newRow("configuration: close box") << Window::Setup << "";
        QTest::newRow("first use: save") << Window::FirstSetup << "cmdUpdate";
        QTest::newRow("first use: close box") << Window::FirstSetup << "";
    }
    void closingClosesTheHelpBrowser()
    {
        QFETCH(Window, window);
        QFETCH(QString, route);
        // The help browser is opened first, so each route out of the settings window must close
        // it.
        WindowRegistry::instance().show<BrowserWindow>();
        SettingsWindow* shown = show(window);
        // Existing folders in both boxes keep the save routes from asking about missing folders.
        shown->txtImagePath->setText(m_folder->path());
        shown->txtFilePath->setText(m_folder->path());
        QVERIFY(isLoaded("frmBrowser"));
        // An empty route closes through the close box rather than a button.
        if (route.isEmpty())
            shown->close();
        else
            QTest::mouseClick(shown->findChild<QPushButton*>(route), Qt::LeftButton);
        QVERIFY(!isLoaded("frmBrowser"));
        QVERIFY(!isLoaded("frmSetup"));
        QVERIFY(!isLoaded("frmFirstSetup"));
        // The first-use window leads on to the splash window however it was closed.
        QCOMPARE(isLoaded("frmSplash"), window == Window::FirstSetup);
    }

    void firstUseFromNoSettingsFileToTheCoursesWindow()
    {
        // The reserved line as a first start has it: nothing read yet, so empty.
        m_folder->writeFile(cfg, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
        // Reading seven empty lines leaves the reserved text empty, as on a first start; removing
        // the file then makes Main find none.
        ReadSettings();
        QVERIFY(QFile::remove(m_folder->filePath(cfg)));
        // With no settings file, Main opens the first-use window and not the splash window.
        Main();
        QVERIFY(!isLoaded("frmSplash"));
        auto* first = WindowRegistry::instance().find<FirstSetupWindow>();
        QVERIFY(first && first->isVisible());
        const QString program = m_folder->path();
        // Defaults: the program folder, its Data subfolder for images and for course files, and
        // the rest empty.
        QCOMPARE(textsOf(first),
                 (QStringList{program, program + "/Data", program + "/Data", "", "", "", "", "", "", ""}));
        QCOMPARE(first->cmdUpdate->text(), QStringLiteral("Save and Continue"));
        QCOMPARE(first->lblVersion->text(), QStringLiteral("Kestrova Version") + shared.VersionText);

        first->txtCdExt->setText(QStringLiteral("cr3"));
        QTest::mouseClick(first->cmdUpdate, Qt::LeftButton);

        // Data is asked about once for both boxes, then the completion message follows.
        QCOMPARE(shownTexts(), (QStringList{QStringLiteral("The folder %1 does not exist. Create it?").arg(program + "/Data"),
                                            QStringLiteral("Kestrova Installation Complete")}));
        QVERIFY(QFileInfo(program + "/Data").isDir());
        QCOMPARE(m_folder->readFile(cfg), (program + "\r\n" + program + "/Data\r\n" + program
                                           + "/Data\r\n\r\n\r\ncr3\r\n\r\n\r\n\r\n\r\n\r\n")
                                              .toLocal8Bit());
        QCOMPARE(shared.ImagePath, program + "/Data");
        QVERIFY(!isLoaded("frmFirstSetup"));

        auto* splash = WindowRegistry::instance().find<SplashWindow>();
        QVERIFY(splash && splash->isVisible());
        // Leaving the splash window leaves the courses window as the only one loaded.
        QTest::mouseClick(splash->cmdExit, Qt::LeftButton);
        QCOMPARE(WindowRegistry::instance().loadedNames(), QStringList{QStringLiteral("frmCourses")});

        // The next start finds the file and goes straight to the splash window.
        WindowRegistry::instance().unloadAll();
        // With the file now in place, the second start goes straight to the splash window.
        Main();
        QVERIFY(isLoaded("frmSplash"));
        QVERIFY(!isLoaded("frmFirstSetup"));
    }

    void firstUseInAReadOnlyProgramFolderSaysWhyAndStays()
    {
        // A fresh folder holds no settings file, so Main opens the first-use window.
        Main();
        auto* first = WindowRegistry::instance().find<FirstSetupWindow>();
        QVERIFY(first);
        {
            // Held only around the click, so the folder takes writes again for the checks and the
            // cleanup.
            const ReadOnlyFolder readOnly(m_folder->path());
            QVERIFY(readOnly.isSet());
            QTest::mouseClick(first->cmdUpdate, Qt::LeftButton);
        }
        const QList<Prompts::Shown> shown = Prompts::shownMessages();
        QVERIFY(!shown.isEmpty());
        for (const Prompts::Shown& message : shown)
            QVERIFY2(message.title.startsWith(QStringLiteral("Error  ")), qPrintable(message.text));
        QVERIFY(!shownTexts().contains(QStringLiteral("Kestrova Installation Complete")));
        QVERIFY(!QFile::exists(m_folder->filePath(cfg)));
        QVERIFY(first->isVisible());
        QCOMPARE(shared.AppPath, m_folder->path()); // in force for this run all the same

        // Closing the first-use window still leads on to the splash window.
        first->close();
        QVERIFY(isLoaded("frmSplash"));
    }
};

KESTROVA_WEB_ENGINE_TEST_MAIN(TestSettingsWindows)
#include "TestSettingsWindows.moc"
