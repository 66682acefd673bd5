#include "help/maker/WindowPictures.h"

#include "app/FirstSetupWindow.h"
#include "app/SetupWindow.h"
#include "app/SharedState.h"
#include "app/SplashWindow.h"
#include "app/WindowRegistry.h"
#include "courses/CourseMapWindow.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "csv/ImportResultsWindow.h"
#include "dogs/DogsWindow.h"
#include "dogs/StatisticsWindow.h"
#include "help/BrowserWindow.h"
#include "help/UtilitiesWindow.h"
#include "help/maker/SampleLibrary.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScanWindow.h"
#include "printing/PrintCourseWindow.h"
#include "relink/FindMovedFilesWindow.h"
#include "performance/PerformanceDisplayWindow.h"
#include "search/SearchWindow.h"
#include "sheet/CourseSheetModel.h"
#include "sheet/CourseSheetWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>

namespace {

WindowRegistry& registry()
{
    return WindowRegistry::instance();
}

// Lets the window lay itself out and paint.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

CoursesWindow* showCourses()
{
    return registry().show<CoursesWindow>();
}

void pressToolbar(const QString& key)
{
    Toolbar* toolbar = showCourses()->Toolbar1;
    toolbar->ButtonClick(toolbar->button(key));
}

QWidget* splash()
{
    return registry().show<SplashWindow>();
}

QWidget* courses()
{
    return showCourses();
}

QWidget* coursesWithJudgesData()
{
    CoursesWindow* window = showCourses();
    window->cmdJudgeFields->click();
    return window;
}

// The course on show looked at closely, as a double-click on its picture opens it.
QWidget* courseMap()
{
    QLabel* picture = showCourses()->imgCourse;
    const QPoint at(10, 10);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &doubleClick);
    return registry().find<CourseMapWindow>();
}

