#pragma once

#include <QString>

// A spreadsheet runs a cell that starts with =, +, -, @, a tab or a carriage return as a formula,
// which a file from elsewhere can use to run commands on the handler's computer. Such a value is
// written with a single quote before it, so that a spreadsheet shows it as text. A plain number
// ("-3", "+1.5") runs nothing and keeps its form. A value that already starts with a quote before
// such a start gets one more, so that reading a file back takes off exactly the quotes added.
namespace FormulaGuard {

// The value as written to a file.
QString guarded(const QString& value);
// The value as read from a file: the quote guarded() added is taken off, and only that.
QString unguarded(const QString& cell);

}
