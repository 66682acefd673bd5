#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/FullResolution.h"
#include "imaging/LoadImageWindow.h"
#include "support/DatabaseFile.h"
#include "support/MadePdfs.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QClipboard>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The one message expected whenever the program setting cannot be started: empty, blank, missing,
// not runnable or a folder.
const QString cannotStart = QStringLiteral("Course Design Application Path Incorrect");

QImage drawing()
{
    // A white picture with a single black pixel at its centre, (450, 300), so it is not blank.
    // Tests copy it to the clipboard to see whether a run clears it or leaves it.
    QImage map(900, 600, QImage::Format_RGB32);
    map.fill(Qt::white);
    map.setPixelColor(450, 300, Qt::black);
    return map;
}

}

// The course design program here is a small script that writes the arguments it was started
// with, one a line, to a file of the test's folder.
class TestCourseDesign : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    // Set by openCourses and null until a test calls it.
    CoursesWindow* m_courses = nullptr;
    QString m_program;
    // The program writes its arguments to this file, so the file existing is the sign that the
    // program ran.
    QString m_received;
    // The design folder with a trailing slash, so a name can be appended directly. It is also set
    // as shared.CdPath.
    QString m_designs;

    void writeDesignProgram()
    {
        m_program = m_folder->filePath(QStringLiteral("Design Tools/design prog"));
        m_received = m_folder->filePath(QStringLiteral("received.txt"));
        const QString part = m_received + QStringLiteral(".part");
        // The script prints each argument on its own line into a .part file and only then renames
        // it to received.txt, so the waiting test sees the file only when it is complete.
        // QString::arg fills %1 with the .part path and %2 with received.txt; printf's %s is not a
        // numbered marker and is left as it is.
        m_folder->writeFile(QStringLiteral("Design Tools/design prog"),
                            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1' && mv '%1' '%2'\n")
                                .arg(part, m_received)
                                .toUtf8());
        // Without the owner's execute permission the script could not be run directly.
        QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void openCourses(const QStringList& filenames)
    {
        {
            // The database lives in its own scope, so it is destroyed before the window opens the
            // library. Each name becomes one row with an empty ImagePath, added in the given
            // order.
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            QVERIFY(insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values (?, '')")));
            for (const QString& name : filenames) {
                insert.addBindValue(name);
                QVERIFY(insert.exec());
            }
        }
        m_courses = WindowRegistry::instance().show<CoursesWindow>();
    }

    QString writeDesignFile(const QString& name) const
    {
        // Returns the full path, the form in which the program is expected to receive the design
        // file.
        m_folder->writeFile(QStringLiteral("Course Designs/") + name, "design");
        return m_designs + name;
    }

    // The arguments the design program was started with, once it has written them.
    QStringList receivedArguments() const
    {
        // Waits up to ten seconds. If the file never appears, the one-line list returned makes a
        // failed comparison name the cause instead of showing an empty list.
        if (!QTest::qWaitFor([this] { return QFile::exists(m_received); }, 10000))
            return {QStringLiteral("(the design program did not run)")};
        // Because every argument ends with a newline, "a\nb\n" splits into a, b and an empty last
        // entry.
        QStringList lines = QString::fromUtf8(m_folder->readFile(QStringLiteral("received.txt")))
                                .split(QLatin1Char('\n'));
        lines.removeLast(); // after the last line's end
        return lines;
    }

    // Time enough for a started program to have written its file.
    bool programStayedIdle() const
    {
        // Used only where the program must not have been started; the event loop runs meanwhile.
        QTest::qWait(500);
        return !QFile::exists(m_received);
    }

    void clickCleanRun(const QString& chosenDesignFile)
    {
        // With an empty name nothing is queued, so the window's file dialog gets no answer and is
        // cancelled.
        if (!chosenDesignFile.isEmpty())
            Prompts::setNextFileName(chosenDesignFile);
        // CleanRun is a toolbar action, so the click goes to the widget the toolbar made for it.
        QAction* key = m_courses->Toolbar1->button(QStringLiteral("CleanRun"));
        QTest::mouseClick(m_courses->Toolbar1->widgetForAction(key), Qt::LeftButton);
    }

    // CrunPath settings that start nothing.
    void addUnstartablePrograms()
    {
        QTest::addColumn<QString>("crunPath");
        QTest::newRow("empty") << QString();
        QTest::newRow("only spaces") << QStringLiteral("   ");
        QTest::newRow("no such program") << QStringLiteral("/nowhere/design.exe");
        // unstartableProgram replaces %1 with the test folder. The quotes keep the space in Design
        // Tools inside one path.
        QTest::newRow("a file that may not be run") << QStringLiteral("\"%1/Design Tools/notes.txt\"");
        QTest::newRow("a folder") << QStringLiteral("\"%1/Design Tools\"");
    }

    QString unstartableProgram(QString crunPath) const
    {
        // notes.txt is written for every row so that the not-runnable row names a real file.
        // Unlike the design program, it is given no execute permission here.
        m_folder->writeFile(QStringLiteral("Design Tools/notes.txt"), "#!/bin/sh\necho not allowed\n");
        // Rows without %1 are used as given, so the empty and blank settings stay as they are.
        return crunPath.contains(QLatin1String("%1")) ? crunPath.arg(m_folder->path()) : crunPath;
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        m_designs = m_folder->filePath(QStringLiteral("Course Designs")) + QLatin1Char('/');
        shared.CdPath = m_designs;
        shared.CdExt = QStringLiteral(".crs");
        writeDesignProgram();
        // Quoted because the program's path holds a space.
        shared.CrunPath = QLatin1Char('"') + m_program + QLatin1Char('"');
        // Tests that check whether the clipboard was cleared or kept need it empty at the start.
        QGuiApplication::clipboard()->clear();
    }
    // Releases the folder, so the next init starts from a new one.
    void cleanup() { m_folder.reset(); }

    void editOpensTheCoursesDesignFile_data()
    {
        QTest::addColumn<QString>("crunArguments");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QStringList>("programArguments");
        QTest::newRow("spaces, quotes and letters beyond ASCII")
            << "" << QStringLiteral("O'Brien \"Open\" Ærø – Jumpers ½.crs") << QStringList();
        // The setting's own words are split like a command line, with the quoted pair becoming one
        // argument. They come before the design file's path.
        QTest::newRow("a setting with arguments of its own")
            << " --flag \"two words\"" << QStringLiteral("Standard 12.crs") << QStringList{"--flag", "two words"};
        // sh is found on the search path and runs the quoted script given after it, so the script
        // itself receives only the design path.
        QTest::newRow("a program found on the search path, as wine is")
            << "sh " << QStringLiteral("Gamblers.crs") << QStringList();
    }
    void editOpensTheCoursesDesignFile()
    {
        QFETCH(QString, crunArguments);
        QFETCH(QString, filename);
        QFETCH(QStringList, programArguments);
        // The sh row goes in front of the quoted script, giving sh "…/design prog"; the other rows
        // add their words after it.
        if (crunArguments.startsWith(QLatin1String("sh ")))
            shared.CrunPath = crunArguments + shared.CrunPath; // the script run by sh
        else
            shared.CrunPath += crunArguments;
        writeDesignFile(filename);
        openCourses({filename});
        QVERIFY(m_courses->cmdCrun->isVisible());

        QTest::mouseClick(m_courses->cmdCrun, Qt::LeftButton);
        // The design path is appended to the expected words. For Standard 12.crs the program must
        // get --flag, two words, then <design folder>/Standard 12.crs.
        QCOMPARE(receivedArguments(), programArguments << m_designs + filename);
        QVERIFY(messageTexts().isEmpty());
    }

    void editWithoutAProgramSaysSo_data() { addUnstartablePrograms(); }
    void editWithoutAProgramSaysSo()
    {
        QFETCH(QString, crunPath);
        shared.CrunPath = unstartableProgram(crunPath);
        openCourses({QStringLiteral("a.crs"), QStringLiteral("b.crs")});
        // Moving to the second course shows that a failed start leaves the current record, not the
        // first one, in place.
        QTest::mouseClick(m_courses->cmdNext, Qt::LeftButton);

        QTest::mouseClick(m_courses->cmdCrun, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{cannotStart});
        // The Courses window is left as it was.
        QCOMPARE(m_courses->fieldText(5), QStringLiteral("b.crs"));
        QVERIFY(m_courses->cmdCrun->isVisible());
        QVERIFY(!m_courses->cmdAccept->isVisible());
    }

    void cleanRunStartsTheProgramOnTheChosenDesign()
    {
        openCourses({QStringLiteral("a.jpg")});
        const QString design = writeDesignFile(QStringLiteral("Ærø's \"Grand\" Prix.crs"));
        QGuiApplication::clipboard()->setImage(drawing());
        // The picture box shows something before the run, so finding it empty afterwards is a
        // change the run made.
        QVERIFY(!m_courses->imgCourse->pixmap().isNull());

        clickCleanRun(design);
        QCOMPARE(receivedArguments(), QStringList{design});
        QCOMPARE(shared.ImageSource, ImageSourceCode::CourseDesign);
        // The expected values replace the chosen name's last three characters with jpg: …Prix.crs
        // gives …Prix.jpg. The pending file name keeps .crs, and the pending path is the full
        // design path.
        QCOMPARE(shared.PendingImagePath, QStringLiteral("Ærø's \"Grand\" Prix.jpg"));
        QCOMPARE(shared.PendingFilename, QStringLiteral("Ærø's \"Grand\" Prix.crs"));
        QCOMPARE(shared.PendingFilePath, design);
        // Nothing older can pass for the drawing.
        QVERIFY(m_courses->imgCourse->pixmap().isNull());
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        QVERIFY(m_courses->cmdAccept->isVisible() && m_courses->cmdAccept->isEnabled());
        QVERIFY(messageTexts().isEmpty());
    }

    void cleanRunWithoutAProgramSaysSoAndCancels_data() { addUnstartablePrograms(); }
    void cleanRunWithoutAProgramSaysSoAndCancels()
    {
        QFETCH(QString, crunPath);
        shared.CrunPath = unstartableProgram(crunPath);
        openCourses({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        // Add starts a new record, so the failure can be seen to cancel it: AddFlag drops and the
        // library keeps its two rows.
        QTest::mouseClick(m_courses->cmdAdd, Qt::LeftButton);
        QGuiApplication::clipboard()->setImage(drawing());

        clickCleanRun(writeDesignFile(QStringLiteral("a.crs")));
        QCOMPARE(messageTexts(), QStringList{cannotStart});
        QVERIFY(!m_courses->AddFlag); // Cancel ran
        QCOMPARE(m_courses->adoPrimaryRS.recordCount(), 2);
        QVERIFY(!m_courses->cmdAccept->isVisible());
        // The picture and the clipboard were cleared before the start failed.
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        // The pending name was already taken from the chosen design, so it is stored before the
        // start is tried.
        QCOMPARE(shared.PendingFilename, QStringLiteral("a.crs"));
    }

    void cleanRunWithAShortDesignFileNameStartsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("two letters") << "ab";
        QTest::newRow("one letter") << "x";
    }
    void cleanRunWithAShortDesignFileNameStartsNothing()
    {
        QFETCH(QString, name);
        openCourses({QStringLiteral("a.jpg")});
        QTest::mouseClick(m_courses->cmdAdd, Qt::LeftButton);
        QGuiApplication::clipboard()->setImage(drawing());
        // A pending name that must survive shows that this failure comes before any pending field
        // is set.
        shared.PendingFilename = QStringLiteral("before.jpg");

        clickCleanRun(writeDesignFile(name));
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("Unexpected Error 5")});
        QVERIFY(!m_courses->AddFlag);
        QVERIFY(!m_courses->cmdAccept->isVisible());
        // Unlike a failed start, this failure leaves the clipboard's drawing in place.
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());
        QCOMPARE(shared.PendingFilename, QStringLiteral("before.jpg"));
        QVERIFY(programStayedIdle());
    }

    void aThreeLetterNameProposesOnlyTheExtension()
    {
        openCourses({QStringLiteral("a.jpg")});
        const QString design = writeDesignFile(QStringLiteral("abc"));
        clickCleanRun(design);
        QCOMPARE(receivedArguments(), QStringList{design});
        // abc has nothing before its last three characters, so the proposed picture name is just
        // jpg. Three letters is the shortest name these tests see accepted.
        QCOMPARE(shared.PendingImagePath, QStringLiteral("jpg"));
        QVERIFY(messageTexts().isEmpty());
    }

    void cancelledDialogOnlyCancels()
    {
        openCourses({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        // Next then Add, so field 5 can show that Cancel went back to the second course.
        QTest::mouseClick(m_courses->cmdNext, Qt::LeftButton);
        QTest::mouseClick(m_courses->cmdAdd, Qt::LeftButton);
        QGuiApplication::clipboard()->setImage(drawing());

        clickCleanRun(QString()); // no answer queued: the dialog is cancelled
        // Exactly one dialog was shown, and no answer went back to it.
        QCOMPARE(Prompts::shownFileDialogs().size(), 1);
        QVERIFY(messageTexts().isEmpty());
        QVERIFY(!m_courses->AddFlag);
        QCOMPARE(m_courses->fieldText(5), QStringLiteral("b.jpg"));
        QVERIFY(!m_courses->cmdAccept->isVisible());
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());
        QVERIFY(programStayedIdle());
    }

    // From the toolbar to a stored course that opens its design again.
    void aDrawingFromTheDesignProgramBecomesACourse()
    {
        openCourses({QStringLiteral("a.jpg")});
        const QString name = QStringLiteral("Ærø's \"Grand\" Prix – Jumpers.crs");
        const QString design = writeDesignFile(name);
        clickCleanRun(design);
        QCOMPARE(receivedArguments(), QStringList{design});
        // Removing the file makes the final receivedArguments wait for a new run instead of
        // reading this one.
        QFile::remove(m_received);

        // The user draws the course there and copies it.
        QGuiApplication::clipboard()->setImage(drawing());
        QTest::mouseClick(m_courses->cmdAccept, Qt::LeftButton);
        auto* load = WindowRegistry::instance().find<LoadImageWindow>();
        QVERIFY(load && load->isVisible());
        // The Load Image window opened with the clipboard's drawing as its working image.
        QVERIFY(!load->WorkImage.isNull());

        const QString picture = m_folder->filePath(QStringLiteral("Grand Prix.jpg"));
        Prompts::setNextFileName(picture, 1);
        QTest::mouseClick(load->btnSaveStore, Qt::LeftButton);
        QVERIFY(messageTexts().isEmpty());
        // The first row is the course from openCourses. The new row keeps the design file as
        // FilePath and the saved picture as ImagePath.
        QCOMPARE(rowsInFile(QStringLiteral("select Filename, FilePath, ImagePath from Courses order by rowid")),
                 (QList<QStringList>{{"a.jpg", "", ""}, {name, design, picture}}));
        QVERIFY(QFileInfo(picture).size() > 0);
        QVERIFY(!m_courses->cmdAccept->isVisible());

        // The stored course offers its design file to the design program again.
        QCOMPARE(m_courses->fieldText(5), name);
        QVERIFY(m_courses->cmdCrun->isVisible());
        QTest::mouseClick(m_courses->cmdCrun, Qt::LeftButton);
        QCOMPARE(receivedArguments(), QStringList{design});
    }

    // A design program that writes its drawing to a file copies the file rather than a picture:
    // Accept Paste opens that file as Load would, and the course still keeps its design file.
    void aFileCopiedByTheDesignProgramBecomesACourse_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QSize>("fullResolution"); // none: no copy larger than the stored picture
        QTest::newRow("a PDF page") << QStringLiteral("Jumpers.pdf") << QSize(5100, 6600);
        QTest::newRow("a picture") << QStringLiteral("Jumpers.png") << QSize(2400, 1600);
    }

    void aFileCopiedByTheDesignProgramBecomesACourse()
    {
        QFETCH(QString, output);
        QFETCH(QSize, fullResolution);
        shared.ScaleDivisor = 20; // as start-up sets it
        openCourses({QStringLiteral("a.jpg")});
        const QString name = QStringLiteral("Jumpers.crs");
        const QString design = writeDesignFile(name);
        clickCleanRun(design);
        QCOMPARE(receivedArguments(), QStringList{design});

        // The program's output goes under Design Output, outside the design folder, and only its
        // URL is copied.
        const QString written = m_folder->filePath(QStringLiteral("Design Output/") + output);
        QVERIFY(QDir().mkpath(QFileInfo(written).absolutePath()));
        if (output.endsWith(QLatin1String(".pdf"))) {
            // A one-page Letter PDF for the PDF row; otherwise a white 2400 by 1600 picture, whose
            // size the full-resolution copy is expected to keep.
            QVERIFY(MadePdfs::writeCourseMaps(written, {QPageSize(QPageSize::Letter)}));
        } else {
            QImage picture(2400, 1600, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QVERIFY(picture.save(written));
        }
        // QClipboard::setMimeData takes ownership of the object, so it is not deleted here.
        auto* copied = new QMimeData;
        copied->setUrls({QUrl::fromLocalFile(written)});
        QGuiApplication::clipboard()->setMimeData(copied);
        QTest::mouseClick(m_courses->cmdAccept, Qt::LeftButton);
        auto* load = WindowRegistry::instance().find<LoadImageWindow>();
        // On failure, the shown messages are printed with the check, telling why no Load Image
        // window opened.
        QVERIFY2(load && load->isVisible(), qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QVERIFY(!load->WorkImage.isNull());

        const QString picture = m_folder->filePath(QStringLiteral("Jumpers.jpg"));
        Prompts::setNextFileName(picture, 1);
        QTest::mouseClick(load->btnSaveStore, Qt::LeftButton);
        QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(rowsInFile(QStringLiteral("select Filename, FilePath, ImagePath from Courses order by rowid")),
                 (QList<QStringList>{{"a.jpg", "", ""}, {name, design, picture}}));
        // The full-resolution copy is read at the path FullResolution gives for the stored
        // picture. A missing copy reads as an invalid size.
        QCOMPARE(QImageReader(FullResolution::pathFor(picture)).size(), fullResolution);
        QVERIFY(!m_courses->cmdAccept->isVisible());
    }
};

QTEST_MAIN(TestCourseDesign)
#include "TestCourseDesign.moc"
