// Browsing a large library: Courses window Load to first picture, Next with its picture, Next
// held down, and the memory it takes. Run by hand: bench_courses_browse [courses] [folder]
// The library (20,000 courses whose pictures are 24-megapixel scans) is generated once into the
// folder and reused by later runs. Four scans are written; each course names its own link to one
// of them, so that every course's picture is a file of its own to the window, as in a real library.

#include "app/Prompts.h"
#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "imaging/PictureReader.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    std::vector<double> steps; // each move, to the course's particulars painted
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

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int courses = argc > 1 ? std::atoi(argv[1]) : 20000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath() + "/kestrova-bench-browse";
    QDir().mkpath(folder);
    setProgramFolderForTesting(folder);
    makeLibrary(folder, courses);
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
    for (int hold = 0; hold < 3; ++hold) {
        look(1000);
        const HeldKey held = holdNext(window, 50);
        heldSteps.insert(heldSteps.end(), held.steps.begin(), held.steps.end());
        settles.push_back(held.settled);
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
    const double settled = *std::max_element(settles.begin(), settles.end());
    std::printf("(d) Next held down, median of 150 moves: %.1f ms; full decode: %.1f ms; ratio %.3f (target <= 0.1)\n",
                heldStep, decode, heldStep / decode);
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
    std::printf("(e) Load to the first course shown (its particulars painted), median of 5: %.1f ms; "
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
    return 0;
}
