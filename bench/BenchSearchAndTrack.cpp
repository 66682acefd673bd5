// Searching a large library and tracking every result: a notes search over 100,000 courses from
// the click to the Courses window shown, "Track" over 200,000 results from the click to the grid
// shown, each next to the bare query on the same file; then scrolling the grid from top to bottom.
// Run by hand: bench_search_and_track [folder]
// The library is generated once into the folder and reused by later runs.

#include "app/Prompts.h"
#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "performance/PerformanceDisplayWindow.h"
#include "search/SearchWindow.h"
#include "BenchSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int courseCount = 100000;
constexpr int resultCount = 200000;
const QString phrase = QStringLiteral("tunnel under the dogwalk");

void makeLibrary(const QString& folder)
{
    // The presence of Courses1.mdb in the folder is taken to mean the library was already made, so
    // generation is skipped and the same data is reused.
    if (QFile::exists(folder + "/Courses1.mdb"))
        return;
    std::printf("generating %d courses and %d results in %s ...\n", courseCount, resultCount, qPrintable(folder));
    // A single white 700 x 1000 image is written twice, as map.jpg and blank.jpg, and every
    // generated course points its ImagePath at map.jpg.
    QImage map(700, 1000, QImage::Format_RGB32);
    map.fill(Qt::white);
    map.save(folder + "/map.jpg");
    map.save(folder + "/blank.jpg");

    const QStringList obstacles{"weaves", "A-frame", "teeter", "tire", "broad jump", "table", "chute",
                                "tunnel", "dogwalk", "wall", "serpentine", "threadle"};
    // The fixed seed gives the same notes and results on every generation.
    QRandomGenerator random(7);
    auto notes = [&](int i) {
        QStringList words;
        // Each note has 30 words from the twelve obstacles. For every tenth course, the phrase is
        // inserted at a position from 0 to 29. The phrase holds "under" and "the", which no
        // obstacle has, so exactly 10,000 of the 100,000 courses carry it.
        for (int w = 0; w < 30; ++w)
            words << obstacles.at(random.bounded(obstacles.size()));
        // One course in ten has the phrase searched for.
        if (i % 10 == 0)
            words.insert(random.bounded(words.size()), phrase);
        return words.join(QLatin1Char(' '));
    };

    CourseDatabase database;
    database.open();
    QSqlDatabase db = database.database();
    // A single transaction wraps all 300,000 inserts, which are committed together at the end.
    db.transaction();
    QSqlQuery course(db);
    course.prepare(QStringLiteral("insert into Courses (Filename, ImagePath, Club, Judge, Notes, Sanction, Lvl, "
                                  "Event, Date, VideoVolume) values (?, ?, ?, ?, ?, 'AKC', 'Open', 'Standard', "
                                  "'2026-04-01', 'Local Disk')"));
    for (int i = 0; i < courseCount; ++i) {
        // The number is zero-padded to six digits, so course 42 becomes course000042.jpg. This is
        // the same format the results use, so their Filename matches a course's.
        course.addBindValue(QStringLiteral("course%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        course.addBindValue(folder + "/map.jpg");
        course.addBindValue(QStringLiteral("Club %1").arg(i % 97));
        course.addBindValue(QStringLiteral("Judge %1").arg(i % 31));
        course.addBindValue(notes(i));
        course.exec();
    }
    QSqlQuery result(db);
    result.prepare(QStringLiteral("insert into DogData (Dog_name, Filename, Notes, Placement, Points, Time, Qualify) "
                                  "values (?, ?, 'clean run', ?, ?, ?, 'Q')"));
    for (int i = 0; i < resultCount; ++i) {
        result.addBindValue(QStringLiteral("Dog %1").arg(random.bounded(5000)));
        // Each result picks a course from 0 to 99,999 at random, so a course has two results on
        // average and some have none.
        result.addBindValue(QStringLiteral("course%1.jpg").arg(random.bounded(courseCount), 6, 10, QLatin1Char('0')));
        result.addBindValue(QString::number(1 + random.bounded(10)));
        result.addBindValue(QString::number(random.bounded(20)));
        // The time ranges from 30.00 to 59.99. For example, bounded(3000) giving 1234 yields
        // 42.34.
        result.addBindValue(QString::number(30 + random.bounded(3000) / 100.0));
        result.exec();
    }
    db.commit();
}

// The bare query: every row and value read once.
double bareQuery(const QString& sql, int* rows)
{
    // The database is opened before the timer starts, so the connection cost is not counted. Only
    // the query, the row walk and reading each value are timed, and the result is returned in
    // milliseconds.
    CourseDatabase database;
    database.open();
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(database.database());
    // A forward-only query avoids keeping earlier rows for navigating back.
    query.setForwardOnly(true);
    query.exec(sql);
    const int columns = query.record().count();
    *rows = 0;
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            query.value(c);
        ++*rows;
    }
    return timer.nsecsElapsed() / 1e6;
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/kestrova-bench-search";
    QDir().mkpath(folder);
    setProgramFolderForTesting(folder);
    makeLibrary(folder);
    Prompts::startAnswering();
    shared.ImagePath = folder;
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    WindowRegistry& registry = WindowRegistry::instance();
    auto* courses = registry.show<CoursesWindow>();
    QCoreApplication::processEvents();

    // Notes search: click to Courses window shown, median of 5.
    auto* search = registry.show<SearchWindow>();
    search->txtKeywords->setText(phrase);
    std::vector<double> searches;
    std::vector<double> bareSearches;
    int found = 0;
    for (int i = 0; i < 5; ++i) {
        // Each bare query runs just before its click, so the two are measured alternately. The
        // count left in found comes from the last run.
        bareSearches.push_back(bareQuery(CourseSql::notesSearch(phrase), &found));
        QElapsedTimer timer;
        timer.start();
        search->cmdSearch2->click();
        // Events are processed inside the timed span, so work posted by the click is counted up to
        // the window being shown.
        QCoreApplication::processEvents();
        searches.push_back(timer.nsecsElapsed() / 1e6);
    }
    // The Courses window is looked up again and checked for null before being reported.
    courses = registry.find<CoursesWindow>();
    std::printf("notes search: %d courses found, RecordCount %d, Courses window %s\n", found, shared.RecordCount,
                courses && courses->isVisible() ? "shown" : "NOT SHOWN");
    const double searchClick = median(searches);
    const double searchBare = median(bareSearches);

    // Track: click to grid shown, median of 3.
    int results = 0;
    const double trackBare = bareQuery(CourseSql::allResultsByDog(), &results);
    std::vector<double> tracks;
    for (int i = 0; i < 3; ++i) {
        // Any open track window is unloaded, and its deferred deletion is delivered, so each
        // trigger opens a fresh window with no leftover object.
        if (auto* open = registry.find<PerformanceDisplayWindow>())
            registry.unload(open);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer timer;
        timer.start();
        courses->Toolbar1->button(QStringLiteral("Track"))->trigger();
        QCoreApplication::processEvents();
        tracks.push_back(timer.nsecsElapsed() / 1e6);
    }
    auto* track = registry.find<PerformanceDisplayWindow>();
    std::printf("track: %d results read, grid has %d rows\n", results, track->grdDataGrid->model()->rowCount());

    // Scrolling: the grid's scroll bar from top to bottom in 200 steps, each painted.
    QScrollBar* bar = track->grdDataGrid->verticalScrollBar();
    std::vector<double> frames;
    // There are 201 steps, 0 through 200 inclusive. Multiplying before dividing keeps the
    // positions exact: with a range of 10,000, step 37 gives 1,850.
    for (int step = 0; step <= 200; ++step) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * step / 200);
        // The repaint is synchronous, so each step's time includes painting the viewport.
        track->grdDataGrid->viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double slowestFrame = *std::max_element(frames.begin(), frames.end());

    // Each ratio divides the click time by its bare query's time. With a 90 ms click and a 60 ms
    // query, the ratio is 1.50, right at the search target.
    std::printf("notes search, click to Courses window shown: %.1f ms; bare LIKE query: %.1f ms; ratio %.2f "
                "(target <= 1.5)\n",
                searchClick, searchBare, searchClick / searchBare);
    std::printf("Track, click to grid shown: %.1f ms; bare query: %.1f ms; ratio %.2f (target <= 2)\n",
                median(tracks), trackBare, median(tracks) / trackBare);
    std::printf("grid scrolled top to bottom in 200 painted steps: median %.2f ms, slowest %.2f ms a step "
                "(smooth: under 16 ms)\n",
                median(frames), slowestFrame);
    // Every window is unloaded through the registry before the program returns.
    registry.unloadAll();
    return 0;
}
