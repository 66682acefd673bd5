/*
 * Routes every prompt either to a real Qt dialog or, once startAnswering has run, to one static
 * record that tests fill with queued answers and later read back. Each entry point checks
 * answering().active first; under test nothing is shown but the dialogs of execDialog, which a
 * queued callback works inside their own event loop. Cancelled file and folder dialogs throw
 * AppError with the cancel number, and so do unanswered ones under test. clearRecord empties the
 * queues and records but leaves answering on.
 */
#include "app/Prompts.h"

#include "app/AppError.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QQueue>
#include <QTimer>

#include <exception>
#include <memory>
#include <utility>

namespace Prompts {

namespace {

// Where an answered printer dialog sends the print: a printer of the system or a PDF file.
struct PrinterChoice
{
    // setNextPrinter sets only the printer name and setNextPrintFile only the PDF path; an empty
    // pdfPath means a printer of the system.
    QString printerName;
    QString pdfPath;
};

// The whole test state; active is set by startAnswering and nothing here ever clears it.
struct Answering
{
    bool active = false;
    // One answer per message box, taken in order.
    QQueue<Answer> answers;
    // Each queued path with the 1-based filter index it reports back.
    QQueue<QPair<QString, int>> fileNames;
    // Zero means no failure is pending.
    long nextFileDialogFailure = 0;
    QQueue<PrinterChoice> printerChoices;
    // What was shown, in order, for the test to read.
    QList<Shown> messages;
    QList<FileDialog> fileDialogs;
    QQueue<std::function<void(QDialog&)>> dialogAnswers;
    QStringList dialogs;
    QList<PrinterDialog> printerDialogs;
    int beeps = 0;
};

Answering& answering()
{
    static Answering state;
    return state;
}

// The number a cancelled dialog throws.
constexpr long cancelledDialog = 32755;

QMessageBox::StandardButtons standardButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::Ok;
}

Answer defaultAnswer(Buttons buttons)
{
    // An unanswered box takes its affirmative button: Yes where there is one, otherwise Ok, also
    // for OkCancel.
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
}

// "Text (*.a)|*.a|Other (*.b)|*.b" becomes Qt's "Text (*.a);;Other (*.b)".
QString qtFilter(const QString& filter)
{
    // Already in Qt's form (no '|'), the filter passes through unchanged.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are read two at a time and an odd last part is dropped. For "Pictures|*.jpg;*.png" the
    // entry becomes "Pictures (*.jpg *.png)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A caption that already holds a bracket is kept as written, and its pattern half is not
        // used.
        const QString caption = parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + " (" + patterns + ")";
        entries << caption;
    }
    return entries.join(QStringLiteral(";;"));
}

