// A dog's statistics in a large library: 50,000 courses and 200,000 results, one dog with 5,000
// runs. The Statistics window from opening to its tables and four charts drawn, next to a bare
// SQLite query through the C API computing the same sums (the same join, grouped by level and
// event); then a filter changed to everything redrawn, against half that bare query; and the peak
// memory of a process that only opens the window. Both sides are timed in a running process,
// start-up counted on neither, the median of nine.
// Run by hand: bench_dog_statistics [folder]
// The library is generated once into the folder and reused by later runs.

#include "app/Prompts.h"
#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "dogs/DogRegister.h"
#include "dogs/StatisticsWindow.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

// Generates a course library once in the given folder, then times the Statistics window against
// one SQLite query over the C API that computes the same per-level, per-event sums for one dog's
// results. makeLibrary and the program folder must be in place before benchDogOf or any window
// opens the library. Each of nine rounds times the bare query, opens and draws the window, then
// times the bare query and the window with the level set to Masters, and unloads every window. A
// child run with --memory only opens the window and prints its peak resident memory.
constexpr int courseCount = 50000;
constexpr int resultCount = 200000;
constexpr int benchDogRuns = 5000;
const QString benchDog = QStringLiteral("Benchmark Bess");

void exec(QSqlQuery& query)
{
    if (!query.exec())
        qFatal("generating: %s", qPrintable(query.lastError().text()));
}