// A drag with the left button, as a handler draws a selection.
void drag(QWidget* widget, const QPoint& from, const QPoint& to)
{
    const auto send = [widget](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// As after "Load New Image" with the first course's map chosen, the ring selected for cropping.
QWidget* loadImage()
{
    shared.ImageSource = ImageSourceCode::ImageFile;
    shared.PendingImagePath = SampleLibrary::firstCourseMap();
    shared.PendingFilePath = shared.PendingImagePath;
    shared.PendingFilename = QStringLiteral("Riverside Novice Standard.jpg");
    ImageEntryWindow::open();
    auto* window = registry().find<LoadImageWindow>();
    if (window)
        drag(window->Picture1, QPoint(20, 34), QPoint(682, 526));
    return window;
}

QWidget* scan()
{
    pressToolbar(QStringLiteral("Scan"));
    return registry().find<ScanWindow>();
}

QWidget* search()
{
    pressToolbar(QStringLiteral("Search"));
    return registry().find<SearchWindow>();
}

QWidget* results()
{
    pressToolbar(QStringLiteral("Track"));
    return registry().find<PerformanceDisplayWindow>();
}

// The Import Results window over the results window, for a file of two results, one of whose
// columns has a name of its own and one of whose lines does not fit.
QWidget* importResults()
{
    QWidget* over = results();
    if (!over)
        return nullptr;
    CsvTable table;
    table.header = QStringList{"Dog_name", "Filename", "Remarks", "Qualify"};
    table.rows = {{2, {QStringLiteral("Rex"), QStringLiteral("jumpers.jpg"), QStringLiteral("tight turns"), QStringLiteral("Q")}},
                  {3, {QStringLiteral("Ace"), QStringLiteral("jumpers.jpg"), QStringLiteral("clean"), QStringLiteral("Q")}}};
    table.refused = {{4, QStringLiteral("it has 3 values where the header row names 4 columns.")}};
    table.rowCount = table.rows.size();
    table.refusedCount = table.refused.size();
    const QStringList columns{"Dog_name", "Filename", "Notes", "Placement", "Points", "Time", "Qualify"};
    // A child of the results window, so that it goes when the windows are closed.
    auto* window = new ImportResultsWindow(QStringLiteral("/home/handler/trial results.csv"), table, columns, over);
    window->show();
    return window;
}

// The print window on the course shown, as "Print" opens it.
QWidget* print()
{
    pressToolbar(QStringLiteral("Print"));
    return registry().find<PrintCourseWindow>();
}

QWidget* setup()
{
    pressToolbar(QStringLiteral("Setup"));
    return registry().find<SetupWindow>();
}

// As at a first start, proposing the sample program folder.
QWidget* firstSetup()
{
    return registry().show<FirstSetupWindow>();
}

QWidget* utilities()
{
    pressToolbar(QStringLiteral("Kestrova"));
    return registry().find<UtilitiesWindow>();
}

// The register as the Utilities pop-up opens it, a dog chosen.
QWidget* dogs()
{
    utilities()->findChild<QPushButton*>(QStringLiteral("cmdDogs"))->click();
    auto* window = registry().find<DogsWindow>();
    if (window && window->lstDogs->count() > 0)
        window->lstDogs->setCurrentRow(0);
    return window;
}

// The statistics of the register's first dog, as its Statistics key opens them.
QWidget* dogStatistics()
{
    auto* window = static_cast<DogsWindow*>(dogs());
    if (!window)
        return nullptr;
    window->cmdStatistics->click();
    return registry().find<StatisticsWindow>();
}

// The course sheet as the Utilities pop-up opens it, once the pictures in view are shown.
QWidget* sheet()
{
    utilities()->findChild<QPushButton*>(QStringLiteral("cmdSheet"))->click();
    auto* window = registry().find<CourseSheetWindow>();
    if (window) {
        // Drawn once, the cells ask for their pictures.
        window->lstCourses->viewport()->repaint();
        window->model()->thumbnails().waitForDone();
    }
    return window;
}

// As the Utilities pop-up opens it, having looked through the sample library's image folder.
QWidget* findMovedFiles()
{
    utilities()->findChild<QPushButton*>(QStringLiteral("cmdFindMoved"))->click();
    auto* window = registry().find<FindMovedFilesWindow>();
    if (!window)
        return nullptr;
    QEventLoop searched;
    QTimer::singleShot(30000, &searched, &QEventLoop::quit);
    QObject::connect(window, &FindMovedFilesWindow::searchEnded, &searched, &QEventLoop::quit);
    window->search();
    if (window->isSearching())
        searched.exec();
    return window;
}

// The help browser on the manual's first page, as "Help" opens it.
QWidget* help()
{
    QEventLoop loaded;
    QTimer::singleShot(30000, &loaded, &QEventLoop::quit);
    pressToolbar(QStringLiteral("Help"));
    auto* browser = registry().find<BrowserWindow>();
    QObject::connect(browser->brwWebBrowser, &QWebEngineView::loadFinished, &loaded, &QEventLoop::quit);
    loaded.exec();
    // The page is drawn a moment after it has loaded.
    settle(700);
    return browser;
}

}

const std::vector<WindowPicture>& windowPictures()
{
    static const std::vector<WindowPicture> pictures{
        {"splash.png", splash},
        {"courses.png", courses},
        {"courses-judges-data.png", coursesWithJudgesData},
        {"course-map.png", courseMap},
        {"load-image.png", loadImage},
        {"scan.png", scan},
        {"search.png", search},
        {"results.png", results},
        {"import-results.png", importResults},
        {"print.png", print},
        {"setup.png", setup},
        {"first-setup.png", firstSetup},
        {"utilities.png", utilities},
        {"dogs.png", dogs},
        {"dog-statistics.png", dogStatistics},
        {"sheet.png", sheet},
        {"find-moved-files.png", findMovedFiles},
        {"help.png", help},
    };
    return pictures;
}

QString takePicture(const WindowPicture& picture, const QString& folder)
{
    const QString file = folder + QLatin1Char('/') + QString::fromLatin1(picture.file);
    // Each window starts from the library's courses, whatever query the one before handed over.
    shared.CurrentSQL = shared.DefaultCourseSQL;
    QWidget* window = picture.open();
    QString failure;
    if (!window) {
        failure = QStringLiteral("the window for %1 did not open").arg(file);
    } else {
        settle(200);
        if (!window->grab().save(file, "PNG"))
            failure = QStringLiteral("%1 could not be written").arg(file);
    }
    registry().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return failure;
}
