// The course sheet over a library of 50,000 courses whose thumbnails are already in the desktop's
// cache (warm): the window shown to its first screen of thumbnails drawn (target <= 150 ms),
// scrolled from end to end a frame at a time with each frame drawn (target: every frame under
// 16 ms), and the process's peak resident memory (target <= 300 MB). Each time is given on the
// clock and on the processor: on a busy machine the clock also counts the turns of other programs.
// Run by hand: bench_course_sheet [folder]
// The library, its 500 distinct pictures and their thumbnails are made once into the folder and
// reused; the sheet is measured in a process of its own, so that its memory is its own.

#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "sheet/CourseSheetModel.h"
#include "sheet/CourseSheetWindow.h"
#include "thumbnails/ThumbnailCache.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QSqlQuery>

#include <cstdio>
#include <ctime>

namespace {

constexpr int courses = 50000;
constexpr int distinctPictures = 500;

void makeLibrary(const QString& folder)
{
    if (QFile::exists(folder + "/Courses1.mdb"))
        return;
    std::printf("generating %d courses, %d pictures and their thumbnails in %s ...\n", courses, distinctPictures,
                qPrintable(folder));
    std::fflush(stdout);
    QDir().mkpath(folder + "/pictures");
    ThumbnailCache cache;
    for (int i = 0; i < distinctPictures; ++i) {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 7 % 360, 60 + i % 150, 200));
        const QString path = QStringLiteral("%1/pictures/course%2.jpg").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
        picture.save(path, "JPG", 85);
        cache.thumbnail(path, ThumbnailCache::SizeClass::Normal);
    }
    CourseDatabase database;
    database.open();
    QSqlDatabase db = database.database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath, Judge, Lvl, Event, Date, Notes) "
                                  "values (?, ?, ?, ?, ?, ?, ?)"));
    const QStringList events{"Standard", "Jumpers", "Snooker", "Gamblers"};
    const QStringList levels{"Novice", "Open", "Excellent", "Masters"};
    for (int i = 0; i < courses; ++i) {
        insert.addBindValue(QStringLiteral("course%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        insert.addBindValue(
            QStringLiteral("%1/pictures/course%2.jpg").arg(folder).arg(i % distinctPictures, 3, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Judge %1").arg(i % 31));
        insert.addBindValue(levels[i % levels.size()]);
        insert.addBindValue(events[i / 7 % events.size()]);
        insert.addBindValue(QDate(2010, 1, 1).addDays(i / 5).toString(Qt::ISODate));
        insert.addBindValue(QStringLiteral("Weaves after the tunnel, then a serpentine to the table. %1").arg(i));
        insert.exec();
    }
    db.commit();
}

// The rows whose cells the view shows now.
QList<int> rowsInView(const QListView* view)
{
    QList<int> rows;
    const QRect shown = view->viewport()->rect();
    const QModelIndex first = view->indexAt(QPoint(view->gridSize().width() / 2, view->gridSize().height() / 2));
    for (int row = qMax(0, first.row() - 20); row < view->model()->rowCount(); ++row) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        if (cell.top() > shown.bottom())
            break;
        if (cell.intersects(shown))
            rows << row;
    }
    return rows;
}

// The time this thread has spent on the processor, in milliseconds: what a frame cost, whatever
// else the machine was doing meanwhile.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct FrameFigures
{
    double mean = 0;
    double p99 = 0;
    double longest = 0;
    long over = 0; // frames of 16 ms or more
};

FrameFigures figuresOf(std::vector<double> frames)
{
    FrameFigures figures;
    for (double frame : frames) {
        figures.mean += frame / frames.size();
        figures.over += frame >= 16.0 ? 1 : 0;
    }
    std::sort(frames.begin(), frames.end());
    figures.p99 = frames[frames.size() * 99 / 100];
    figures.longest = frames.back();
    return figures;
}

// The time all of this process's threads have spent on the processor, in milliseconds.
double processMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool thumbnailsShown(const QListView* view, const QList<int>& rows)
{
    for (int row : rows) {
        const auto state = CourseSheetModel::PictureState(
            view->model()->index(row, 0).data(CourseSheetModel::PictureStateRole).toInt());
        if (state != CourseSheetModel::PictureState::Shown)
            return false;
    }
    return true;
}

int measure(const QString& folder)
{
    setProgramFolderForTesting(folder);
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;

    QElapsedTimer clock;
    clock.start();
    const double processorAtStart = processMilliseconds();
    auto* sheet = WindowRegistry::instance().show<CourseSheetWindow>();
    QListView* view = sheet->lstCourses;
    QCoreApplication::processEvents();
    const QList<int> firstCells = rowsInView(view);
    while (!thumbnailsShown(view, firstCells))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    sheet->repaint();
    const double firstScreen = clock.nsecsElapsed() / 1e6;
    const double firstScreenOnProcessor = processMilliseconds() - processorAtStart;

    // A quick scroll: half a cell's height each frame, every frame drawn before the next.
    QScrollBar* bar = view->verticalScrollBar();
    const int step = view->gridSize().height() / 2;
    std::vector<double> frames;
    std::vector<double> framesOnProcessor;
    for (int value = 0; value <= bar->maximum() + step - 1; value += step) {
        clock.start();
        const double processorBefore = threadMilliseconds();
        bar->setValue(qMin(value, bar->maximum()));
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        frames.push_back(clock.nsecsElapsed() / 1e6);
        framesOnProcessor.push_back(threadMilliseconds() - processorBefore);
    }
    const FrameFigures wall = figuresOf(frames);
    const FrameFigures processor = figuresOf(framesOnProcessor);
    std::printf("%d %d %.1f %zu %.2f %.2f %.2f %ld %.0f %d %.2f %.2f %.2f %ld %.1f\n", sheet->model()->rowCount(),
                int(firstCells.size()), firstScreen, frames.size(), wall.mean, wall.p99, wall.longest, wall.over,
                peakResidentMegabytes(), sheet->model()->pagesRead(), processor.mean, processor.p99,
                processor.longest, processor.over, firstScreenOnProcessor);
    WindowRegistry::instance().unloadAll();
    return 0;
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const bool measuring = argc > 2 && qstrcmp(argv[1], "--measure") == 0;
    const QString folder = measuring ? QString::fromLocal8Bit(argv[2])
                         : argc > 1  ? QString::fromLocal8Bit(argv[1])
                                     : QDir::tempPath() + "/kestrova-bench-sheet";
    // The desktop's cache of thumbnails, the library's own, so that a run leaves the user's alone.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder + "/cache"));
    if (measuring)
        return measure(folder);

    QDir().mkpath(folder);
    setProgramFolderForTesting(folder);
    makeLibrary(folder);
    const QList<QByteArray> figures = runChild({QStringLiteral("--measure"), folder});
    if (figures.size() < 15)
        qFatal("the measurement printed too little");
    std::printf("course sheet, %s courses, thumbnails warm in the cache\n", figures[0].constData());
    std::printf("  first screen (%s cells) with thumbnails drawn: %s ms (target <= 150)\n", figures[1].constData(),
                figures[2].constData());
    std::printf("  the same on the processor (all threads together): %s ms\n", figures[14].constData());
    std::printf("  scrolled end to end in %s frames: mean %s ms, 99th percentile %s ms, longest %s ms; "
                "%s frames of 16 ms or more (target: none)\n",
                figures[3].constData(), figures[4].constData(), figures[5].constData(), figures[6].constData(),
                figures[7].constData());
    std::printf("  the same frames on the processor (the window's thread alone): mean %s ms, 99th percentile %s ms, "
                "longest %s ms; %s frames of 16 ms or more\n",
                figures[10].constData(), figures[11].constData(), figures[12].constData(), figures[13].constData());
    std::printf("  pages of particulars read: %s of %d\n", figures[9].constData(),
                (courses + CourseSheetModel::pageRows - 1) / CourseSheetModel::pageRows);
    std::printf("  peak resident memory: %s MB (target <= 300)\n", figures[8].constData());
    QFile load(QStringLiteral("/proc/loadavg"));
    std::printf("  load average (1, 5, 15 minutes): %s\n",
                load.open(QIODevice::ReadOnly) ? load.readAll().trimmed().constData() : "unknown");
    return 0;
}
