#include "pdf/PdfOpening.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/StopProgress.h"
#include "app/WindowRegistry.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPageChooser.h"
#include "pdf/PdfPasswordDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace PdfOpening {

namespace {

struct ChosenPage
{
    int number;
    QSize full; // its size at full resolution
    double dpi; // and the dots to the inch of that size
};

ChosenPage chosenPage(int number, QSizeF points)
{
    return {number, PdfDocument::fullResolutionSize(points), PdfDocument::fullResolutionDpi(points)};
}

// The pages chosen that wait to be opened, and what opens their document.
struct ChosenPages
{
    QString file;
    QString password;
    // The file came from the course design program, whose design file the course keeps.
    bool fromDesign = false;
    QList<ChosenPage> pages;
};

ChosenPages& chosenPages()
{
    static ChosenPages waiting;
    return waiting;
}

// Runs a reading of the file, asking for the password for as long as the file is locked and
// the handler gives one. None when the handler cancels or stops, or the reading fails (said).
template <typename Reading>
auto unlocked(QWidget* parent, const QString& file, QString& password, Reading&& reading)
    -> std::optional<decltype(reading(PdfDocument::Options()))>
{
    const QString name = QFileInfo(file).fileName();
    const QString label = QStringLiteral("Reading %1...").arg(name);
    for (;;) {
        auto bar = makeStopProgress(parent, QStringLiteral("Open PDF"), label, QStringLiteral("dlgPdfProgress"));
        PdfDocument::Options options;
        options.password = password;
        options.keepGoing = [&] { return showStopProgress(*bar, label, 0, 0); };
        try {
            return reading(options);
        } catch (const AppError& error) {
            bar.reset();
            if (error.number() == PdfDocument::Stopped)
                return std::nullopt;
            if (error.number() != PdfDocument::PasswordNeeded && error.number() != PdfDocument::WrongPassword) {
                Prompts::message(parent, error.description());
                return std::nullopt;
            }
            PdfPasswordDialog dialog(name, error.number() == PdfDocument::WrongPassword, parent);
            if (Prompts::execDialog(dialog) != QDialog::Accepted)
                return std::nullopt;
            password = dialog.password();
        }
    }
}

// The box a page is drawn to for showing: the Load Image window's, or the page's full size
// where that window shows pictures at their own size.
QSize shownBox(const QSize& full)
{
    const QSize box = LoadImageWindow::shownPictureBox();
    return box.isValid() ? box : full;
}

// The page, drawn for showing, opened in the Load Image window, which follows its edits on the
// page drawn again at full resolution when the course is saved: only then is that large picture
// made, and never for a page that is not saved.
bool openPage(const QString& file, const QString& password, const ChosenPage& page, const QImage& shown,
              bool fromDesign)
{
    if (fromDesign) {
        shared.ImageSource = ImageSourceCode::CourseDesign;
    } else {
        shared.PendingFilePath = file;
        shared.PendingFilename = proposedPictureName(file);
        shared.PendingImagePath = file;
        shared.ImageSource = ImageSourceCode::ImageFile;
    }
    skipOnError([&] { ImageEntryWindow::open(shown); });
    LoadImageWindow* window = WindowRegistry::instance().find<LoadImageWindow>();
    if (!window)
        return false;
    if (window->WorkImage.isNull())
        return true;
    const QString name = QFileInfo(file).fileName();
    const QSize full = page.full;
    const int number = page.number;
    const int dotsPerMeter = int(std::lround(page.dpi / 0.0254));
    QPointer<QWidget> over(window);
    auto draw = [file, name, full, number, dotsPerMeter, password, over] {
        const QString label = QStringLiteral("Drawing page %1 of %2 at full resolution...").arg(number).arg(name);
        auto bar = makeStopProgress(over, QStringLiteral("Save"), label, QStringLiteral("dlgPdfProgress"));
        PdfDocument::Options options;
        options.password = password;
        options.keepGoing = [&] { return showStopProgress(*bar, label, 0, 0); };
        try {
            QImage drawn = PdfDocument::pageSized(file, number, full, options);
            drawn.setDotsPerMeterX(dotsPerMeter);
            drawn.setDotsPerMeterY(dotsPerMeter);
            return drawn;
        } catch (const AppError& error) {
            if (error.number() == PdfDocument::Stopped)
                throw AppError(PdfDocument::Stopped, QStringLiteral("Drawing the page at full resolution was stopped."));
            throw;
        }
    };
    window->setSource(EditedSource(file, full, QSize(window->WorkImage.width(), window->WorkImage.height()),
                                   QDir::toNativeSeparators(file), draw));
    return true;
}

}

bool open(QWidget* parent, const QString& file)
{
    const bool fromDesign = shared.ImageSource == ImageSourceCode::CourseDesign;
    dropChosenPages();
    // Held only while pages of the file wait to be opened, and by the window showing one.
    QString password;
    // The first page comes with the document: a document of one page is read once.
    const QSize box = LoadImageWindow::shownPictureBox();
    const std::optional<PdfDocument::Shown> first =
        unlocked(parent, file, password, [&](const PdfDocument::Options& options) {
            if (box.isValid())
                return PdfDocument::pageShown(file, 1, box, options);
            return PdfDocument::Shown{PdfDocument::pages(file, options), QImage()};
        });
    if (!first)
        return false;
    const PdfDocument::Pages& pages = first->pages;
    if (pages.count() == 1 && !first->page.isNull())
        return openPage(file, password, chosenPage(1, pages.sizes.at(0)), first->page,
                        fromDesign);
    QList<int> chosen{1};
    if (pages.count() > 1) {
        const std::optional<QList<QImage>> thumbnails =
            unlocked(parent, file, password, [&](const PdfDocument::Options& options) {
                QList<QImage> drawn;
                PdfDocument::thumbnails(file, PdfPageChooser::thumbnailSize(),
                                        [&](int, const QImage& thumbnail) { drawn << thumbnail; }, options);
                return drawn;
            });
        if (!thumbnails)
            return false;
        PdfPageChooser chooser(QFileInfo(file).fileName(), *thumbnails, parent);
        if (Prompts::execDialog(chooser) != QDialog::Accepted || chooser.chosenPages().isEmpty())
            return false;
        chosen = chooser.chosenPages();
    }
    ChosenPages& waiting = chosenPages();
    waiting.file = file;
    waiting.password = password;
    waiting.fromDesign = fromDesign;
    for (int page : chosen)
        waiting.pages.append(chosenPage(page, pages.sizes.at(page - 1)));
    return openNextChosenPage(parent);
}

bool openNextChosenPage(QWidget* parent)
{
    ChosenPages& waiting = chosenPages();
    if (waiting.pages.isEmpty())
        return false;
    const ChosenPage next = waiting.pages.takeFirst();
    const QString file = waiting.file;
    const std::optional<QImage> page = unlocked(parent, file, waiting.password, [&](const PdfDocument::Options& options) {
        const QSize box = shownBox(next.full);
        return box == next.full ? PdfDocument::pageSized(file, next.number, box, options)
                                : PdfDocument::pageFitting(file, next.number, box, options);
    });
    if (!page) {
        dropChosenPages();
        return false;
    }
    const QString password = waiting.password;
    const bool fromDesign = waiting.fromDesign;
    if (waiting.pages.isEmpty())
        dropChosenPages();
    return openPage(file, password, next, *page, fromDesign);
}

void dropChosenPages()
{
    chosenPages() = ChosenPages();
}

QString proposedPictureName(const QString& file)
{
    return QFileInfo(file).completeBaseName() + QStringLiteral(".jpg");
}

}
