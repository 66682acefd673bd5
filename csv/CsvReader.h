#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// A row of a CSV file, numbered by the line of the file it starts on. An empty field is a null
// value, a quoted empty field ("") an empty text.
struct CsvRow
{
    int line = 0;
    QVector<QVariant> values;
};

// A line of the file that is no row of the table, and why, in words for the handler.
struct CsvRefusal
{
    int line = 0;
    QString reason;
};

// A CSV file as read: the names of its header row, the rows that fit under them, and the lines
// refused.
struct CsvTable
{
    QStringList header;
    QVector<CsvRow> rows;
    QVector<CsvRefusal> refused;
};

// Reads a CSV file (RFC 4180, UTF-8) through libcsv. A byte-order mark is dropped; lines may end
// in CR LF or LF; quoted values may hold line breaks; blanks are kept as part of a value. Values
// lose the quote that guarded them against running as a formula (FormulaGuard). Blank lines are
// skipped. A line whose values do not fit the header (too few or too many, one longer than
// valueLimit, text that is not UTF-8) is refused with its number; the rest are read on.
class CsvReader
{
public:
    // The longest value a row may hold, in bytes.
    static constexpr qsizetype valueLimit = qsizetype(1) << 20;
    // A value this long stops the reading: the file is no table.
    static constexpr qsizetype giveUpLength = qsizetype(64) << 20;

    // Asked now and then with the lines read so far: whether to go on.
    using Progress = std::function<bool(qint64 linesRead)>;

    static constexpr long ReadingStopped = 3712;

    // Throws AppError, saying why, when the file cannot be read as a table at all: it cannot be
    // opened, it is empty, its quotes are broken (named by line), a value is beyond giveUpLength,
    // or the progress stopped it.
    static CsvTable read(const QString& path, const Progress& progress = {});
};
