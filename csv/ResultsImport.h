#pragma once

#include "csv/CsvReader.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>

// Adds rows read from a CSV file to the results table DogData.
namespace ResultsImport {

// The results table's columns, as the library has them. Throws AppError.
QStringList tableColumns(const QSqlDatabase& db);

// For each column of the file, the table's column of the same name without regard to case or
// surrounding blanks, or an empty text where the table has none.
QStringList matchingColumns(const QStringList& header, const QStringList& tableColumns);

// Why the choice of columns cannot be imported (no column chosen, a column chosen twice), in
// words for the window; empty when it can.
QString faultOfChoice(const QStringList& choice, const QStringList& header);

// Asked now and then with the rows added so far: whether to go on.
using Progress = std::function<bool(qint64 rowsAdded)>;

constexpr long ImportStopped = CsvReader::ReadingStopped;

// Reads the file at path again and adds every row of it that fits, the file's column i going to
// the table's column choice[i] (empty: left out), in one transaction: all rows are added or none.
// The file must still hold what shown counted (its header, rows and refused lines), or nothing is
// added: it changed after it was shown. Throws AppError saying why none was.
qint64 add(QSqlDatabase& db, const QString& path, const CsvTable& shown, const QStringList& choice,
           const Progress& progress = {});

}
