#pragma once

#include <QString>

#include <functional>

class Recordset;

// Writes a record set to a CSV file (CsvWriter): a header row of its column names, then every
// row in the set's order, as the window shows them. The file is written through SafeFile, so that
// a failure or a stop leaves whatever had the name before as it was.
namespace RecordsetExport {

// Asked every thousand rows with the rows written so far: whether to go on.
using Progress = std::function<bool(qint64 rowsWritten)>;

constexpr long WritingStopped = 3712;

// Returns the number of rows written. Throws AppError saying why nothing was written.
int write(const Recordset& set, const QString& path, const Progress& progress = {});

}
