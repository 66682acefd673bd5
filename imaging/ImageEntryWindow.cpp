#include "imaging/ImageEntryWindow.h"

#include "app/AppError.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "imaging/HandedFile.h"
#include "imaging/ImageFormat.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScratchImages.h"

#include <QClipboard>
#include <QGuiApplication>

#include <optional>
#include <utility>

namespace {

// The page drawn for the next opening, until it is written to the scratch file.
QImage& pendingPage()
{
    static QImage page;
    return page;
}

}

ImageEntryWindow::ImageEntryWindow()
    : FormWindow(QStringLiteral("frmLoadPaste"))
{
    setWindowTitle(QStringLiteral("Form1"));
    // Borderless and kept out of the task bar.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMinimized);
    setGeometry(twipsRect(8520, 4335, 1695, 585));
}

void ImageEntryWindow::open()
{
    WindowRegistry& registry = WindowRegistry::instance();
    if (auto* entry = registry.find<ImageEntryWindow>())
        registry.unload(entry);
    registry.show<ImageEntryWindow>();
}

void ImageEntryWindow::open(const QImage& page)
{
    pendingPage() = page;
    open();
    pendingPage() = QImage();
}

void ImageEntryWindow::setVisible(bool /*visible*/)
{
    FormWindow::setVisible(false);
}

// Each step goes on whatever became of the one before: without a picture the scratch file is
// simply absent and the Load Image window opens empty.
void ImageEntryWindow::onLoad()
{
    const QImage page = std::exchange(pendingPage(), QImage());
    if (page.isNull())
        skipOnError([this] { takePicture(); });
    const QString scratch = scratchImagePath(ScratchImage::Unedited);
    skipOnError([&] { deleteBeforeSaving(scratch); });
    if (page.isNull())
        skipOnError([&] { Picture1.saveFile(scratch); });
    else
        skipOnError([&] { saveScannedPage(page, scratch); });
    std::optional<ScannedPageHandOver> handOver;
    if (!page.isNull())
        handOver.emplace(page, scratch);
    // The Load Image window reads the scratch file; a large picture is not held twice.
    Picture1 = ImageFile();

    // A Load Image window left from an earlier capture would keep its old picture.
    WindowRegistry& registry = WindowRegistry::instance();
    if (auto* stale = registry.find<LoadImageWindow>())
        registry.unload(stale);
    registry.show<LoadImageWindow>();
}

void ImageEntryWindow::takePicture()
{
    if (shared.ImageSource == ImageSourceCode::CourseDesign) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QImage pasted = clipboard->image();
        // PNG loses nothing of what was drawn; the scratch file is read by its content.
        if (!pasted.isNull()) {
            Picture1 = ImageFile::fromFrames({pasted}, ImageFormat::Png);
            return;
        }
        // A program that writes its drawing to a picture file copies that file instead.
        const QString file = HandedFile::of(clipboard->mimeData());
        if (HandedFile::opensAsCoursePicture(file))
            Picture1.loadFile(file, ImageFile::Check::Structure);
    } else if (shared.ImageSource == ImageSourceCode::ImageFile) {
        // The file's own bytes, so the scratch file is an exact copy; it is checked, not decoded.
        Picture1.loadFile(shared.PendingImagePath, ImageFile::Check::Structure);
    }
}
