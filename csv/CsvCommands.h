#pragma once

#include <QString>

class QAction;
class QWidget;
class Recordset;

// The CSV commands of the windows that show rows: the Courses window and the results windows
// offer them on their menu (right click, or the menu key) and by their keys.
namespace CsvCommands {

// "Export CSV..." (Ctrl+Shift+E) and "Import CSV..." (Ctrl+Shift+I), added to owner's menu and
// working anywhere in owner's window.
QAction* addExportAction(QWidget* owner);
QAction* addImportAction(QWidget* owner);

// Asks where to save, then writes the set's column names and every row to that CSV file, with
// progress and Stop; says over window how it went.
void exportRows(QWidget* window, const Recordset& set, const QString& proposedName);

// Asks for a CSV file, shows its rows in the Import Results window, and adds them to the results
// when the handler says so. Whether results were added.
bool importResults(QWidget* window);

}
