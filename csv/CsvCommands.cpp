/*
 * Gives a window's menu the Export CSV and Import CSV actions and carries them out. Export asks
 * for a file and writes a Recordset through RecordsetExport. Import reads a preview and counts of
 * a CSV file through CsvReader, shows them in ImportResultsWindow, and leaves the adding to that
 * window. Both file dialogs start in the application's folder, and each command reports its
 * outcome in a message box titled after the command. A cancelled file dialog ends either command
 * without a message.
 */
#include "csv/CsvCommands.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "courses/CourseDatabase.h"
#include "courses/StatementProgress.h"
#include "csv/CsvReader.h"
#include "csv/ImportResultsWindow.h"
#include "csv/RecordsetExport.h"
#include "csv/ResultsImport.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QKeySequence>
#include <QWidget>

namespace CsvCommands {

namespace {

const QString csvFilter = QStringLiteral("CSV (*.csv)|*.csv|All files (*)|*");

// The action belongs to owner and is destroyed with it. WindowShortcut makes the keys work from
// any widget in owner's window. ActionsContextMenu makes owner's right-click menu list every
// action added to it, so calling this for both commands gives a menu holding the two.
QAction* addAction(QWidget* owner, const QString& caption, const char* name, const QKeySequence& keys)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(action);
    owner->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}

}

QAction* addExportAction(QWidget* owner)
{
    return addAction(owner, QStringLiteral("Export CSV..."), "actExportCsv",
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
}

QAction* addImportAction(QWidget* owner)
{
    return addAction(owner, QStringLiteral("Import CSV..."), "actImportCsv",
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
}

void exportRows(QWidget* window, const Recordset& set, const QString& proposedName)
{
    const QString title = QStringLiteral("Export CSV");
    Prompts::FileDialog dialog;
    dialog.title = title;
    dialog.folder = shared.AppPath;
    dialog.filter = csvFilter;
    dialog.defaultSuffix = QStringLiteral("csv");
    dialog.proposedName = proposedName;
    QString path;
    try {
        path = Prompts::saveFileName(window, dialog);
    } catch (const AppError&) {
        return; // cancelled
    }
    // The progress window lives only inside this block, so it is gone before the message box about
    // the outcome appears.
    try {
        StatementProgress progress(QStringLiteral("Exporting CSV"), QStringLiteral("Writing the rows: %L1 so far."));
        // rows is the count RecordsetExport gives back; %L1 shows it with the locale's digit
        // grouping, such as 12,345.
        const int rows = RecordsetExport::write(set, path, progress.callback());
        Prompts::message(window,
                         QStringLiteral("%L1 rows were written to %2.").arg(rows).arg(QDir::toNativeSeparators(path)),
                         title);
    } catch (const AppError& error) {
        Prompts::message(window, error.description(), title);
    }
}

bool importResults(QWidget* window)
{
    const QString title = QStringLiteral("Import CSV");
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Import Results from CSV");
    dialog.folder = shared.AppPath;
    dialog.filter = csvFilter;
    QString path;
    try {
        path = Prompts::openFileName(window, dialog);
    } catch (const AppError&) {
        return false; // cancelled
    }
    CsvTable table;
    QStringList columns;
    try {
        StatementProgress progress(QStringLiteral("Reading CSV"), QStringLiteral("Reading the file: %L1 lines so far."));
        // No row handler is passed, so the reader keeps only the first rows and refused lines the
        // Import window shows, and merely counts the rest; the adding happens later, from that
        // window.
        table = CsvReader::read(path,
                                {ImportResultsWindow::previewRows, ImportResultsWindow::refusedListed,
                                 ImportResultsWindow::previewLength},
                                progress.callback());
        // The results table's column names are what each file column can be mapped to in the
        // window.
        CourseDatabase database;
        database.open();
        columns = ResultsImport::tableColumns(database.database());
    } catch (const AppError& error) {
        // A reading the user stopped from the progress window ends without a message.
        if (error.number() != CsvReader::ReadingStopped)
            Prompts::message(window, error.description(), title);
        return false;
    }
    // A file with only a header has nothing to show. A file whose rows are all refused still opens
    // the window, so its refused lines and their reasons can be seen, though Import stays disabled
    // there.
    if (table.rowCount == 0 && table.refusedCount == 0) {
        Prompts::message(window,
                         QStringLiteral("%1 holds a header row and no results. Nothing was imported.")
                             .arg(QDir::toNativeSeparators(path)),
                         title);
        return false;
    }
    ImportResultsWindow importWindow(path, table, columns, window);
    // Only an accepted window means results were added; Cancel or closing the window returns false
    // with no message.
    if (Prompts::execDialog(importWindow) != QDialog::Accepted)
        return false;
    Prompts::message(window,
                     QStringLiteral("%L1 results were imported from %2.")
                         .arg(importWindow.rowsAdded())
                         .arg(QDir::toNativeSeparators(path)),
                     title);
    return true;
}

}
