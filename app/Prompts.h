#pragma once

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

// Every message box, file dialog, printer dialog and dialog of our own goes through here, so tests
// can answer them.
namespace Prompts {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// Shows a modal message box. The title defaults to the program's name.
Answer message(QWidget* parent, const QString& text, const QString& title = QString(),
               Buttons buttons = Buttons::Ok);

struct FileDialog
{
    QString title;
    QString folder;
    QString filter;       // "JPEG (*.jpg)|*.jpg|..." pairs as the windows write them, or Qt's form
    QString proposedName;
    QString defaultSuffix;
    int filterIndex = 1;  // 1-based, as chosen by the user on return
    // A save dialog asks before a file of the chosen name is replaced; on return, whether it did
    // (and the user said yes), so that nobody asks again.
    bool confirmOverwrite = true;
    bool askedToReplace = false;
};

// Return the chosen path, or throw AppError 32755 when the user cancels.
QString openFileName(QWidget* parent, FileDialog& dialog);
QString saveFileName(QWidget* parent, FileDialog& dialog);
// The same for choosing a folder (title and start folder are used); tests answer it as a file dialog.
QString folderName(QWidget* parent, FileDialog& dialog);

// Runs a dialog of Kestrova's own modally and returns its result code (QDialog::Accepted, ...).
int execDialog(QDialog& dialog);
// Shows the printer dialog for printer, which takes the user's choices. False when the user
// cancels; then nothing is to be printed.
bool choosePrinter(QWidget* parent, QPrinter& printer, const QString& title);

// The system beep.
void beep();

// --- For tests: no dialog is ever shown once answering has started. ---
struct Shown
{
    QString title;
    QString text;
};

// Stops real dialogs; unanswered message boxes answer Ok (or Yes), file dialogs cancel. A save
// dialog given the name of an existing file asks to replace it, and the answer is yes.
void startAnswering();
void setNextAnswer(Answer answer);
void setNextFileName(const QString& path, int filterIndex = 1);
// The next file dialog fails with this number instead of returning a name.
void setNextFileDialogFailure(long number);
// The next dialog run by execDialog is shown off screen and this works it as a person would
// (choosing, pressing its buttons); a dialog without an answer is cancelled.
void setNextDialogAnswer(std::function<void(QDialog&)> answer);
// Object names of the dialogs run by execDialog, in order.
QStringList shownDialogs();
// The next printer dialog chooses this printer of the system; unanswered printer dialogs cancel.
void setNextPrinter(const QString& printerName);
// The next printer dialog chooses printing to this PDF file.
void setNextPrintFile(const QString& pdfPath);
// A printer dialog as it was shown: its title and the orientation it offered.
struct PrinterDialog
{
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};
QList<Shown> shownMessages();
QList<FileDialog> shownFileDialogs();
QList<PrinterDialog> shownPrinterDialogs();
int beepCount();
void clearRecord();

}