// A name typed without an extension gets the dialog's default one, as the real dialog does.
QString withDefaultSuffix(const QString& path, const QString& defaultSuffix)
{
    // With suffix "pdf", "/tmp/run" becomes "/tmp/run.pdf", while "/tmp/run.old" is left, since
    // only the file name is checked for a dot.
    if (path.isEmpty() || defaultSuffix.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + defaultSuffix;
}

// The real save dialog asks before it returns the name of a file that exists.
bool asksToReplace(const FileDialog& dialog, QFileDialog::AcceptMode mode, const QString& path)
{
    // Only save dialogs that confirm overwriting, and only for a path that exists now.
    return mode == QFileDialog::AcceptSave && dialog.confirmOverwrite && QFileInfo::exists(path);
}

QString answeredFileName(FileDialog& dialog, QFileDialog::AcceptMode mode)
{
    // Recorded before any outcome, so failed and cancelled dialogs appear in shownFileDialogs too;
    // the entry is replaced below once the answer is known.
    answering().fileDialogs << dialog;
    // std::exchange clears the pending failure, so it hits one dialog only.
    if (const long failure = std::exchange(answering().nextFileDialogFailure, 0))
        throw AppError(failure, QStringLiteral("The file dialog failed."));
    // No queued name acts as Cancel.
    if (answering().fileNames.isEmpty())
        throw AppError(cancelledDialog, QStringLiteral("Cancel was selected."));
    const auto [path, index] = answering().fileNames.dequeue();
    // The index comes from the queued answer, whatever the dialog asked for.
    dialog.filterIndex = index;
    const QString chosen = withDefaultSuffix(path, dialog.defaultSuffix);
    // Counts as asked and answered yes whenever a real dialog would have asked.
    dialog.askedToReplace = asksToReplace(dialog, mode, chosen);
    answering().fileDialogs.last() = dialog;
    return chosen;
}

QString runFileDialog(QWidget* parent, FileDialog& dialog, QFileDialog::AcceptMode mode)
{
    QFileDialog fileDialog(parent, dialog.title, dialog.folder, qtFilter(dialog.filter));
    fileDialog.setAcceptMode(mode);
    // Open takes only an existing file; save takes any name.
    fileDialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite, !dialog.confirmOverwrite);
    if (!dialog.defaultSuffix.isEmpty())
        fileDialog.setDefaultSuffix(dialog.defaultSuffix);
    const QStringList filters = fileDialog.nameFilters();
    // filterIndex is 1-based; a value out of range leaves Qt's default filter selected.
    if (dialog.filterIndex >= 1 && dialog.filterIndex <= filters.size())
        fileDialog.selectNameFilter(filters.at(dialog.filterIndex - 1));
    if (!dialog.proposedName.isEmpty())
        fileDialog.selectFile(dialog.proposedName);
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        throw AppError(cancelledDialog, QStringLiteral("Cancel was selected."));
    // indexOf gives -1 for a filter not in the list, which makes the index 0.
    dialog.filterIndex = filters.indexOf(fileDialog.selectedNameFilter()) + 1;
    const QString chosen = fileDialog.selectedFiles().constFirst();
    // With confirmOverwrite on, the dialog asked before accepting an existing file; this records
    // that it did.
    dialog.askedToReplace = asksToReplace(dialog, mode, chosen);
    return chosen;
}

}

Answer message(QWidget* parent, const QString& text, const QString& title, Buttons buttons)
{
    // An empty title is shown as the program's name, also in the record.
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Kestrova") : title;
    if (answering().active) {
        answering().messages << Shown{shownTitle, text};
        // A queued answer is returned as given, even one that matches none of the box's buttons.
        return answering().answers.isEmpty() ? defaultAnswer(buttons) : answering().answers.dequeue();
    }
    QMessageBox box(QMessageBox::NoIcon, shownTitle, text, standardButtons(buttons), parent);
    // Any result not listed, Ok among them, maps to Answer::Ok.
    switch (box.exec()) {
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Ok;
    }
}

QString openFileName(QWidget* parent, FileDialog& dialog)
{
    if (answering().active)
        return answeredFileName(dialog, QFileDialog::AcceptOpen);
    return runFileDialog(parent, dialog, QFileDialog::AcceptOpen);
}

QString saveFileName(QWidget* parent, FileDialog& dialog)
{
    if (answering().active)
        return answeredFileName(dialog, QFileDialog::AcceptSave);
    return runFileDialog(parent, dialog, QFileDialog::AcceptSave);
}

QString folderName(QWidget* parent, FileDialog& dialog)
{
    // Under test a folder is answered from the same file-name queue, as an open dialog.
    if (answering().active)
        return answeredFileName(dialog, QFileDialog::AcceptOpen);
    QFileDialog folderDialog(parent, dialog.title, dialog.folder);
    folderDialog.setFileMode(QFileDialog::Directory);
    folderDialog.setOption(QFileDialog::ShowDirsOnly);
    if (folderDialog.exec() != QDialog::Accepted || folderDialog.selectedFiles().isEmpty())
        throw AppError(cancelledDialog, QStringLiteral("Cancel was selected."));
    return folderDialog.selectedFiles().constFirst();
}

