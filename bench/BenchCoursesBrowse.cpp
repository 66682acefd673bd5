// Browsing a large library: Courses window Load to first picture, Next with its picture, Next
// held down over warm thumbnails, and the memory it takes; then a library of 200 MB of notes
// opened and browsed in a process of its own, for its peak memory.
// Run by hand: bench_courses_browse [courses] [folder]
// The library (20,000 courses whose pictures are 24-megapixel scans) is generated once into the
// folder and reused by later runs. Four scans are written; each course names its own link to one
// of them, so that every course's picture is a file of its own to the window, as in a real library.
// The thumbnails of the courses the holds pass are made once into the folder's own desktop cache,
// and so is the library of notes.

#include "app/Prompts.h"
#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "imaging/PictureReader.h"
#include "thumbnails/ThumbnailCache.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int distinctScans = 4;
constexpr int imagePathBox = 7; // the Courses window's box of the course's ImagePath
// Courses from the first whose thumbnails are in the cache: past every course the moves reach.
constexpr int warmThumbnails = 400;
// The library of notes: as many courses as the library that first met the ceiling, and 200 MB.
constexpr int notesCourses = 45585;
constexpr int notesBytesEach = (200 << 20) / notesCourses;

QString coursePicture(const QString& folder, int course)
{
    return QStringLiteral("%1/pictures/course%2.jpg").arg(folder).arg(course, 6, 10, QLatin1Char('0'));
}

// The thumbnails the window shows while a key is held, made as the desktop or the course sheet
// would have made them before.
void makeThumbnails(const QString& folder, int courses)
{
    ThumbnailCache cache;
    int made = 0;
    for (int i = 0; i < courses; ++i)
        made += cache.thumbnail(coursePicture(folder, i), CoursesWindow::thumbnailSize).decoded ? 1 : 0;
    if (made > 0)
        std::printf("made %d thumbnails in %s\n", made, qPrintable(cache.root()));
}

// Courses whose notes hold 200 MB in all, without pictures.
void makeNotesLibrary(const QString& folder)
{
    if (QFile::exists(folder + "/Courses1.mdb"))
        return;
    std::printf("generating %d courses with %d bytes of notes each in %s ...\n", notesCourses, notesBytesEach,
                qPrintable(folder));
    QDir().mkpath(folder);
    setProgramFolderForTesting(folder);
    CourseDatabase database;
    database.open();
    QSqlDatabase db = database.database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into Courses (Filename, Club, Judge, Notes, Sanction, Lvl, Event, Date) "
                                  "values (?, ?, ?, ?, 'AKC', 'Open', 'Standard', '2026-04-01')"));
    const QString sentence = QStringLiteral("Weaves after the tunnel, then a serpentine to the table. ");
    for (int i = 0; i < notesCourses; ++i) {
        insert.addBindValue(QStringLiteral("course%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Club %1").arg(i % 97));
        insert.addBindValue(QStringLiteral("Judge %1").arg(i % 31));
        insert.addBindValue((QString::number(i) + QLatin1Char(' ') + sentence.repeated(notesBytesEach / sentence.size()))
                                .left(notesBytesEach));
        insert.exec();
    }
    db.commit();
}

