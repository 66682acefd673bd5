/*
 * Runs the Courses window against a real shell script that stands in for the course design program
 * and records the arguments it is started with. The Edit button must pass the course's design path
 * as a single argument, after any words of the setting's own. The CleanRun toolbar key must ask
 * for a design file, start the program on it, set the shared pending fields and clear the picture
 * and clipboard. Each failure must show the expected message, or none, and run the window's
 * Cancel. A last test follows the drawing through Accept Paste and the Load Image window's save
 * into a new library row.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/LoadImageWindow.h"
#include "support/DatabaseFile.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QClipboard>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The message expected for an empty, missing, non-runnable or folder program setting.
const QString pathIncorrect = QStringLiteral("Course Design Application Path Incorrect");

QImage drawnCourse()
{
    // A white picture with six red vertical lines at x 100 to 600, each running from y 100 to 499,
    // standing in for a drawing copied from the program.
    QImage course(800, 600, QImage::Format_RGB32);
    course.fill(Qt::white);
    for (int x = 100; x < 700; x += 100)
        for (int y = 100; y < 500; ++y)
            course.setPixel(x, y, qRgb(200, 0, 0));
    return course;
}

}

// Each test slot runs on a new folder from init, with the shared settings aimed at it.
class TestCourseDesignProgram : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // A real program standing in for the course design program: it writes the arguments it was
    // started with to a file, each ended by a NUL, in one step.
    QString program() const { return m_folder->filePath(QStringLiteral("design program/record arguments.sh")); }
    // Ends in a slash, so names can be appended directly; init also sets it as shared.CdPath.
    QString designFolder() const { return m_folder->filePath(QStringLiteral("Course Designs")) + QLatin1Char('/'); }
    // The file appears only when the script has finished, because the script writes a .part file
    // and renames it.
    QString argumentsFile() const { return m_folder->filePath(QStringLiteral("arguments")); }

    void writeProgram()
    {
        // QString::arg fills %1 with the arguments file and leaves printf's %s alone. NUL cannot
        // occur inside a command-line argument, so splitting on it never breaks an argument apart.
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1.part' && mv '%1.part' '%1'\n")
                                   .arg(argumentsFile());
        m_folder->writeFile(QStringLiteral("design program/record arguments.sh"), script.toUtf8());
        // Without the owner's execute permission the script could not be started directly.
        QVERIFY(QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // What the program was started with; nothing when it was not started within the time.
    QStringList argumentsReceived(int waitMs = 10000) const
    {
        QFile file(argumentsFile());
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms until the file appears or waitMs runs out. Tests that expect no run
        // pass a short wait.
        while (!file.exists() && clock.elapsed() < waitMs)
            QTest::qWait(20);
        // A file that never appeared cannot be opened, which gives the empty list the failure
        // tests expect.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // For example, "a\0b\0" splits into a, b and an empty last entry.
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

    // The Courses window on a library of two courses, the one named first.
    CoursesWindow* openCourses(const QString& filename)
    {
        {
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            // One statement adds both rows: the bound name with a blank.jpg path under the test
            // folder, then a fixed second course. The library therefore holds two rows, the count
            // loadCourseFailures checks.
            insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values (?, ?), ('zz last.jpg', '')"));
            insert.addBindValue(filename);
            insert.addBindValue(m_folder->filePath(QStringLiteral("blank.jpg")));
            // qFatal stops the whole run, because no test here can proceed without its library.
            if (!insert.exec())
                qFatal("cannot make the library");
        }
        return WindowRegistry::instance().show<CoursesWindow>();
    }

    static void clickToolbar(CoursesWindow* courses, const QString& key)
    {
        // Toolbar keys are actions, so the click goes to the widget the toolbar made for the
        // action.
        QAction* action = courses->Toolbar1->button(key);
        QTest::mouseClick(courses->Toolbar1->widgetForAction(action), Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        writeProgram();
        QVERIFY(QDir().mkpath(designFolder()));
        // Left unquoted even though the path holds a space; the first Edit row uses it the same
        // way and expects the program to start.
        shared.CrunPath = program();
        shared.CdPath = designFolder();
        shared.CdExt = QStringLiteral(".crn");
        shared.ScaleDivisor = 20;
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        m_folder.reset();
        // Cleared again so that a drawing left by one test does not reach the next.
        QGuiApplication::clipboard()->clear();
    }

    // The red "Edit": the program gets the design file's path as one argument, whatever it holds,
    // after the arguments of its own that the setting gives.
    void editStartsTheProgramOnTheDesignFile_data()
    {
        QTest::addColumn<QString>("crunPath"); // {program} stands for the recording program
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QStringList>("before"); // arguments before the design file's path
        QTest::newRow("a program whose path has spaces") << "{program}" << "Jumpers 2024.crn" << QStringList();
        QTest::newRow("quoted, with an argument of its own") << "\"{program}\" --open" << "a.crn" << QStringList{"--open"};
        // /bin/sh runs the quoted script, so the script's own arguments begin with the design
        // path.
        QTest::newRow("run by another program") << "/bin/sh \"{program}\"" << "Weave poles.crn" << QStringList();
        QTest::newRow("quotes and letters beyond ASCII")
            << "{program}" << "O'Brien \"Ring 2\" Agilité; rm -rf ~.crn" << QStringList();
    }
    void editStartsTheProgramOnTheDesignFile()
    {
        QFETCH(QString, crunPath);
        QFETCH(QString, filename);
        QFETCH(QStringList, before);
        // The replace works on a copy, so the fetched crunPath is left as it is.
        shared.CrunPath = QString(crunPath).replace(QStringLiteral("{program}"), program());
        CoursesWindow* courses = openCourses(filename);
        QVERIFY(courses->cmdCrun->isVisible()); // the course's file is a design file
        QCOMPARE(courses->cmdCrun->text(), QStringLiteral("Edit"));
        QCOMPARE(courses->cmdCrun->toolTip(), QStringLiteral("Run Course Design Application"));

        QTest::mouseClick(courses->cmdCrun, Qt::LeftButton);
        // The expected list is the row's own words, then the design folder joined with the file
        // name. For the second row that is --open, then <design folder>/a.crn.
        QCOMPARE(argumentsReceived(), before + QStringList{designFolder() + filename});
        QVERIFY(messageTexts().isEmpty());
        // Edit leaves no record being added or edited.
        QVERIFY(!courses->AddFlag && !courses->EditFlag);
        QCOMPARE(courses->fieldText(5), filename);
    }

    void editWithoutAProgram_data()
    {
        QTest::addColumn<QString>("crunPath");
        QTest::newRow("no program set") << "";
        QTest::newRow("no such program") << "/no/such/folder/design program";
        QTest::newRow("a file that is not a program") << "{notExecutable}";
        QTest::newRow("a folder") << "{folder}";
    }
    void editWithoutAProgram()
    {
        QFETCH(QString, crunPath);
        // Written for the not-a-program row, and given no execute permission here.
        m_folder->writeFile(QStringLiteral("notes.txt"), "not a program");
        shared.CrunPath = QString(crunPath)
                              .replace(QStringLiteral("{notExecutable}"), m_folder->filePath(QStringLiteral("notes.txt")))
                              .replace(QStringLiteral("{folder}"), designFolder());
        CoursesWindow* courses = openCourses(QStringLiteral("a.crn"));
        QTest::mouseClick(courses->cmdCrun, Qt::LeftButton);

        QCOMPARE(messageTexts(), QStringList{pathIncorrect});
        QVERIFY(!courses->AddFlag);
        QCOMPARE(courses->fieldText(5), QStringLiteral("a.crn"));
    }

    // "Load Course": a design file chosen, opened in the program, the picture and clipboard
    // cleared, and "Accept Paste" offered for the drawing.
    void loadCourseOpensADesignFile()
    {
        CoursesWindow* courses = openCourses(QStringLiteral("a.crn"));
        // The first course shows a picture before the run, so its absence afterwards is the run's
        // doing.
        QVERIFY(!courses->imgCourse->pixmap().isNull());
        QGuiApplication::clipboard()->setImage(drawnCourse());
        const QString design = designFolder() + QStringLiteral("Standard Novice.crn");
        Prompts::setNextFileName(design);
        clickToolbar(courses, QStringLiteral("CleanRun"));

        const Prompts::FileDialog dialog = Prompts::shownFileDialogs().value(0);
        QCOMPARE(dialog.title, QStringLiteral("Open Design File"));
        // The proposed name is the design folder followed by the extension alone, and the filter
        // is * plus the extension; both match CdPath and CdExt as set in init.
        QCOMPARE(dialog.proposedName, designFolder() + QStringLiteral(".crn"));
        QCOMPARE(dialog.filter, QStringLiteral("*.crn"));
        QCOMPARE(argumentsReceived(), QStringList{design});
        QVERIFY(messageTexts().isEmpty());
        QCOMPARE(shared.ImageSource, ImageSourceCode::CourseDesign);
        // The picture name swaps the .crn ending for .jpg, while the pending file name keeps .crn.
        QCOMPARE(shared.PendingImagePath, QStringLiteral("Standard Novice.jpg"));
        QCOMPARE(shared.PendingFilename, QStringLiteral("Standard Novice.crn"));
        QCOMPARE(shared.PendingFilePath, design);
        QVERIFY(courses->imgCourse->pixmap().isNull());
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        QVERIFY(courses->cmdAccept->isVisible() && courses->cmdAccept->isEnabled());
    }

    // Each way "Load Course" can fail, and what is left: a message or none, the Courses window's
    // Cancel, and only what happened before the failure.
    void loadCourseFailures_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: the dialog is cancelled
        QTest::addColumn<QString>("crunPath");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("cleared"); // picture and clipboard
        // The rows differ in where the run stops. A cancelled dialog and a short name stop before
        // the clipboard is touched; a failed start comes after the picture and clipboard were
        // cleared.
        QTest::newRow("dialog cancelled") << "" << "{program}" << QStringList() << false;
        QTest::newRow("a name shorter than three letters") << "ab" << "{program}" << QStringList{"Unexpected Error 5"}
                                                           << false;
        QTest::newRow("the program cannot start") << "Gamblers.crn" << "/no/such/design" << QStringList{pathIncorrect}
                                                  << true;
        QTest::newRow("no program set") << "Gamblers.crn" << "" << QStringList{pathIncorrect} << true;
    }
    void loadCourseFailures()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, crunPath);
        QFETCH(QStringList, messages);
        QFETCH(bool, cleared);
        shared.CrunPath = QString(crunPath).replace(QStringLiteral("{program}"), program());
        CoursesWindow* courses = openCourses(QStringLiteral("a.crn"));
        // Add first, so each failure can be seen to cancel the new record.
        QTest::mouseClick(courses->cmdAdd, Qt::LeftButton);
        QVERIFY(courses->AddFlag);
        QGuiApplication::clipboard()->setImage(drawnCourse());
        if (!chosen.isEmpty())
            Prompts::setNextFileName(designFolder() + chosen);
        clickToolbar(courses, QStringLiteral("CleanRun"));

        QCOMPARE(messageTexts(), messages);
        QVERIFY(!courses->AddFlag); // the Courses window's Cancel ran
        // Still only the two rows openCourses made, so nothing was added.
        QCOMPARE(rowsInFile(QStringLiteral("select count(*) from Courses")), (QList<QStringList>{{"2"}}));
        QCOMPARE(QGuiApplication::clipboard()->image().isNull(), cleared);
        QVERIFY(!courses->cmdAccept->isVisible());
        // A short wait is enough to show the program was not started.
        QVERIFY(argumentsReceived(300).isEmpty());
    }

    // The whole road: "Load Course", the drawing copied in the program, "Accept Paste", "Save":
    // a course whose file is the design file and whose picture is the drawing.
    void designedCourseIsStored()
    {
        CoursesWindow* courses = openCourses(QStringLiteral("a.crn"));
        const QString design = designFolder() + QStringLiteral("Standard Novice.crn");
        Prompts::setNextFileName(design);
        clickToolbar(courses, QStringLiteral("CleanRun"));
        QCOMPARE(argumentsReceived(), QStringList{design});

        QGuiApplication::clipboard()->setImage(drawnCourse()); // copied in the design program
        QTest::mouseClick(courses->cmdAccept, Qt::LeftButton);
        auto* load = WindowRegistry::instance().find<LoadImageWindow>();
        QVERIFY(load && load->isVisible());
        const QString picture = m_folder->filePath(QStringLiteral("Standard Novice.png"));
        Prompts::setNextFileName(picture, 4);
        QTest::mouseClick(load->btnSaveStore, Qt::LeftButton);

        // The second file dialog, opened by the save, proposes the design's name in the test
        // folder's own path, not in the design folder.
        QCOMPARE(Prompts::shownFileDialogs().value(1).proposedName,
                 m_folder->path() + QStringLiteral("/Standard Novice.crn"));
        QVERIFY(messageTexts().isEmpty());
        // rowid > 2 leaves out the two rows openCourses made, selecting only the new course.
        QCOMPARE(rowsInFile(QStringLiteral("select Filename, FilePath, ImagePath from Courses where rowid > 2")),
                 (QList<QStringList>{{"Standard Novice.crn", design, picture}}));
        QImageReader saved(picture);
        // The picture is stored as PNG, matching the .png name queued for the save dialog.
        QCOMPARE(saved.format(), QByteArray("png"));
        QCOMPARE(saved.size(), QSize(702, 526)); // the drawing, fitted in the Load Image window
        QVERIFY(!courses->cmdAccept->isVisible());
    }
};

QTEST_MAIN(TestCourseDesignProgram)
#include "TestCourseDesignProgram.moc"
