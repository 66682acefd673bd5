/*
 * Exports a record set as CSV: a header row of its field names, then each row from position 1 to
 * recordCount, every value taken with fieldAt. Lines collect in memory and go to a SafeFile about
 * a megabyte at a time. The file is committed only after the last row, so any throw before then
 * leaves that commit undone. The caller's progress callback is asked every thousand rows, and a
 * false answer stops the export with WritingStopped.
 */
#include "csv/RecordsetExport.h"

#include "app/AppError.h"
#include "app/SafeFile.h"
#include "courses/Recordset.h"
#include "csv/CsvWriter.h"

#include <QDir>

namespace RecordsetExport {

namespace {

constexpr long ErrCannotWrite = 3026;
constexpr long ErrNoRows = 3021;
// 1 << 20 is 1,048,576 bytes: output is held until it reaches this size, so a large export writes
// in few calls without holding the whole file in memory.
constexpr qsizetype writeEveryBytes = 1 << 20;
constexpr int askEveryRows = 1000;

}

int write(const Recordset& set, const QString& path, const Progress& progress)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!set.isOpen())
        throw AppError(ErrNoRows, QStringLiteral("There are no rows to export: the window's query could not be "
                                                 "read. %1 was not written.")
                                      .arg(shownPath));
    SafeFile file(path, SafeFile::Existing::Replace);
    const auto cannotWrite = [&] {
        return AppError(ErrCannotWrite, QStringLiteral("%1 could not be written: %2. A file of that name that was "
                                                       "there before is as it was.")
                                            .arg(shownPath, file.errorString()));
    };
    if (!file.open())
        throw cannotWrite();

    const QStringList names = set.fieldNames();
    QVector<QVariant> values;
    for (const QString& name : names)
        values << name;
    QByteArray pending = CsvWriter::line(values);

    const int rows = set.recordCount();
    // Positions are 1-based. With recordCount 2500, progress is asked at 1000 and 2000 but not at
    // 2500.
    for (int position = 1; position <= rows; ++position) {
        values.clear();
        for (int column = 0; column < names.size(); ++column)
            values << set.fieldAt(position, column);
        pending += CsvWriter::line(values);
        if (pending.size() >= writeEveryBytes) {
            if (!file.write(pending))
                throw cannotWrite();
            pending.clear();
        }
        // An empty Progress converts to false, so without a callback the export is never asked
        // about and runs to the end.
        if (position % askEveryRows == 0 && progress && !progress(position))
            throw AppError(WritingStopped, QStringLiteral("The export was stopped. %1 was not written; a file of "
                                                          "that name that was there before is as it was.")
                                               .arg(shownPath));
    }
    // The rest of pending is written even when there are no rows, so an empty set still gives a
    // file with its header line.
    if (!file.write(pending) || !file.commit())
        throw cannotWrite();
    return rows;
}

}
