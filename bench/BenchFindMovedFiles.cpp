// Finding moved files in a large library: 50,000 courses whose pictures (stored as Windows paths)
// and design files (stored under a home the library has left) are now in a tree of 100,000 files.
//
// What is timed on each side, by the wall clock and in processor time (user + system):
// - Kestrova: from Search pressed in the Find Moved Files window (already open, its library open)
//   to the search's end and the table filled and drawn. This takes in reading the 50,000 courses,
//   walking and indexing the tree, matching, and letting go of the previous search's table.
//   Processor time is that of the whole process, every thread.
// - find: `find TREE -type f` started as a process (its start-up counted, as the search's reading
//   of the library is) until it has ended and its listing, read through a pipe, is all read.
//   Processor time is that of the find process.
// Both list the same tree from the same cache state: each runs once unmeasured first, so that the
// tree's folders and the library are in memory for both, then they take turns, seven times. The
// figures are the medians (the fastest beside them); the wall clock ratio is the one judged, the
// processor time ratio is the steadier one on a machine busy with other work.
// Run by hand: bench_find_moved_files [folder]
// The library and the tree are generated once into the folder and reused by later runs.

#include "app/Prompts.h"
#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "relink/FindMovedFilesWindow.h"
#include "relink/MovedFilesModel.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int courseCount = 50000;
constexpr int filesPerFolder = 250;

QString courseName(int i)
{
    return QStringLiteral("course%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Pictures and design files in folders of 250, as a library sorted by trial day keeps them.
QString placeNow(const QString& tree, const QString& kind, int i, const QString& extension)
{
    return QStringLiteral("%1/%2/%3/%4.%5").arg(tree, kind).arg(i / filesPerFolder, 4, 10, QLatin1Char('0'))
        .arg(courseName(i), extension);
}

void makeLibrary(const QString& folder, const QString& tree)
{
    if (QFile::exists(folder + "/Courses1.mdb"))
        return;
    std::printf("generating %d courses and %d files in %s ...\n", courseCount, 2 * courseCount, qPrintable(folder));
    for (int i = 0; i < courseCount; ++i) {
        for (const auto& [kind, extension] : {std::pair{QStringLiteral("Pictures"), QStringLiteral("jpg")},
                                              std::pair{QStringLiteral("Designs"), QStringLiteral("cdp")}}) {
            const QString path = placeNow(tree, kind, i, extension);
            if (i % filesPerFolder == 0)
                QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(path));
        }
    }
    CourseDatabase library;
    library.open();
    QSqlQuery query(library.database());
    query.exec(QStringLiteral("BEGIN"));
    query.prepare(QStringLiteral("INSERT INTO Courses (Filename, ImagePath, FilePath) VALUES (?, ?, ?)"));
    for (int i = 0; i < courseCount; ++i) {
        query.addBindValue(courseName(i) + QStringLiteral(".cdp"));
        query.addBindValue(QStringLiteral("C:\\Program Files\\Kestrova\\images\\%1.JPG").arg(courseName(i)));
        query.addBindValue(QStringLiteral("/home/formerhandler/Kestrova/Designs/%1.cdp").arg(courseName(i)));
        if (!query.exec())
            qFatal("generating: %s", qPrintable(query.lastError().text()));
    }
    query.exec(QStringLiteral("COMMIT"));
}

// `find` listing the tree, its names read to the end; the time in milliseconds and the files listed.
double findListing(const QString& tree, int* files)
{
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.start(QStringLiteral("find"), {tree, QStringLiteral("-type"), QStringLiteral("f")});
    QByteArray listing;
    while (find.waitForReadyRead(-1))
        listing += find.readAllStandardOutput();
    find.waitForFinished(-1);
    listing += find.readAllStandardOutput();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *files = int(listing.count('\n'));
    return elapsed;
}

// Search pressed to the table filled and drawn; the time in milliseconds and the files found.
double searchToTable(FindMovedFilesWindow* window, int* found)
{
    QSignalSpy ended(window, &FindMovedFilesWindow::searchEnded);
    QElapsedTimer timer;
    timer.start();
    window->cmdSearch->click();
    if (!ended.wait(600000))
        qFatal("the search did not end");
    window->grdMoved->grab();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *found = 0;
    for (int row = 0; row < window->moved()->rowCount(); ++row)
        *found += window->moved()->file(row).candidates.size() == 1 ? 1 : 0;
    return elapsed;
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/kestrova-bench-moved";
    const QString tree = folder + QStringLiteral("/Kestrova now");
    QDir().mkpath(folder);
    setProgramFolderForTesting(folder);
    makeLibrary(folder, tree);
    Prompts::startAnswering();
    shared.AppPath = folder;

    auto* window = WindowRegistry::instance().show<FindMovedFilesWindow>();
    window->addFolder(tree);
    int listed = 0;
    int found = 0;
    findListing(tree, &listed);
    searchToTable(window, &found);
    std::vector<double> bySearch, byFind, searchProcessor, findProcessor;
    const QString loadBefore = loadAverage();
    for (int i = 0; i < 7; ++i) {
        double before = processorMilliseconds(RUSAGE_CHILDREN);
        byFind.push_back(findListing(tree, &listed));
        findProcessor.push_back(processorMilliseconds(RUSAGE_CHILDREN) - before);
        before = processorMilliseconds(RUSAGE_SELF);
        bySearch.push_back(searchToTable(window, &found));
        searchProcessor.push_back(processorMilliseconds(RUSAGE_SELF) - before);
    }
    const auto fastest = [](const std::vector<double>& values) {
        return *std::min_element(values.cbegin(), values.cend());
    };
    std::printf("files in the tree: %d listed by find; files found once by the search: %d of %d\n", listed, found,
                window->moved()->rowCount());
    std::printf("wall clock: Search to the table filled %.1f ms (fastest %.1f); find listing the tree %.1f ms "
                "(fastest %.1f); ratio %.2f (target <= 2.0)\n",
                median(bySearch), fastest(bySearch), median(byFind), fastest(byFind), median(bySearch) / median(byFind));
    std::printf("processor time (user + system): search %.1f ms (fastest %.1f), find %.1f ms (fastest %.1f); "
                "ratio %.2f\n",
                median(searchProcessor), fastest(searchProcessor), median(findProcessor), fastest(findProcessor),
                median(searchProcessor) / median(findProcessor));
    std::printf("load average over the last minute: %s before, %s after\n", qPrintable(loadBefore),
                qPrintable(loadAverage()));
    return 0;
}