int execDialog(QDialog& dialog)
{
    if (!answering().active)
        return dialog.exec();
    // Recorded by object name, so an unnamed dialog appears as an empty string.
    answering().dialogs << dialog.objectName();
    // Without a queued answer the dialog is rejected as soon as it runs.
    std::function<void(QDialog&)> answer = answering().dialogAnswers.isEmpty()
        ? [](QDialog& unanswered) { unanswered.reject(); }
        : answering().dialogAnswers.dequeue();
    // Once the dialog runs, as a person would meet it. An answer that throws closes the dialog and
    // its exception comes out here: thrown through the dialog's event loop it would leave the dialog
    // pointing at a loop that is gone.
    auto failure = std::make_shared<std::exception_ptr>();
    // A zero-delay timer with the dialog as context runs the answer inside exec's own loop, and is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, answer, failure] {
        try {
            answer(dialog);
        } catch (...) {
            *failure = std::current_exception();
            dialog.reject();
        }
    });
    // Returns once the answer has accepted, rejected or otherwise closed the dialog.
    const int result = dialog.exec();
    // Rethrown only after exec has returned and its loop has ended.
    if (*failure)
        std::rethrow_exception(*failure);
    return result;
}

bool choosePrinter(QWidget* parent, QPrinter& printer, const QString& title)
{
    if (answering().active) {
        // Records the title and the orientation the printer had before any choice.
        answering().printerDialogs << PrinterDialog{title, printer.pageLayout().orientation()};
        // No queued choice counts as Cancel and leaves printer unchanged.
        if (answering().printerChoices.isEmpty())
            return false;
        const PrinterChoice choice = answering().printerChoices.dequeue();
        // As the dialog does: a printer of the system prints natively, a file name makes a PDF.
        if (choice.pdfPath.isEmpty()) {
            // Clearing the file name drops any PDF target an earlier choice left on this printer.
            printer.setOutputFileName(QString());
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setPrinterName(choice.printerName);
        } else {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(choice.pdfPath);
        }
        return true;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // The real dialog writes the user's choices into printer itself.
    return dialog.exec() == QDialog::Accepted;
}

void beep()
{
    // Counted in both modes, and the sound is made also under test.
    ++answering().beeps;
    QApplication::beep();
}

void startAnswering()
{
    answering().active = true;
}

void setNextAnswer(Answer answer)
{
    answering().answers.enqueue(answer);
}

void setNextFileDialogFailure(long number)
{
    answering().nextFileDialogFailure = number;
}

void setNextDialogAnswer(std::function<void(QDialog&)> answer)
{
    answering().dialogAnswers.enqueue(std::move(answer));
}

QStringList shownDialogs()
{
    return answering().dialogs;
}

void setNextFileName(const QString& path, int filterIndex)
{
    answering().fileNames.enqueue({path, filterIndex});
}

void setNextPrinter(const QString& printerName)
{
    answering().printerChoices.enqueue({printerName, QString()});
}

void setNextPrintFile(const QString& pdfPath)
{
    answering().printerChoices.enqueue({QString(), pdfPath});
}

QList<Shown> shownMessages()
{
    return answering().messages;
}

QList<FileDialog> shownFileDialogs()
{
    return answering().fileDialogs;
}

QList<PrinterDialog> shownPrinterDialogs()
{
    return answering().printerDialogs;
}

int beepCount()
{
    return answering().beeps;
}

void clearRecord()
{
    Answering& state = answering();
    state.answers.clear();
    state.fileNames.clear();
    state.messages.clear();
    state.fileDialogs.clear();
    state.dialogAnswers.clear();
    state.dialogs.clear();
    // Cleared too, so a pending failure does not carry into the next test.
    state.nextFileDialogFailure = 0;
    state.printerChoices.clear();
    state.printerDialogs.clear();
    state.beeps = 0;
}

}