void makeLibrary(const QString& folder)
{
    // Only the file's presence is checked, so any later run on the same folder reuses the library
    // as it stands.
    if (QFile::exists(folder + "/Courses1.mdb"))
        return;
    std::printf("generating %d courses and %d results in %s ...\n", courseCount, resultCount, qPrintable(folder));
    CourseDatabase library;
    library.open();
    QSqlDatabase db = library.database();
    QSqlQuery query(db);
    // One transaction around all 250,000 inserts, so no insert commits on its own.
    query.exec(QStringLiteral("BEGIN"));
    const QStringList levels{"Novice", "Open", "Excellent", "Masters"};
    const QStringList events{"Standard", "Jumpers", "FAST"};
    // A fixed seed, so every generation makes the same library.
    QRandomGenerator random(17);
    query.prepare(QStringLiteral("INSERT INTO Courses (Sanction, Lvl, Event, Judge, Date, SCT_large, Yards_large, "
                                 "SCT_midi, Yards_midi, SCT_mini, Yards_mini, Filename) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < courseCount; ++i) {
        // Yards run from 120 to 199; the large SCT is yards / 3.5, so 140 yards gives 40.
        const int yards = 120 + random.bounded(80);
        query.addBindValue(i % 3 == 0 ? "USDAA" : "AKC");
        query.addBindValue(levels[random.bounded(levels.size())]);
        query.addBindValue(events[random.bounded(events.size())]);
        query.addBindValue(QStringLiteral("Judge %1").arg(random.bounded(40)));
        query.addBindValue(QStringLiteral("%1/%2/%3").arg(1 + random.bounded(12)).arg(1 + random.bounded(28)).arg(2015 + random.bounded(10)));
        query.addBindValue(QString::number(yards / 3.5, 'f', 0));
        query.addBindValue(QString::number(yards));
        query.addBindValue(QString::number(yards / 3.2, 'f', 0));
        query.addBindValue(QString::number(yards - 10));
        query.addBindValue(QString::number(yards / 3.0, 'f', 0));
        query.addBindValue(QString::number(yards - 20));
        query.addBindValue(QStringLiteral("course%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        exec(query);
    }
    const QStringList results{"Q", "NQ", "E", "q", "Yes"};
    query.prepare(QStringLiteral("INSERT INTO DogData (Dog_name, Filename, Placement, Points, Time, Qualify) "
                                 "VALUES (?,?,?,?,?,?)"));
    for (int i = 0; i < resultCount; ++i) {
        // Every 40th result (200,000 / 5,000) goes to the benchmark dog, at i = 0, 40, 80 and so
        // on, which is exactly 5,000 runs.
        const bool bess = i % (resultCount / benchDogRuns) == 0;
        query.addBindValue(bess ? benchDog : QStringLiteral("Dog %1").arg(random.bounded(800)));
        // bounded(courseCount) stays below 50,000, so every result names a course that exists.
        query.addBindValue(QStringLiteral("course%1.jpg").arg(random.bounded(courseCount), 6, 10, QLatin1Char('0')));
        query.addBindValue(QString::number(1 + random.bounded(8)));
        query.addBindValue(QString::number(random.bounded(20)));
        query.addBindValue(QStringLiteral("%1.%2").arg(25 + random.bounded(30)).arg(random.bounded(100), 2, 10, QLatin1Char('0')));
        // Mixed spellings and case, so the trim and upper mapping is exercised; in the bare query
        // "q" and "Yes" count as qualifying.
        query.addBindValue(results[random.bounded(results.size())]);
        exec(query);
    }
    query.exec(QStringLiteral("COMMIT"));
    DogRegister dogs(db);
    // Every dog named in the results is registered. The benchmark dog then gets the Large class,
    // because the bare query reads only the _large columns.
    dogs.addDogsOfResults();
    // Taken by value so the copy can be changed and passed to update.
    for (Dog dog : dogs.dogs())
        if (dog.name == benchDog) {
            dog.heightClass = HeightClass::Large;
            dogs.update(dog);
        }
}

// The same join and sums through SQLite's C API alone; the time in milliseconds.
double bareQuery(const QString& path, const QString& level, int* runs)
{
    // The timer starts before the database opens, so the bare side pays for its connection and
    // prepare too.
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Each result joins only the lowest CourseId with its Filename, so a repeated filename cannot
    // multiply its rows. An empty ?2 turns the level filter off.
    const char* sql =
        "SELECT c.Lvl, c.Event, count(*), "
        "sum(upper(trim(d.Qualify)) IN ('Q', 'YES', '1')), sum(upper(trim(d.Qualify)) IN ('NQ', 'NO', '0')), "
        "sum(upper(trim(d.Qualify)) = 'E'), "
        "sum(d.Placement = '1'), sum(d.Placement = '2'), sum(d.Placement = '3'), sum(d.Placement = '4'), "
        "sum(CAST(d.Points AS REAL)), avg(CAST(c.Yards_large AS REAL) / CAST(d.Time AS REAL)), "
        "max(CAST(c.Yards_large AS REAL) / CAST(d.Time AS REAL)), avg(CAST(c.SCT_large AS REAL) - CAST(d.Time AS REAL)) "
        "FROM DogData d LEFT JOIN Courses c ON c.CourseId = "
        "(SELECT CourseId FROM Courses WHERE Filename = d.Filename ORDER BY CourseId LIMIT 1) "
        "WHERE lower(trim(d.Dog_name)) = lower(?1) AND (?2 = '' OR c.Lvl = ?2) GROUP BY c.Lvl, c.Event";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        qFatal("bare query: %s", sqlite3_errmsg(db));
    const QByteArray dog = benchDog.toUtf8();
    const QByteArray wanted = level.toUtf8();
    // dog and wanted stay alive until finalize below, as SQLITE_STATIC requires.
    sqlite3_bind_text(statement, 1, dog.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, wanted.constData(), -1, SQLITE_STATIC);
    *runs = 0;
    // Column 2 is each group's count, so the sum is the dog's total runs; unfiltered that is
    // 5,000.
    while (sqlite3_step(statement) == SQLITE_ROW)
        *runs += sqlite3_column_int(statement, 2);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

Dog benchDogOf()
{
    CourseDatabase library;
    library.open();
    for (const Dog& dog : DogRegister(library.database()).dogs())
        if (dog.name == benchDog)
            return dog;
    // qFatal does not return, so no value is needed after it.
    qFatal("no benchmark dog");
}

// Every table and chart painted, as the window and its tabs show them.
void drawEverything(StatisticsWindow* window)
{
    // Pending events run first, so the grab paints the window after it has finished its current
    // work.
    QCoreApplication::processEvents();
    window->grab();
    // Each chart view is rendered on its own, including charts on tabs that are not current.
    for (QChartView* view : {window->chtByMonth, window->chtSpeed, window->chtByLevel, window->chtPlacements})
        view->grab();
}

double openWindow(const Dog& dog, int* runs)
{
    QElapsedTimer timer;
    timer.start();
    auto* window = WindowRegistry::instance().show<StatisticsWindow>();
    window->showDogs({dog});
    drawEverything(window);
    // The elapsed time is taken before the runs are read, so that lookup is not timed.
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *runs = window->statistics().table.last().tally.runs;
    return elapsed;
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const bool memoryOnly = argc > 2 && qstrcmp(argv[2], "--memory") == 0;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/kestrova-bench-dogs";
    QDir().mkpath(folder);
    // The folder is set before makeLibrary and benchDogOf, both of which open the library through
    // CourseDatabase.
    setProgramFolderForTesting(folder);
    makeLibrary(folder);
    Prompts::startAnswering();
    shared.AppPath = folder;
    const Dog dog = benchDogOf();

    if (memoryOnly) {
        int runs = 0;
        openWindow(dog, &runs);
        std::printf("%.1f\n", peakResidentMegabytes());
        return 0;
    }

    std::vector<double> opened, bare, filtered, bareFiltered;
    int windowRuns = 0, bareRuns = 0, filteredRuns = 0, bareFilteredRuns = 0;
    for (int i = 0; i < 9; ++i) {
        // The bare query runs first in each round, so its file reads warm the cache that the
        // window then uses.
        bare.push_back(bareQuery(CourseDatabase::filePath(), QString(), &bareRuns));
        opened.push_back(openWindow(dog, &windowRuns));
        auto* window = WindowRegistry::instance().find<StatisticsWindow>();

        bareFiltered.push_back(bareQuery(CourseDatabase::filePath(), QStringLiteral("Masters"), &bareFilteredRuns));
        QElapsedTimer timer;
        timer.start();
        // The timer is already running, so the window's response to the new level and the full
        // redraw are both counted.
        window->cboLevel->setCurrentText(QStringLiteral("Masters"));
        drawEverything(window);
        filtered.push_back(timer.nsecsElapsed() / 1e6);
        filteredRuns = window->statistics().table.last().tally.runs;
        WindowRegistry::instance().unloadAll();
        // Deferred deletions are delivered here, so no unloaded window lives on into the next
        // round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The child is a fresh process, so its peak is not raised by the nine rounds above; only its
    // first output line is read.
    const double memory = runChild({folder, QStringLiteral("--memory")}).value(0).toDouble();

    std::printf("runs of %s: window %d, bare query %d; with level Masters: %d and %d\n", qPrintable(benchDog),
                windowRuns, bareRuns, filteredRuns, bareFilteredRuns);
    // Example: a 54 ms window against a 40 ms bare query gives 1.35, within the 1.5 target.
    std::printf("statistics window to table and charts drawn: %.1f ms; bare query: %.1f ms; ratio %.2f (target <= 1.5)\n",
                median(opened), median(bare), median(opened) / median(bare));
    std::printf("filter changed to everything redrawn: %.1f ms; bare query with that filter: %.1f ms; "
                "ratio to the bare query without it %.2f (target <= 0.5)\n",
                median(filtered), median(bareFiltered), median(filtered) / median(bare));
    std::printf("peak resident memory of a process opening the window: %.1f MB (target <= 200)\n", memory);
    return 0;
}
