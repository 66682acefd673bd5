/*
 * Turns the scanner workflow into one Acquisition value. acquirePage opens the scanner library and
 * lists its devices under a wait cursor. It asks the user to pick one only when there are several,
 * then opens that scanner and runs the scan dialog, mapping each exit to a Result. An AppError
 * while listing becomes NoDevice; one while opening or scanning becomes Failed with its
 * description. reportAcquisition then shows a message for NoDevice and Failed results.
 */
#include "imaging/ScannerAcquisition.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "imaging/ScanDialog.h"
#include "imaging/Scanner.h"
#include "imaging/ScannerChoiceDialog.h"

#include <QApplication>

#include <optional>

namespace {

// Looking for scanners can take a few seconds; the pointer says so meanwhile.
class BusyPointer
{
public:
    // The wait cursor is pushed on construction and popped on destruction, so it is restored
    // however the scope ends, including through an AppError; copying is deleted so one push is
    // never popped twice.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// The page is left empty, and failure is empty except where a Failed result passes its text.
Acquisition ended(Acquisition::Result result, const QString& failure = QString())
{
    Acquisition acquisition;
    acquisition.result = result;
    acquisition.failure = failure;
    return acquisition;
}

}

Acquisition acquirePage(QWidget* parent)
{
    // The library sits in an optional so it can be built inside the busy scope and still live
    // until acquirePage returns, across the device choice and the scan.
    std::optional<ScannerLibrary> library;
    QList<ScannerDevice> devices;
    try {
        const BusyPointer busy;
        library.emplace();
        devices = library->devices();
    } catch (const AppError&) {
        // Any AppError while opening the library or listing devices is reported as no device, not
        // as a failure with its text.
        return ended(Acquisition::Result::NoDevice);
    }
    if (devices.isEmpty())
        return ended(Acquisition::Result::NoDevice);

    // With exactly one device it is used without asking.
    ScannerDevice chosen = devices.constFirst();
    if (devices.size() > 1) {
        ScannerChoiceDialog choice(devices, parent);
        // A rejected dialog, or an accepted one with nothing selected (chosenDevice then gives a
        // device without a name), counts as a cancel.
        if (Prompts::execDialog(choice) != QDialog::Accepted || choice.chosenDevice().name.isEmpty())
            return ended(Acquisition::Result::Cancelled);
        chosen = choice.chosenDevice();
    }

    try {
        std::optional<Scanner> scanner;
        {
            // The inner block ends the wait cursor as soon as the scanner is open, before the
            // modal scan dialog appears.
            const BusyPointer busy;
            scanner.emplace(chosen);
        }
        ScanDialog dialog(*scanner, parent);
        const int answer = Prompts::execDialog(dialog);
        // The dialog can end with its own Failed code carrying a failure text, so that is checked
        // before the accept test.
        if (answer == ScanDialog::Failed)
            return ended(Acquisition::Result::Failed, dialog.failure());
        if (answer != QDialog::Accepted)
            return ended(Acquisition::Result::Cancelled);
        Acquisition acquisition = ended(Acquisition::Result::Scanned);
        acquisition.page = dialog.takePage();
        return acquisition;
    } catch (const AppError& error) {
        return ended(Acquisition::Result::Failed, error.description());
    }
}

void reportAcquisition(QWidget* parent, const Acquisition& acquisition)
{
    // Cancelled and Scanned produce no message.
    if (acquisition.result == Acquisition::Result::NoDevice)
        Prompts::message(parent, QStringLiteral("Device not present or not SANE device!"));
    else if (acquisition.result == Acquisition::Result::Failed)
        Prompts::message(parent, acquisition.failure);
}
