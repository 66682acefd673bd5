// The Help key pressed in the Courses window until the manual's first page has loaded in the help
// browser and is shown. Cold: the first press in a fresh process, which starts the web engine
// (each measured in a process of its own). Warm: pressed again after the help browser was closed,
// and pressed while it is still open. Run by hand: bench_help_key [runs]

#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "help/BrowserWindow.h"
#include "help/Manual.h"
#include "help/WebEngineStart.h"
#include "BenchSupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

namespace {

// Milliseconds from the press until the manual's first page has loaded with the window shown;
// negative when it did not within half a minute.
double pressHelp(CoursesWindow* courses)
{
    QElapsedTimer clock;
    QEventLoop loaded;
    QTimer::singleShot(30000, &loaded, [&loaded] { loaded.exit(1); });
    QMetaObject::Connection watch;
    // The browser exists only once Help has loaded it: watch for its page as soon as it does.
    const auto watchBrowser = [&] {
        BrowserWindow* browser = WindowRegistry::instance().find<BrowserWindow>();
        watch = QObject::connect(browser->brwWebBrowser, &QWebEngineView::loadFinished, &loaded,
                                 [&loaded, browser](bool ok) {
                                     if (ok && browser->isVisible()
                                         && browser->brwWebBrowser->url().toString() == Manual::homeAddress())
                                         loaded.exit(0);
                                 });
    };
    if (WindowRegistry::instance().find<BrowserWindow>())
        watchBrowser();
    Toolbar* toolbar = courses->Toolbar1;
    clock.start();
    toolbar->ButtonClick(toolbar->button(QStringLiteral("Help")));
    if (!watch)
        watchBrowser();
    const int failed = loaded.exec();
    const double elapsed = clock.nsecsElapsed() / 1e6;
    QObject::disconnect(watch);
    return failed ? -1 : elapsed;
}

void closeHelp()
{
    if (BrowserWindow* browser = WindowRegistry::instance().find<BrowserWindow>())
        browser->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every window goes before the web engine does.
void closeAll()
{
    WindowRegistry::instance().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A program folder holding a small library and the manual as the build made it.
bool makeProgramFolder(const QTemporaryDir& folder)
{
    setProgramFolderForTesting(folder.path());
    shared = SharedState{};
    shared.ImagePath = folder.path();
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    QFile::copy(QStringLiteral(":/blank.jpg"), folder.filePath(QStringLiteral("blank.jpg")));
    CourseDatabase database;
    database.open();
    return QFile::link(QStringLiteral(KESTROVA_BUILT_MANUAL), folder.filePath(QStringLiteral("manual")));
}

}

int main(int argc, char* argv[])
{
    prepareWebEngine();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !makeProgramFolder(folder)) {
        std::fprintf(stderr, "cannot make the program folder with the manual\n");
        return 1;
    }
    auto* courses = WindowRegistry::instance().show<CoursesWindow>();

    if (application.arguments().contains(QStringLiteral("--cold"))) {
        std::printf("%.1f\n", pressHelp(courses));
        closeAll();
        return 0;
    }

    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;
    std::vector<double> cold;
    for (int i = 0; i < std::min(runs, 5); ++i)
        cold.push_back(runChild({QStringLiteral("--cold")}).value(0).toDouble()); // a fresh process

    const double first = pressHelp(courses);
    std::vector<double> afterClosing;
    std::vector<double> whileOpen;
    for (int i = 0; i < runs; ++i) {
        closeHelp();
        afterClosing.push_back(pressHelp(courses));
        whileOpen.push_back(pressHelp(courses));
    }
    for (const std::vector<double>* figures : {&cold, &afterClosing, &whileOpen}) {
        if (std::any_of(figures->begin(), figures->end(), [](double ms) { return ms < 0; })) {
            std::fprintf(stderr, "the manual's first page did not load\n");
            closeAll();
            return 1;
        }
    }
    const double warm = median(afterClosing);
    std::printf("Help key to the manual's first page shown\n");
    std::printf("  cold (first press in a new process, web engine starting), median of %zu: %.1f ms\n",
                cold.size(), median(cold));
    std::printf("  first press in this process: %.1f ms\n", first);
    std::printf("  warm, help browser closed before, median of %d: %.1f ms\n", runs, warm);
    std::printf("  warm, help browser still open, median of %d: %.1f ms\n", runs, median(whileOpen));
    std::printf("  ratio warm / cold: %.3f (no target: figures for the record)\n", warm / median(cold));
    std::printf("  peak resident memory of this process: %.0f MB\n", peakResidentMegabytes());
    closeAll();
    return 0;
}
