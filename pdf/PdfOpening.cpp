#include "pdf/PdfOpening.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/StopProgress.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPageChooser.h"
#include "pdf/PdfPasswordDialog.h"

#include <QFileInfo>

namespace PdfOpening {

namespace {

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

std::optional<QImage> fullResolutionPage(QWidget* parent, const QString& file)
{
    // Held only while the file is read.
    QString password;
    const std::optional<PdfDocument::Pages> pages =
        unlocked(parent, file, password, [&](const PdfDocument::Options& options) { return PdfDocument::pages(file, options); });
    if (!pages)
        return std::nullopt;
    int page = 1;
    if (pages->count() > 1) {
        const std::optional<QList<QImage>> thumbnails =
            unlocked(parent, file, password, [&](const PdfDocument::Options& options) {
                QList<QImage> drawn;
                PdfDocument::thumbnails(file, PdfPageChooser::thumbnailSize(),
                                        [&](int, const QImage& thumbnail) { drawn << thumbnail; }, options);
                return drawn;
            });
        if (!thumbnails)
            return std::nullopt;
        PdfPageChooser chooser(QFileInfo(file).fileName(), *thumbnails, parent);
        if (Prompts::execDialog(chooser) != QDialog::Accepted || chooser.chosenPages().isEmpty())
            return std::nullopt;
        page = chooser.chosenPages().constFirst();
    }
    const double dpi = PdfDocument::fullResolutionDpi(pages->sizes.at(page - 1));
    return unlocked(parent, file, password,
                    [&](const PdfDocument::Options& options) { return PdfDocument::pageAt(file, page, dpi, options); });
}

QString proposedPictureName(const QString& file)
{
    return QFileInfo(file).completeBaseName() + QStringLiteral(".jpg");
}

}
