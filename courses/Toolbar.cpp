/*
 * Builds the Courses window's command bar from a fixed table of buttons and carries out the
 * command each one names. Each action's data holds its key, and ButtonClick dispatches on that
 * key. A command may show a window, open a picture or PDF, or start the course design program,
 * after setting the fields of shared that go with it. Failures arrive as AppError: a description
 * is printed on the Courses background and shown in a message, and the Courses window's Cancel is
 * clicked.
 */
#include "courses/Toolbar.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SetupWindow.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDesignLaunch.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "help/BrowserWindow.h"
#include "help/Manual.h"
#include "help/UtilitiesWindow.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/ScanWindow.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfOpening.h"
#include "performance/PerformanceDisplayWindow.h"
#include "printing/PrintCourseWindow.h"
#include "search/SearchWindow.h"
#include "video/MediaPlayerWindow.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// One button of the bar: its caption, the key naming its command, its tooltip and its icon's
// resource path. Some captions end in a space; the accessible name is trimmed.
struct ButtonSpec
{
    const char* caption;
    const char* key;
    const char* toolTip;
    const char* picture;
};

// Left to right.
const ButtonSpec buttons[] = {
    {"Load New Image", "Load", "Load new image from file or scanner", ":/toolbar/load.png"},
    {"Search Courses", "Search", "Search Course Database", ":/toolbar/search.png"},
    {"Track Dog ", "Track", "Display performance stats on a dog", ":/toolbar/track.png"},
    {"Scan Course", "Scan", "Scan course into database", ":/toolbar/scan.png"},
    {"Load Course", "CleanRun", "Load course from course design software", ":/toolbar/design.png"},
    {"Print ", "Print", "Print currently displayed course", ":/toolbar/print.png"},
    {"Help", "Help", "Access online help", ":/toolbar/help.png"},
    {"Setup", "Setup", "Change the folders and programs Kestrova works with", ":/toolbar/setup.png"},
    {"Video", "Video", "Add or display video clip", ":/toolbar/video.png"},
    {"Kestrova/Utilities", "Kestrova", "Version and Utilities Menu", ":/toolbar/utilities.png"},
};

// Height of the bar in twips, passed through twips() before setGeometry.
constexpr int toolbarHeight = 870;
// Where "Help" puts the help browser, in twips.
constexpr int helpTop = 1080;
constexpr int helpHeight = 7900;
// Error number a file dialog's failure is compared with: that case is never reported as
// unexpected.
constexpr long cancelledDialog = 32755;

}

// The bar is a child of the Courses window, takes that window's width at construction and cannot
// be moved.
Toolbar::Toolbar(CoursesWindow& courses)
    : QToolBar(&courses), m_courses(courses)
{
    setObjectName(QStringLiteral("Toolbar1"));
    setAccessibleName(QStringLiteral("Commands"));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    setGeometry(0, 0, courses.width(), twips(toolbarHeight));
    for (const ButtonSpec& spec : buttons) {
        QAction* action = addAction(QIcon(QString::fromLatin1(spec.picture)), QString::fromUtf8(spec.caption));
        action->setObjectName(QString::fromLatin1(spec.key));
        // The key goes into objectName and into data; button() and ButtonClick compare against
        // data.
        action->setData(QString::fromLatin1(spec.key));
        action->setToolTip(QString::fromUtf8(spec.toolTip));
        // widgetForAction can give null, so the accessible name is set only when a widget stands
        // for the action.
        if (QWidget* widget = widgetForAction(action))
            widget->setAccessibleName(QString::fromUtf8(spec.caption).trimmed());
    }
    connect(this, &QToolBar::actionTriggered, this, &Toolbar::ButtonClick);
}

// Finds an action by the key in its data, comparing case-sensitively; null when no button has that
// key.
QAction* Toolbar::button(const QString& key) const
{
    for (QAction* action : actions()) {
        if (action->data().toString() == key)
            return action;
    }
    return nullptr;
}

void Toolbar::ButtonClick(QAction* button)
{
    // Reset before every command. Only Scan, Load Course and a picture file set a source of their
    // own.
    shared.ImageSource = ImageSourceCode::None;
    const QString key = button->data().toString();
    try {
        if (key == QLatin1String("Scan")) {
            shared.ImageSource = ImageSourceCode::Scanner;
            WindowRegistry::instance().show<ScanWindow>();
        } else if (key == QLatin1String("Kestrova")) {
            WindowRegistry::instance().show<UtilitiesWindow>();
        } else if (key == QLatin1String("Setup")) {
            WindowRegistry::instance().show<SetupWindow>();
        } else if (key == QLatin1String("Search")) {
            WindowRegistry::instance().show<SearchWindow>();
        } else if (key.isEmpty()) {
            // An action without a key gets a prompt; a non-empty key that matches no branch does
            // nothing.
            Prompts::message(&m_courses, QStringLiteral("No Option Chosen!"));
        } else if (key == QLatin1String("Help")) {
            openHelp();
        } else if (key == QLatin1String("Track")) {
            shared.CurrentSQL = CourseSql::allResultsByDog();
            WindowRegistry::instance().show<PerformanceDisplayWindow>();
        } else if (key == QLatin1String("Load")) {
            loadImageFile();
        } else if (key == QLatin1String("Video")) {
            // VideoClipMode is 1 when the current course has a video path and 0 when that field is
            // empty.
            shared.VideoClipMode = m_courses.fieldText(CoursesWindow::videoPathField).isEmpty() ? 0 : 1;
            MediaPlayerWindow::open();
        } else if (key == QLatin1String("CleanRun")) {
            shared.ImageSource = ImageSourceCode::CourseDesign;
            openDesignFile();
        } else if (key == QLatin1String("Print")) {
            showPrintWindow();
        }
    } catch (const AppError& error) {
        // An AppError with an empty description is dropped with no message and no Cancel.
        if (!error.description().isEmpty())
            reportFailure(error.description());
    }
}