void makeLibrary(const QString& folder, int courses)
{
    if (QFile::exists(folder + "/Courses1.mdb") && QFile::exists(folder + "/pictures"))
        return;
    QFile::remove(folder + "/Courses1.mdb");
    QDir().mkpath(folder + "/pictures");
    std::printf("generating %d courses and %d scans in %s ...\n", courses, distinctScans, qPrintable(folder));
    for (int i = 0; i < distinctScans; ++i)
        writeCourseScan(QStringLiteral("%1/scan%2.jpg").arg(folder).arg(i), i + 1);
    QImage(700, 560, QImage::Format_RGB32).save(folder + "/blank.jpg");

    CourseDatabase database;
    database.open();
    QSqlDatabase db = database.database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath, Club, Judge, Notes, Sanction, Lvl, "
                                  "Event, Date, VideoVolume) values (?, ?, ?, ?, ?, 'AKC', 'Open', 'Standard', "
                                  "'2026-04-01', 'Local Disk')"));
    for (int i = 0; i < courses; ++i) {
        insert.addBindValue(QStringLiteral("course%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        const QString picture = QStringLiteral("%1/pictures/course%2.jpg").arg(folder).arg(i, 6, 10, QLatin1Char('0'));
        QFile::link(QStringLiteral("%1/scan%2.jpg").arg(folder).arg(i % distinctScans), picture);
        insert.addBindValue(picture);
        insert.addBindValue(QStringLiteral("Club %1").arg(i % 97));
        insert.addBindValue(QStringLiteral("Judge %1").arg(i % 31));
        insert.addBindValue(QStringLiteral("Weaves after the tunnel, then a serpentine to the table. %1").arg(i));
        insert.exec();
    }
    db.commit();
}

void waitUntilPainted()
{
    QCoreApplication::processEvents();
}

// The handler looks at the course before moving on.
void look(int milliseconds)
{
    QElapsedTimer looking;
    looking.start();
    while (looking.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::vector<double> timeNextMoves(CoursesWindow* window, int moves, int lookMilliseconds)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < moves; ++i) {
        look(lookMilliseconds);
        timer.start();
        window->cmdNext->click();
        waitUntilPainted();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

void sendKey(QEvent::Type type, bool autoRepeat)
{
    QKeyEvent key(type, Qt::Key_Down, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(QApplication::focusWidget(), &key);
}

struct HeldKey
{
    std::vector<double> steps; // each move, to the course's particulars and its thumbnail painted
    int withoutPicture = 0;    // moves that showed neither the thumbnail nor the full picture
    double settled = 0;        // from letting go to the full picture painted
};

// Down held for a number of moves, back to back as the keyboard repeats it (press, then release
// and press again for each repeat), then let go.
HeldKey holdNext(CoursesWindow* window, int moves)
{
    HeldKey held;
    QElapsedTimer timer;
    for (int i = 0; i < moves; ++i) {
        timer.start();
        if (i > 0)
            sendKey(QEvent::KeyRelease, true);
        sendKey(QEvent::KeyPress, i > 0);
        waitUntilPainted();
        held.steps.push_back(timer.nsecsElapsed() / 1e6);
        if (!window->showsThumbnail() && !window->showsFullPicture())
            ++held.withoutPicture;
    }
    timer.start();
    sendKey(QEvent::KeyRelease, false);
    // Asleep until an event comes, as the program's event loop is: the decode has the processor.
    while (!window->showsFullPicture())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    waitUntilPainted();
    held.settled = timer.nsecsElapsed() / 1e6;
    return held;
}

// The query Load runs, through SQLite's C API: the file opened (as Load opens the window's
// connection), the statement prepared, then stepped to its end, or only to its first row, every
// column of each row read as text, as the window reads them.
double runBareQuery(const QString& file, const QString& sql, bool toTheEnd, int* rows = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        std::printf("warning: the bare query cannot be prepared: %s\n", sqlite3_errmsg(db));
    int read = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            sqlite3_column_text(statement, c);
        ++read;
        if (!toTheEnd)
            break;
    }
    if (read == 0)
        std::printf("warning: the bare query gave no row\n");
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (rows)
        *rows = read;
    return timer.nsecsElapsed() / 1e6;
}

// The child of (f): Load of the library of notes three times, then Next over its first courses,
// Last, and every course's notes read as a grid or an export reads them. Prints the median Load
// to its first course painted, the record shown at the last course, and the peak memory.
int browseNotesLibrary(const QString& folder)
{
    setProgramFolderForTesting(folder);
    Prompts::startAnswering();
    shared.ImagePath = folder;
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    std::vector<double> opens;
    CoursesWindow* window = nullptr;
    QElapsedTimer timer;
    for (int i = 0; i < 3; ++i) {
        if (window) {
            WindowRegistry::instance().unload(window);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        timer.start();
        window = WindowRegistry::instance().show<CoursesWindow>();
        waitUntilPainted();
        opens.push_back(timer.nsecsElapsed() / 1e6);
    }
    for (int i = 0; i < 500; ++i)
        window->cmdNext->click();
    window->cmdLast->click();
    waitUntilPainted();
    const QString last = window->lblStatus->text().section(QLatin1Char(' '), 1);
    qint64 notesRead = 0;
    const int count = window->adoPrimaryRS.recordCount();
    for (int position = 1; position <= count; ++position)
        notesRead += window->adoPrimaryRS.fieldAt(position, QStringLiteral("Notes")).toString().size();
    window->cmdFirst->click();
    waitUntilPainted();
    if (notesRead < qint64(count) * (notesBytesEach / 2))
        std::fprintf(stderr, "warning: only %lld characters of notes read\n", notesRead);
    std::printf("%.1f %s %.0f\n", median(opens), qPrintable(last), peakResidentMegabytes());
    WindowRegistry::instance().unloadAll();
    return 0;
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--notes-library") == 0)
        return browseNotesLibrary(QString::fromLocal8Bit(argv[2]));
    const int courses = argc > 1 ? std::atoi(argv[1]) : 20000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath() + "/kestrova-bench-browse";
    QDir().mkpath(folder);
    // The desktop's cache of thumbnails, the library's own, so that a run leaves the user's alone.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder + "/cache"));
    setProgramFolderForTesting(folder);
    makeLibrary(folder, courses);
    makeThumbnails(folder, std::min(courses, warmThumbnails));
    const QString notesFolder = folder + "/notes";
    makeNotesLibrary(notesFolder);
    setProgramFolderForTesting(folder);
    Prompts::startAnswering();

    shared.ImagePath = folder;
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;

    // (a) Load to first picture, next to a bare query over the same rows; median of 5 each. The
    // first load, with the program's cold start-up costs in it, is printed too.
    QElapsedTimer timer;
    std::vector<double> bareQueries;
    int rows = 0;
    for (int i = 0; i < 5; ++i) {
        CourseDatabase database;
        database.open();
        timer.start();
        QSqlQuery query(database.database());
        query.setForwardOnly(true);
        query.exec(shared.CurrentSQL);
        const int columns = query.record().count();
        rows = 0;
        while (query.next()) {
            for (int c = 0; c < columns; ++c)
                query.value(c);
            ++rows;
        }
        bareQueries.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("bare query: %d rows\n", rows);
    std::vector<double> loads;            // to the first course's particulars painted
    std::vector<double> loadsWithPicture; // and on to its picture painted
    CoursesWindow* window = nullptr;
    for (int i = 0; i < 5; ++i) {
        if (window) {
            WindowRegistry::instance().unload(window);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        timer.start();
        window = WindowRegistry::instance().show<CoursesWindow>();
        waitUntilPainted();
        loads.push_back(timer.nsecsElapsed() / 1e6);
        if (!window->showsThumbnail() && !window->showsFullPicture())
            std::printf("warning: Load showed neither the thumbnail nor the picture with the particulars\n");
        // A large scan's picture follows the particulars.
        while (!window->showsFullPicture())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        waitUntilPainted();
        loadsWithPicture.push_back(timer.nsecsElapsed() / 1e6);
        if (window->imgCourse->pixmap().isNull())
            std::printf("warning: no picture shown\n");
    }
    const double firstLoad = loadsWithPicture.front();
    const double load = median(loads);
    const double loadWithPicture = median(loadsWithPicture);
    const double bareQuery = median(bareQueries);

    // (b) Next with its picture, next to a full decode of the same files: after a short look at
    // each course, as a handler browses, and back to back for comparison.
    const double next = median(timeNextMoves(window, 50, 300));
    const double nextBackToBack = median(timeNextMoves(window, 50, 0));
    std::vector<double> fullDecodes;
    const double browsingPeak = peakResidentMegabytes();
    for (int i = 0; i < 8; ++i) {
        timer.start();
        QImage full(QStringLiteral("%1/scan%2.jpg").arg(folder).arg(i % distinctScans));
        fullDecodes.push_back(timer.nsecsElapsed() / 1e6);
    }

    const double decode = median(fullDecodes);
    std::printf("(a) Load to first picture, median of 5: %.1f ms (first, cold: %.1f ms); bare query: %.1f ms; "
                "ratio %.2f (target <= 2)\n",
                loadWithPicture, firstLoad, bareQuery, loadWithPicture / bareQuery);
    std::printf("(b) Next with picture after a 0.3 s look, median of 50: %.1f ms; full decode: %.1f ms; ratio %.3f (target <= 0.3)\n",
                next, decode, next / decode);
    std::printf("    Next back to back, median of 50: %.1f ms; ratio %.3f\n", nextBackToBack, nextBackToBack / decode);
    std::printf("(c) peak resident memory while browsing: %.0f MB (target <= 250)\n", browsingPeak);

    // (d) Next held down: 50 moves back to back, then let go, three times over.
    QApplication::setActiveWindow(window);
    window->fieldBox(0)->setFocus();
    std::vector<double> heldSteps;
    std::vector<double> settles;
    int movesWithoutPicture = 0;
    for (int hold = 0; hold < 3; ++hold) {
        look(1000);
        const HeldKey held = holdNext(window, 50);
        heldSteps.insert(heldSteps.end(), held.steps.begin(), held.steps.end());
        settles.push_back(held.settled);
        movesWithoutPicture += held.withoutPicture;
        // The picture shown is the one a single step to the course shows, pixel for pixel.
        const QImage shown = window->imgCourse->pixmap().toImage();
        const QImage singleStep =
            QPixmap::fromImage(PictureReader::read(window->fieldText(imagePathBox), shown.size())).toImage();
        const auto slowest = std::max_element(held.steps.begin(), held.steps.end());
        std::printf("    hold %d: median move %.1f ms, slowest %.1f ms (move %d); let go to full picture %.1f ms (%s; %s)\n",
                    hold + 1, median(held.steps), *slowest, int(slowest - held.steps.begin()) + 1,
                    held.settled, qPrintable(window->lblStatus->text()),
                    shown == singleStep ? "the pixels of a single step" : "NOT the pixels of a single step");
    }
    const double heldStep = median(heldSteps);
    const double slowestHeldStep = *std::max_element(heldSteps.begin(), heldSteps.end());
    const auto overBudget = std::count_if(heldSteps.begin(), heldSteps.end(), [](double ms) { return ms > 50; });
    const double settled = *std::max_element(settles.begin(), settles.end());
    std::printf("(d) Next held down over warm thumbnails, each move to its thumbnail on screen, median of 150 moves: "
                "%.1f ms (target <= 16); slowest %.1f ms, %d over 50 ms (target: none, first presses included); "
                "%d moves without their picture; full decode: %.1f ms; ratio %.3f\n",
                heldStep, slowestHeldStep, int(overBudget), movesWithoutPicture, decode, heldStep / decode);
    std::printf("    let go to full picture on screen, slowest of 3: %.1f ms; ratio %.2f (target <= 1.0)\n", settled,
                settled / decode);

    // (e) Load to the first course shown, against the bare query. The bare query is the statement
    // Load runs, through SQLite's C API, read to its last row: what Load cost when it read every
    // row before showing any. Load is timed from nothing (the window built, its connection opened)
    // to its first course's particulars painted; a large scan's picture follows, as in browsing.
    // Neither side counts the program's start-up; both open the library file.
    std::vector<double> bareWholeQueries;
    std::vector<double> bareFirstRows;
    int bareRows = 0;
    for (int i = 0; i < 5; ++i) {
        bareWholeQueries.push_back(runBareQuery(folder + "/Courses1.mdb", shared.CurrentSQL, true, &bareRows));
        bareFirstRows.push_back(runBareQuery(folder + "/Courses1.mdb", shared.CurrentSQL, false));
    }
    const double bareWholeQuery = median(bareWholeQueries);
    const double bareFirstRow = median(bareFirstRows);
    std::printf("(e) Load to the first course shown (its particulars and thumbnail painted), median of 5: %.1f ms; "
                "bare query through the C API to its last row (%d rows), median of 5: %.1f ms; ratio %.2f "
                "(target <= 1.2)\n",
                load, bareRows, bareWholeQuery, load / bareWholeQuery);
    std::vector<double> recordsToFirst;
    for (int i = 0; i < 5; ++i) {
        CourseDatabase database;
        timer.start();
        database.open();
        Recordset records;
        records.setRowsReadAtOnce(CoursesWindow::rowsReadAtOnce);
        records.open(shared.CurrentSQL, database.database());
        records.field(QStringLiteral("Filename"));
        recordsToFirst.push_back(timer.nsecsElapsed() / 1e6);
    }
    const QString firstPicture = QStringLiteral("%1/pictures/course%2.jpg").arg(folder).arg(0, 6, 10, QLatin1Char('0'));
    const QSize boxSize = window->imgCourse->size() * window->devicePixelRatioF();
    std::vector<double> boxDecodes;
    for (int i = 0; i < 5; ++i) {
        timer.start();
        PictureReader::read(firstPicture, boxSize);
        boxDecodes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("    of Load: the window's reading of the query to its first course (%d rows) %.2f ms; then its "
                "picture, decoded at the box's size (%dx%d) in %.1f ms, on screen at %.1f ms\n",
                CoursesWindow::rowsReadAtOnce, median(recordsToFirst), boxSize.width(), boxSize.height(),
                median(boxDecodes), loadWithPicture);
    std::printf("    for comparison, the bare query to its first row only: %.2f ms\n", bareFirstRow);
    WindowRegistry::instance().unloadAll();

    // (f) The library of 200 MB of notes, in a process of its own: opened to its first course, and
    // its peak memory browsing every course; next to the bare query to its last row.
    std::vector<double> bareNotesQueries;
    int notesRows = 0;
    for (int i = 0; i < 5; ++i)
        bareNotesQueries.push_back(runBareQuery(notesFolder + "/Courses1.mdb", shared.CurrentSQL, true, &notesRows));
    const QList<QByteArray> notes = runChild({QStringLiteral("--notes-library"), notesFolder});
    const double notesOpen = notes.value(0).toDouble();
    const double bareNotesQuery = median(bareNotesQueries);
    std::printf("(f) %d courses with %.0f MB of notes: Load to the first course shown, median of 3: %.1f ms; bare "
                "query to its last row, median of 5: %.1f ms; ratio %.2f (target <= 1.2); the last course reached: "
                "%s; peak resident memory browsing every course: %.0f MB (target <= 250)\n",
                notesRows, QFileInfo(notesFolder + "/Courses1.mdb").size() / 1048576.0, notesOpen, bareNotesQuery,
                notesOpen / bareNotesQuery, notes.value(1).constData(), notes.value(2).toDouble());
    std::printf("load average (1 min) at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
