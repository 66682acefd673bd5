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

#include <QFileInfo>

namespace PdfOpening {

namespace {

struct ChosenPage
{
    int number;
    double dpi;
};

// The pages chosen that wait to be opened, and what opens their document.
struct ChosenPages
{
    QString file;
    QString password;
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

}

bool open(QWidget* parent, const QString& file)
{
    dropChosenPages();
    // Held only while pages of the file wait to be opened.
    QString password;
    const std::optional<PdfDocument::Pages> pages =
        unlocked(parent, file, password, [&](const PdfDocument::Options& options) { return PdfDocument::pages(file, options); });
    if (!pages)
        return false;
    QList<int> chosen{1};
    if (pages->count() > 1) {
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
    for (int page : chosen)
        waiting.pages.append({page, PdfDocument::fullResolutionDpi(pages->sizes.at(page - 1))});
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
        return PdfDocument::pageAt(file, next.number, next.dpi, options);
    });
    if (!page) {
        dropChosenPages();
        return false;
    }
    if (waiting.pages.isEmpty())
        dropChosenPages();
    shared.PendingFilePath = file;
    shared.PendingFilename = proposedPictureName(file);
    shared.PendingImagePath = file;
    shared.ImageSource = ImageSourceCode::ImageFile;
    skipOnError([&] { ImageEntryWindow::open(*page); });
    return WindowRegistry::instance().find<LoadImageWindow>() != nullptr;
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