void Toolbar::loadImageFile()
{
    // repaint() paints the picture at once, before the modal file dialog takes over.
    m_courses.imgCourse->repaint();
    Prompts::FileDialog dialog;
    dialog.filter = QStringLiteral("JPEG File (*.jpg)|*.jpg|GIF File (*.gif)|*.gif|PNG File (*.png)|*.png|"
                                   "TIFF File (*.tif)|*.tif|BMP File (*.bmp)|*.bmp|PDF File (*.pdf)|*.pdf|"
                                   "All Files (*.*)|*.*");
    dialog.folder = shared.ImagePath;
    dialog.proposedName = QStringLiteral("*.jpg; *.gif; *.bmp");
    dialog.title = QStringLiteral("Open Image File");
    dialog.defaultSuffix = QStringLiteral("jpg");
    QString path;
    try {
        path = Prompts::openFileName(&m_courses, dialog);
    } catch (const AppError& error) {
        // A cancelled dialog stays silent and any other failure shows its number; both end with
        // Cancel.
        if (error.number() != cancelledDialog)
            Prompts::message(&m_courses, QStringLiteral("Unexpected Error ") + QString::number(error.number()));
        m_courses.cmdCancel->click();
        return;
    }
    // An empty name returns without clicking Cancel, unlike a failure of the dialog.
    if (path.isEmpty())
        return;
    openPictureFile(path);
}

void Toolbar::openPictureFile(const QString& path)
{
    // A PDF takes its own route. Any other file reaches the image entry window through the pending
    // fields of shared, set before ImageEntryWindow::open runs.
    if (PdfDocument::isPdf(path)) {
        loadPdfFile(path);
        return;
    }
    shared.PendingFilePath = path;
    shared.PendingFilename = QFileInfo(path).fileName();
    shared.PendingImagePath = path;
    shared.ImageSource = ImageSourceCode::ImageFile;
    skipOnError([] { ImageEntryWindow::open(); });
}

// A PDF's pages are drawn first, by the PDF reader, and the pages chosen open one by one.
void Toolbar::loadPdfFile(const QString& path)
{
    // When PdfOpening::open gives false, Cancel is clicked, as after a failed dialog.
    if (!PdfOpening::open(&m_courses, path))
        m_courses.cmdCancel->click();
}

// Lets the user pick a design file and records it and its proposed picture name as pending. It
// then starts the design program on that file. Accept is enabled and shown only when every step
// succeeded.
void Toolbar::openDesignFile()
{
    try {
        Prompts::FileDialog dialog;
        dialog.folder = shared.CdPath;
        dialog.proposedName = shared.CdPath + shared.CdExt;
        dialog.title = QStringLiteral("Open Design File");
        dialog.filter = QStringLiteral("*") + shared.CdExt;
        const QString designFile = Prompts::openFileName(&m_courses, dialog);
        const QString designName = QFileInfo(designFile).fileName();
        const QString pictureName = CourseDesignLaunch::proposedPictureName(designName);

        // The drawing comes back through the clipboard: nothing older may pass for it.
        m_courses.clearPicture();
        QGuiApplication::clipboard()->clear();
        shared.PendingImagePath = pictureName;
        shared.PendingFilename = designName;
        shared.PendingFilePath = designFile;

        CourseDesignLaunch(shared.CrunPath, designFile).start();
    } catch (const AppError& error) {
        // CannotStart gets the launcher's own message, a cancelled dialog none, and any other
        // failure its number. Each ends with Cancel and leaves Accept as it was.
        if (error.number() == CourseDesignLaunch::CannotStart)
            Prompts::message(&m_courses, CourseDesignLaunch::cannotStartMessage());
        else if (error.number() != cancelledDialog)
            Prompts::message(&m_courses, QStringLiteral("Unexpected Error ") + QString::number(error.number()));
        m_courses.cmdCancel->click();
        return;
    }
    m_courses.cmdAccept->setEnabled(true);
    m_courses.cmdAccept->show();
}

// A picture that cannot be loaded is reported, and the window is shown all the same, without it.
void Toolbar::showPrintWindow()
{
    WindowRegistry& registry = WindowRegistry::instance();
    try {
        // Loading is tried on its own so that a failure, reported through reportFailure, still
        // lets show() run.
        registry.load<PrintCourseWindow>();
    } catch (const AppError& error) {
        if (!error.description().isEmpty())
            reportFailure(error.description());
    }
    registry.show<PrintCourseWindow>();
}

void Toolbar::openHelp()
{
    WindowRegistry& registry = WindowRegistry::instance();
    // Touching the window loads it first: its Load opens the BrowserAddress of this moment.
    auto* browser = registry.load<BrowserWindow>();
    // The browser keeps its own x and width; only its top and height come from helpTop and
    // helpHeight.
    browser->move(browser->x(), twips(helpTop));
    browser->resize(browser->width(), twips(helpHeight));
    const QString address = Manual::homeAddress();
    browser->cboAddress->setEditText(address);
    // shared.BrowserAddress is set to the manual's home address, the same text put in the address
    // box, and Navigate is given it.
    shared.BrowserAddress = address;
    browser->Navigate(shared.BrowserAddress);
    registry.show<BrowserWindow>();
}

void Toolbar::reportFailure(const QString& description)
{
    // The description is printed on the Courses background first, then shown in a message, and
    // Cancel is clicked last.
    m_courses.printOnBackground(description);
    // The window the command opens covers the background, and a screen reader never reads it.
    Prompts::message(&m_courses, description);
    m_courses.cmdCancel->click();
}
