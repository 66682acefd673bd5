/*
 * Tests the window that finds course files (pictures, designs and clips) whose stored paths no
 * longer lead to a file, partly by driving the window as a person would and partly by calling
 * MovedFileSearch::search directly. The helpers below write courses straight into the Courses
 * table, read single columns back, place small files on disk, and click the window's keys, rows
 * and candidate list. The usual order in a test is: add courses, open the window through the
 * Utilities window, add folders, search and wait for searchEnded, check the table, press Apply,
 * then check the stored columns and messageTexts(). init and cleanup give each test function its
 * own WindowTestFolder.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "help/UtilitiesWindow.h"
#include "relink/FindMovedFilesWindow.h"
#include "relink/MovedFileSearch.h"
#include "relink/MovedFilesModel.h"
#include "support/FileSystemLimits.h"
#include "support/FolderVolumes.h"
#include "support/OtherProgram.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Adds one Courses row through its own CourseDatabase connection and returns its CourseId.
// Arguments left out stay null QStrings, which are bound as a null QVariant, so those columns hold
// SQL NULL rather than empty text. A failed prepare or insert ends the whole test program through
// qFatal, not just the current test.
qint64 addCourse(const QString& filename, const QString& imagePath, const QString& filePath = QString(),
                 const QString& videoPath = QString(), const QString& videoVolume = QString())
{
    CourseDatabase library;
    library.open();
    QSqlQuery insert(library.database());
    if (!insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath, FilePath, VideoPath, VideoVolume) "
                                       "values (?, ?, ?, ?, ?)")))
        qFatal("cannot prepare the insert");
    // Values are bound by position, so this list must keep the same order as the column list in
    // the insert.
    for (const QString& value : {filename, imagePath, filePath, videoPath, videoVolume})
        insert.addBindValue(value.isNull() ? QVariant() : QVariant(value));
    if (!insert.exec())
        qFatal("cannot add a course");
    // The returned key is what stored() takes later to read the same row back.
    return insert.lastInsertId().toLongLong();
}

// Reads one column of one course as text; a NULL column reads as an empty string through toString.
QString stored(qint64 courseId, const QString& column)
{
    CourseDatabase library;
    library.open();
    QSqlQuery query(library.database());
    // When no row matches, a marker such as "<no course 7>" is returned, so a QCOMPARE against an
    // expected path fails with a readable value instead of matching an empty path.
    if (!query.exec(QStringLiteral("select %1 from Courses where CourseId = %2").arg(column).arg(courseId)) || !query.next())
        return QStringLiteral("<no course %1>").arg(courseId);
    return query.value(0).toString();
}

// Creates the missing parent folders and writes a seven-byte file. The path comes back unchanged
// so a call can also serve as the expected new path.
QString placeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The 7 is the length of "picture"; a short write is treated like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write("picture") != 7)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Opened as a person opens it: the Utilities pop-up's key.
FindMovedFilesWindow* openThroughUtilities()
{
    // show makes the Utilities window; the click on its key is what opens the Find Moved Files
    // window.
    auto* utilities = WindowRegistry::instance().show<UtilitiesWindow>();
    QTest::mouseClick(utilities->cmdFindMoved, Qt::LeftButton);
    // Null when the click did not open the window; storedPathsAreFoundByName checks this with
    // QVERIFY.
    return WindowRegistry::instance().find<FindMovedFilesWindow>();
}

// Adds a folder through the folder dialog.
void lookIn(FindMovedFilesWindow* window, const QString& folder)
{
    // The answer must be set before the click, since the click is what opens the folder dialog.
    // The window can still refuse the folder, as noFolderOrNoSuchFolder shows.
    Prompts::setNextFileName(folder);
    QTest::mouseClick(window->cmdAddFolder, Qt::LeftButton);
}

bool searchAndWait(FindMovedFilesWindow* window)
{
    // The spy is made before the click, so a searchEnded sent while the click is still being
    // handled is counted too.
    QSignalSpy ended(window, &FindMovedFilesWindow::searchEnded);
    QTest::mouseClick(window->cmdSearch, Qt::LeftButton);
    // If the signal already came, the count short-circuits the wait; otherwise the event loop runs
    // for up to 60 seconds, and a timeout gives false.
    return ended.count() > 0 || ended.wait(60000);
}

QString cell(const FindMovedFilesWindow* window, int row, int column)
{
    // The display text of one cell of the window's model, for comparing with expected strings.
    return window->moved()->index(row, column).data().toString();
}

void clickRow(FindMovedFilesWindow* window, int row)
{
    QTableView* table = window->grdMoved;
    // The Course column is clicked, as a person picks a row.
    const QModelIndex index = table->model()->index(row, MovedFilesModel::CourseColumn);
    // Scrolling first makes visualRect give a rectangle inside the viewport, so the click lands on
    // the row.
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

void clickCandidate(FindMovedFilesWindow* window, const QString& text)
{
    // Exact matching, and the count must be one, so a path listed twice or not at all stops the
    // click.
    const QList<QListWidgetItem*> found = window->lstCandidates->findItems(text, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(text));
    QTest::mouseClick(window->lstCandidates->viewport(), Qt::LeftButton, {},
                      window->lstCandidates->visualItemRect(found.first()).center());
}

// The row of a course's file in the table; -1 when it is not listed.
int rowOf(const FindMovedFilesWindow* window, const QString& course, StoredFile what)
{
    // A linear scan, so tests do not rely on the order of rows; the first row matching both the
    // course and the kind of file is returned.
    for (int row = 0; row < window->moved()->rowCount(); ++row) {
        if (window->moved()->file(row).course == course && window->moved()->file(row).what == what)
            return row;
    }
    return -1;
}

}

// Each private slot is one test; QtTest runs init before and cleanup after each of them.
class TestFindMovedFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // A path inside the current test's folder, which init replaces for every test.
    QString inFolder(const QString& name) const { return m_folder->filePath(name); }

private Q_SLOTS:
    void init()
    {
        // A new folder for every test, so files placed by one test are not seen by the next.
        m_folder = std::make_unique<WindowTestFolder>();
        shared.ImagePath = QString(); // no folder to look in until a test names one
        CourseDatabase made;
        made.open();
    }
    // Drops the test's folder so the next init starts with a new one.
    void cleanup() { m_folder.reset(); }

    // A path stored on Windows, or under a home the library has left, is matched by its file name,
    // without regard to case; the new path is what Apply writes.
    void storedPathsAreFoundByName_data()
    {
        QTest::addColumn<QString>("storedPath");
        QTest::addColumn<QString>("fileNow"); // inside the folder looked in; empty: none of that name
        // Repeats a folder name until the Windows path is at least 240 characters long.
        QString longFolders = QStringLiteral("C:\\Program Files\\Kestrova");
        while (longFolders.size() < 240)
            longFolders += QStringLiteral("\\trial folder");
        // left(240) may cut a folder name short; the 14 characters of "\jumpers 3.bmp" bring the
        // total to 254, which the QCOMPARE below checks.
        const QString longPath = longFolders.left(240) + QStringLiteral("\\jumpers 3.bmp");
        QCOMPARE(longPath.size(), 254);

        // Only the file name has to match: course12.jpg is found under images even though the
        // stored folders do not exist here.
        QTest::newRow("Windows path") << "C:\\Program Files\\Kestrova\\images\\course12.jpg" << "images/course12.jpg";
        // Stored in capitals and lying on disk in mixed case, the name still matches.
        QTest::newRow("another case") << "C:\\PROGRAM FILES\\KESTROVA\\IMAGES\\COURSE12.JPG" << "pictures/Course12.jpg";
        // The stored value ends in one space after its 254 characters, yet the file on disk
        // without that space is expected to be found.
        QTest::newRow("254 characters") << longPath + QStringLiteral(" ") << "deep/down/jumpers 3.bmp";
        // Forward slashes also split off the file name.
        QTest::newRow("forward slashes") << "D:/Courses/design 4.cdp" << "design 4.cdp";
        // A drive letter with no separator: the name starts right after the colon, and the disk
        // copy has a capital extension.
        QTest::newRow("drive without folder") << "E:course9.gif" << "a/course9.GIF";
        // A Unix path under a home that is not on this machine.
        QTest::newRow("an old home") << "/home/oldhandler/Kestrova/Data/standard 7.png" << "Data/standard 7.png";
        QTest::newRow("quote and accents") << "C:\\Mes cours\\O'Brien ÉCOLE.jpg" << "o'brien école.JPG";
        // Case folding, not lowering: the final sigma folds as the other sigmas do.
        QTest::newRow("Greek capitals") << "C:\\Αγώνες\\ΔΡΌΜΟΣ 2.JPG" << "αγώνες/δρόμος 2.jpg";
        // The path ends in a separator, so it has no file name to look for, and the row is
        // expected to stay "Not found".
        QTest::newRow("no file name") << "C:\\images\\" << "";
        // A name with no file of that name anywhere in the folder.
        QTest::newRow("not there") << "C:\\images\\gone.jpg" << "";
    }
    void storedPathsAreFoundByName()
    {
        QFETCH(QString, storedPath);
        QFETCH(QString, fileNow);
        const QString lookInFolder = inFolder(QStringLiteral("new home"));
        QDir().mkpath(lookInFolder);
        // An unrelated file, so the folder holds something even in the rows where the expected
        // file is absent, and only the matching name is taken.
        placeFile(lookInFolder + QStringLiteral("/other/unrelated.jpg"));
        // An empty fileNow means the row should read "Not found" and have an empty new path.
        const QString now = fileNow.isEmpty() ? QString() : placeFile(lookInFolder + QLatin1Char('/') + fileNow);
        // The course's Filename differs from the picture's name, so the match has to come from the
        // stored ImagePath, not from the course name.
        const qint64 course = addCourse(QStringLiteral("course.jpg"), storedPath);

        FindMovedFilesWindow* window = openThroughUtilities();
        QVERIFY(window);
        // Opening the Find Moved Files window unloads the Utilities window.
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmUtilities")));
        lookIn(window, lookInFolder);
        QVERIFY(searchAndWait(window));

        // One row: the unrelated file adds none, and the course has only a picture, because its
        // design and clip paths are NULL.
        QCOMPARE(window->moved()->rowCount(), 1);
        QCOMPARE(cell(window, 0, MovedFilesModel::CourseColumn), QStringLiteral("course.jpg"));
        QCOMPARE(cell(window, 0, MovedFilesModel::WhatColumn), QStringLiteral("Picture"));
        QCOMPARE(cell(window, 0, MovedFilesModel::StoredColumn), storedPath);
        QCOMPARE(cell(window, 0, MovedFilesModel::FoundColumn), now.isEmpty() ? QStringLiteral("Not found") : QStringLiteral("Found"));
        QCOMPARE(cell(window, 0, MovedFilesModel::NewPathColumn), now);

        // With no new path, Apply writes nothing and shows one message; otherwise it writes the
        // path without any message.
        QTest::mouseClick(window->cmdApply, Qt::LeftButton);
        if (now.isEmpty()) {
            QCOMPARE(messageTexts().size(), 1);
            QVERIFY2(messageTexts().constFirst().startsWith(QStringLiteral("No new path is chosen")),
                     qPrintable(messageTexts().constFirst()));
            QCOMPARE(stored(course, QStringLiteral("ImagePath")), storedPath);
            return;
        }
        QCOMPARE(messageTexts(), QStringList());
        QCOMPARE(stored(course, QStringLiteral("ImagePath")), now);
        QCOMPARE(window->lblNotice->text(), QStringLiteral("New paths saved: 1 file."));

        // A second run finds nothing left to do.
        QVERIFY(searchAndWait(window));
        QCOMPARE(window->moved()->rowCount(), 0);
        QVERIFY2(window->lblNotice->text().contains(QStringLiteral("there is nothing to do")),
                 qPrintable(window->lblNotice->text()));
    }

    // A library whose image and design folders moved to another home: the settings name the new
    // folders, which the window looks in without being told; every course's paths are written at once.
    void libraryMovedToAnotherFolder()
    {
        const QString oldHome = QStringLiteral("/home/formerhandler/Kestrova");
        const QString newHome = inFolder(QStringLiteral("Kestrova"));
        // The settings name the folders that the window adds by itself, which the count of 2 below
        // checks.
        shared.ImagePath = newHome + QStringLiteral("/Data");
        shared.FilePath = newHome + QStringLiteral("/Designs");
        QList<qint64> courses;
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("course%1").arg(i);
            placeFile(shared.ImagePath + QStringLiteral("/%1.jpg").arg(name));
            placeFile(shared.FilePath + QStringLiteral("/%1.cdp").arg(name));
            // Each course has a picture and a design, both stored under the old home that no
            // longer exists.
            courses << addCourse(name + QStringLiteral(".cdp"), oldHome + QStringLiteral("/Data/%1.jpg").arg(name),
                                 oldHome + QStringLiteral("/Designs/%1.cdp").arg(name));
        }
        // A course whose picture is where the library says is not listed.
        const QString inPlace = placeFile(shared.ImagePath + QStringLiteral("/in place.jpg"));
        const qint64 untouched = addCourse(QStringLiteral("in place.jpg"), inPlace);
        // The Courses window is opened before Apply, so the test can check that Apply makes it
        // read the courses again.
        auto* coursesWindow = WindowRegistry::instance().show<CoursesWindow>();

        FindMovedFilesWindow* window = openThroughUtilities();
        QCOMPARE(window->lstFolders->count(), 2);
        QVERIFY(searchAndWait(window));
        // Six rows: three courses times a picture and a design, each found once.
        QCOMPARE(window->moved()->rowCount(), 6);
        QVERIFY2(window->lblNotice->text().startsWith(QStringLiteral("6 files of courses not where the library "
                                                                     "says: 6 found, 0 with several candidates")),
                 qPrintable(window->lblNotice->text()));
        // The in-place course's picture exists where it is stored, so it has no row.
        QCOMPARE(rowOf(window, QStringLiteral("in place.jpg"), StoredFile::Picture), -1);
        QTest::mouseClick(window->cmdApply, Qt::LeftButton);

        QCOMPARE(messageTexts(), QStringList());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(stored(courses[i], QStringLiteral("ImagePath")), shared.ImagePath + QStringLiteral("/course%1.jpg").arg(i));
            QCOMPARE(stored(courses[i], QStringLiteral("FilePath")), shared.FilePath + QStringLiteral("/course%1.cdp").arg(i));
        }
        QCOMPARE(stored(untouched, QStringLiteral("ImagePath")), inPlace);
        // The Courses window reads the courses again, and shows their new paths.
        QCOMPARE(coursesWindow->adoPrimaryRS.field(QStringLiteral("ImagePath")).toString(),
                 shared.ImagePath + QStringLiteral("/course0.jpg"));

        // Opened again, nothing is left to do.
        window->unload();
        window = openThroughUtilities();
        QVERIFY(searchAndWait(window));
        QCOMPARE(window->moved()->rowCount(), 0);
    }

    // The same picture name in two folders: the handler picks one, and that one is written; until
    // then nothing is written for the course.
    void severalCandidatesThePickIsWritten()
    {
        const QString first = placeFile(inFolder(QStringLiteral("trials/2019/jumpers.jpg")));
        // The same name in another case in a second folder; since matching ignores case, both are
        // candidates.
        const QString second = placeFile(inFolder(QStringLiteral("trials/2020/Jumpers.JPG")));
        const QString stale = QStringLiteral("C:\\Courses\\jumpers.jpg");
        const qint64 course = addCourse(QStringLiteral("jumpers.jpg"), stale);

        FindMovedFilesWindow* window = openThroughUtilities();
        lookIn(window, inFolder(QStringLiteral("trials")));
        QVERIFY(searchAndWait(window));
        QCOMPARE(window->moved()->rowCount(), 1);
        QCOMPARE(cell(window, 0, MovedFilesModel::FoundColumn), QStringLiteral("2 candidates: pick one"));
        QCOMPARE(cell(window, 0, MovedFilesModel::NewPathColumn), QString());
        // Apply with the pick still open writes nothing and adds one message, as when a file is
        // not found.
        QTest::mouseClick(window->cmdApply, Qt::LeftButton);
        QCOMPARE(messageTexts().size(), 1);
        QCOMPARE(stored(course, QStringLiteral("ImagePath")), stale);

        clickRow(window, 0);
        // Three items: the two candidates, with the 2019 one first, then "Leave as it is", which
        // starts as the current item so nothing is written by default.
        QCOMPARE(window->lstCandidates->count(), 3);
        QCOMPARE(window->lstCandidates->item(0)->text(), first);
        QCOMPARE(window->lstCandidates->currentItem()->text(), QStringLiteral("Leave as it is"));
        clickCandidate(window, second);
        QCOMPARE(cell(window, 0, MovedFilesModel::FoundColumn), QStringLiteral("Picked 2 of 2 candidates"));
        QCOMPARE(cell(window, 0, MovedFilesModel::NewPathColumn), second);
        // The keys move the pick as well.
        window->lstCandidates->setFocus();
        // Up from the second candidate moves to the first, and the row's new path follows at once.
        QTest::keyClick(window->lstCandidates, Qt::Key_Up);
        QCOMPARE(cell(window, 0, MovedFilesModel::NewPathColumn), first);
        // Back down to the second candidate, which is the one Apply writes.
        QTest::keyClick(window->lstCandidates, Qt::Key_Down);
        QTest::mouseClick(window->cmdApply, Qt::LeftButton);

        // Still one message: the successful Apply added none.
        QCOMPARE(messageTexts().size(), 1);
        QCOMPARE(stored(course, QStringLiteral("ImagePath")), second);
        // A written row leaves the table.
        QCOMPARE(window->moved()->rowCount(), 0);
    }

    // Another program reading the library keeps the write from being made: every course stays as
    // it was, the window says so, and the same Apply works once the other program lets go.
    void failedWriteLeavesEveryCourseAsItWas()
    {
        QList<qint64> courses;
        QStringList stale;
        for (int i = 0; i < 3; ++i) {
            placeFile(inFolder(QStringLiteral("now/course%1.jpg").arg(i)));
            stale << QStringLiteral("C:\\Courses\\course%1.jpg").arg(i);
            courses << addCourse(QStringLiteral("course%1.jpg").arg(i), stale.last());
        }
        FindMovedFilesWindow* window = openThroughUtilities();
        lookIn(window, inFolder(QStringLiteral("now")));
        QVERIFY(searchAndWait(window));
        QCOMPARE(window->moved()->rowCount(), 3);

        {
            // The other program holds the library while Apply runs; it must have started first, or
            // the test would prove nothing.
            OtherReader reader;
            QVERIFY(reader.start());
            QTest::mouseClick(window->cmdApply, Qt::LeftButton);
            // Letting go inside the block makes sure the reader has finished before anything is
            // checked.
            QVERIFY(reader.letGo());
        }
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().constFirst().contains(QStringLiteral("every course was left as it was")),
                 qPrintable(messageTexts().constFirst()));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(stored(courses[i], QStringLiteral("ImagePath")), stale[i]);
        // The rows stay listed after the failed write, so the same Apply can be pressed again.
        QCOMPARE(window->moved()->rowCount(), 3);

        QTest::mouseClick(window->cmdApply, Qt::LeftButton);
        // The count stays at one, so the second Apply wrote everything without a new message.
        QCOMPARE(messageTexts().size(), 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(stored(courses[i], QStringLiteral("ImagePath")), inFolder(QStringLiteral("now/course%1.jpg").arg(i)));
    }

    // A course changed elsewhere after the search is not overwritten: nothing is written.
    void courseChangedSinceTheSearchStopsTheWrite()
    {
        placeFile(inFolder(QStringLiteral("now/a.jpg")));
        placeFile(inFolder(QStringLiteral("now/b.jpg")));
        const qint64 a = addCourse(QStringLiteral("a.jpg"), QStringLiteral("C:\\old\\a.jpg"));
        const qint64 b = addCourse(QStringLiteral("b.jpg"), QStringLiteral("C:\\old\\b.jpg"));
        FindMovedFilesWindow* window = openThroughUtilities();
        lookIn(window, inFolder(QStringLiteral("now")));
        QVERIFY(searchAndWait(window));
        {
            CourseDatabase library;
            library.open();
            QSqlQuery change(library.database());
            // Course b is changed after the search has read it, as another window would change it.
            QVERIFY(change.exec(QStringLiteral("update Courses set ImagePath = 'typed meanwhile.jpg' where Filename = 'b.jpg'")));
        }
        QTest::mouseClick(window->cmdApply, Qt::LeftButton);
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().constFirst().startsWith(QStringLiteral("The course \"b.jpg\" was changed")),
                 qPrintable(messageTexts().constFirst()));
        // Course a is unchanged and still not written: the write is all or nothing.
        QCOMPARE(stored(a, QStringLiteral("ImagePath")), QStringLiteral("C:\\old\\a.jpg"));
        QCOMPARE(stored(b, QStringLiteral("ImagePath")), QStringLiteral("typed meanwhile.jpg"));
    }

    // A clip is found on the disc that carries its label, wherever the disc is mounted now, as the
    // video window finds it; a clip copied onto a disk without a label is stored as on "Local Disk".
    void clipsByTheirVolumesLabel()
    {
        // Folders mounted as volumes: the first carries the label "RUN DVD", the second has no
        // label.
        FolderVolumes volumes;
        const QString disc = volumes.mount(QStringLiteral("media/RUN DVD"), QStringLiteral("RUN DVD"));
        const QString fixed = volumes.mount(QStringLiteral("home"), QString());
        const QString onDisc = placeFile(disc + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
        const QString copied = placeFile(fixed + QStringLiteral("/clips/Final Run.avi"));
        // Found by the stored label and the path after the drive letter, even though the disc is
        // not among the folders looked in.
        const qint64 dvdCourse = addCourse(QStringLiteral("dvd.jpg"), QString(), QString(),
                                           QStringLiteral("D:\\VIDEO_TS\\VTS_01_1.VOB"), QStringLiteral("RUN DVD"));
        // Its label FINALS is mounted nowhere; the clip is found by name, in another case, in the
        // looked-in folder on the unlabeled volume.
        const qint64 copiedCourse = addCourse(QStringLiteral("copied.jpg"), QString(), QString(),
                                              QStringLiteral("E:\\final run.avi"), QStringLiteral("FINALS"));
        // Its label is mounted nowhere and its file exists nowhere, so this row stays "Not found".
        const qint64 absentCourse = addCourse(QStringLiteral("absent.jpg"), QString(), QString(),
                                              QStringLiteral("D:\\VIDEO_TS\\VTS_09_1.VOB"), QStringLiteral("OTHER DVD"));

        FindMovedFilesWindow* window = openThroughUtilities();
        lookIn(window, fixed);
        QVERIFY(searchAndWait(window));
        // Three rows, one clip per course, since none of them has a picture or design path.
        QCOMPARE(window->moved()->rowCount(), 3);
        const int dvdRow = rowOf(window, QStringLiteral("dvd.jpg"), StoredFile::Clip);
        const int absentRow = rowOf(window, QStringLiteral("absent.jpg"), StoredFile::Clip);
        QCOMPARE(cell(window, dvdRow, MovedFilesModel::WhatColumn), QStringLiteral("Clip"));
        QCOMPARE(cell(window, dvdRow, MovedFilesModel::NewPathColumn), onDisc);
        QCOMPARE(cell(window, absentRow, MovedFilesModel::FoundColumn),
                 QStringLiteral("Not found; the disc \"OTHER DVD\" is in no drive"));
        QTest::mouseClick(window->cmdApply, Qt::LeftButton);

        // No message, though one row has no new path: Apply writes the rows that have one. A
        // message comes only when no row has one, as in storedPathsAreFoundByName.
        QCOMPARE(messageTexts(), QStringList());
        QCOMPARE(stored(dvdCourse, QStringLiteral("VideoPath")), onDisc);
        QCOMPARE(stored(dvdCourse, QStringLiteral("VideoVolume")), QStringLiteral("RUN DVD"));
        QCOMPARE(stored(copiedCourse, QStringLiteral("VideoPath")), copied);
        // The clip now lies on a volume with no label, so "Local Disk" is stored as its volume.
        QCOMPARE(stored(copiedCourse, QStringLiteral("VideoVolume")), QStringLiteral("Local Disk"));
        QCOMPARE(stored(absentCourse, QStringLiteral("VideoPath")), QStringLiteral("D:\\VIDEO_TS\\VTS_09_1.VOB"));
    }

    // A folder that cannot be read is named in a message; the other folders are still looked in.
    void unreadableFolderIsNamed()
    {
        placeFile(inFolder(QStringLiteral("open/course1.jpg")));
        addCourse(QStringLiteral("course1.jpg"), QStringLiteral("C:\\x\\course1.jpg"));
        FindMovedFilesWindow* window = openThroughUtilities();
        lookIn(window, inFolder(QStringLiteral("open")));
        const QString gone = inFolder(QStringLiteral("gone"));
        // The folder must exist when it is added, because adding refuses a path that is not a
        // folder; it is removed only after that.
        QDir().mkpath(gone);
        lookIn(window, gone);
        QCOMPARE(window->lstFolders->count(), 2);
        QDir(gone).removeRecursively();
        QVERIFY(searchAndWait(window));

        // The message names only the unreadable folder, after a fixed first line.
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("These folders could not be read, so no file was looked "
                                                            "for in them:\n") + gone});
        // The search still went on through the open folder and found the course.
        QCOMPARE(cell(window, 0, MovedFilesModel::FoundColumn), QStringLiteral("Found"));
    }

    // The same for a folder inside the tree that its permissions keep closed.
    void closedFolderInsideTheTreeIsNamed()
    {
        placeFile(inFolder(QStringLiteral("tree/open/course1.jpg")));
        placeFile(inFolder(QStringLiteral("tree/closed/course2.jpg")));
        // Search inputs built by hand, so the window is not needed; only the first path of each
        // course is set.
        const QVector<CoursePaths> courses{{1, QStringLiteral("course1.jpg"), QStringLiteral("C:\\x\\course1.jpg"), {}, {}, {}},
                                           {2, QStringLiteral("course2.jpg"), QStringLiteral("C:\\x\\course2.jpg"), {}, {}, {}}};
        // Control carries the stop request and the count of files seen during the walk.
        FolderWalk::Control control;
        MovedFileOutcome outcome;
        {
            // The closed folder lasts only as long as this block, so the search call inside it is
            // the only one that meets it.
            const UnreadableFolder closed(inFolder(QStringLiteral("tree/closed")));
            QVERIFY(closed.isSet());
            outcome = MovedFileSearch::search(courses, {inFolder(QStringLiteral("tree"))}, {}, control);
        }
        QCOMPARE(outcome.unreadableFolders, QStringList{inFolder(QStringLiteral("tree/closed"))});
        QCOMPARE(outcome.moved.size(), 2);
        QCOMPARE(outcome.moved[0].candidates.toList(), QStringList{inFolder(QStringLiteral("tree/open/course1.jpg"))});
        // Course 2's only copy is inside the closed folder, so it has no candidate.
        QCOMPARE(outcome.moved[1].candidates.toList(), QStringList());
        // One file seen: the walk counted the open file and nothing inside the closed folder.
        QCOMPARE(control.filesSeen.load(), 1);
    }

    // A file whose name, or whose folder's name, is no UTF-8 text could not be stored in the
    // library: it is passed over and counted, and a file of the same name elsewhere is still found.
    void namesThatAreNoTextArePassedOver()
    {
        // The folder's path as bytes, so bytes that are no UTF-8 text can be appended.
        const QByteArray tree = QFile::encodeName(inFolder(QStringLiteral("tree")));
        const QString found = placeFile(inFolder(QStringLiteral("tree/good/course1.jpg")));
        // Qt cannot name these to remove them with the test's folder: they go by their bytes.
        const auto removeBadNames = qScopeGuard([&] {
            ::unlink((tree + "/bad\xff folder/course1.jpg").constData());
            ::unlink((tree + "/good/course2\xfe.jpg").constData());
            ::rmdir((tree + "/bad\xff folder").constData());
        });
        // The folder comes first in the list, because the last file is made inside it.
        for (const QByteArray& path : {tree + "/bad\xff folder", tree + "/good/course2\xfe.jpg",
                                       tree + "/bad\xff folder/course1.jpg"}) {
            // Paths ending in "folder" are made with mkdir; the others are made empty with creat
            // and closed at once, so a failed creat gives a failed close.
            const bool made = path.endsWith("folder") ? ::mkdir(path.constData(), 0700) == 0
                                                      : ::close(::creat(path.constData(), 0600)) == 0;
            QVERIFY2(made, path.constData());
        }
        // The stored name is in capitals, so the good copy is found only by matching without
        // regard to case.
        const QVector<CoursePaths> courses{{1, QStringLiteral("course1.jpg"), QStringLiteral("C:\\x\\COURSE1.JPG"), {}, {}, {}}};
        FolderWalk::Control control;
        const MovedFileOutcome outcome = MovedFileSearch::search(courses, {inFolder(QStringLiteral("tree"))}, {}, control);
        // Two names passed over, while the one course still has exactly one candidate.
        QCOMPARE(outcome.oddNames, 2);
        QCOMPARE(outcome.moved.size(), 1);
        QCOMPARE(outcome.moved[0].candidates.toList(), QStringList{found});
        // All three files are counted as seen, the two passed over included.
        QCOMPARE(control.filesSeen.load(), 3);
    }

    // Bad folders are refused where they are named.
    void noFolderOrNoSuchFolder()
    {
        addCourse(QStringLiteral("course1.jpg"), QStringLiteral("C:\\x\\course1.jpg"));
        FindMovedFilesWindow* window = openThroughUtilities();
        QCOMPARE(window->lstFolders->count(), 0);
        // With no folder, the search is refused with a message and is not started.
        QTest::mouseClick(window->cmdSearch, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("Name at least one folder to look in: press \"Add Folder...\".")});
        QVERIFY(!window->isSearching());

        // A path that does not exist is not added, and a second message says why.
        lookIn(window, inFolder(QStringLiteral("no such folder")));
        QCOMPARE(window->lstFolders->count(), 0);
        QCOMPARE(messageTexts().size(), 2);
        QVERIFY(messageTexts().last().endsWith(QStringLiteral("is not a folder here, so it cannot be looked in.")));
    }

    // A stop asked for before the walk ends leaves no half-made list.
    void stoppedSearchListsNothing()
    {
        placeFile(inFolder(QStringLiteral("tree/course1.jpg")));
        const QVector<CoursePaths> courses{{1, QStringLiteral("course1.jpg"), QStringLiteral("C:\\x\\course1.jpg"), {}, {}, {}}};
        FolderWalk::Control control;
        // The stop is set before the call, so the walk ends before it counts any file, and the
        // outcome is marked as stopped.
        control.stop = true;
        const MovedFileOutcome outcome = MovedFileSearch::search(courses, {inFolder(QStringLiteral("tree"))}, {}, control);
        QVERIFY(outcome.stopped);
        QCOMPARE(control.filesSeen.load(), 0);
    }

    // After a library was taken in: the window opens by itself only when some path is not here,
    // with the folder it is given, and is already looking.
    void offeredOnlyWhenPathsAreMissing()
    {
        const QString here = placeFile(inFolder(QStringLiteral("pictures/here.jpg")));
        addCourse(QStringLiteral("here.jpg"), here);
        // Every stored path exists, so no window is offered and none is loaded.
        QVERIFY(!FindMovedFilesWindow::offerFor({inFolder(QStringLiteral("pictures"))}));
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmFindMovedFiles")));

        placeFile(inFolder(QStringLiteral("taken in/away.jpg")));
        addCourse(QStringLiteral("away.jpg"), QStringLiteral("C:\\Program Files\\Kestrova\\images\\away.jpg"));
        // One stored path is missing, so the window is shown with the given folder already listed
        // and its search already started.
        QVERIFY(FindMovedFilesWindow::offerFor({inFolder(QStringLiteral("taken in"))}));
        auto* window = WindowRegistry::instance().find<FindMovedFilesWindow>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->lstFolders->item(0)->text(), inFolder(QStringLiteral("taken in")));
        QSignalSpy ended(window, &FindMovedFilesWindow::searchEnded);
        // The spy is made after offerFor, so a search that has already ended would never be caught
        // by it; isSearching skips the wait in that case.
        QVERIFY(!window->isSearching() || ended.wait(60000));
        QCOMPARE(window->moved()->rowCount(), 1);
        QCOMPARE(cell(window, 0, MovedFilesModel::NewPathColumn), inFolder(QStringLiteral("taken in/away.jpg")));
    }

    // While a backup runs its key cannot be pressed, like the others.
    void keyIsOffDuringABackup()
    {
        shared.AppPath = m_folder->path();
        // A QPointer becomes null if the Utilities window is deleted while the backup runs, which
        // the timer checks before touching the key.
        QPointer<UtilitiesWindow> utilities = WindowRegistry::instance().show<UtilitiesWindow>();
        QVERIFY(utilities->cmdFindMoved->isEnabled());
        bool offDuringBackup = false;
        // The progress bar, shown at once, lets the window's events run while the copy is made.
        utilities->progressDelay = std::chrono::milliseconds(0);
        // A zero-interval timer fires each time the event loop runs while the backup is being
        // made, and notes whether the key was ever off.
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (utilities)
                offDuringBackup |= !utilities->cmdFindMoved->isEnabled();
        });
        probe.start(0);
        // The click returns only after the backup has finished, so the probe's findings are
        // complete when it stops.
        QTest::mouseClick(utilities->cmdBackup, Qt::LeftButton);
        probe.stop();
        QVERIFY(offDuringBackup);
    }
};

// Makes the application object and runs every private slot of the class as a test.
QTEST_MAIN(TestFindMovedFiles)
#include "TestFindMovedFiles.moc"
