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
    qint64 line = 0;
    QVector<QVariant> values;
};

// A line of the file that is no row of the table, and why, in words for the handler.
struct CsvRefusal
{
    qint64 line = 0;
    QString reason;
};

// A CSV file as far as a window shows it: the names of its header row, its first rows and first
// refused lines, and how many of each the whole file holds. Only what is shown is kept, so that
// any file takes little memory.
struct CsvTable
{
    QStringList header;
    QVector<CsvRow> rows;
    QVector<CsvRefusal> refused;
    qint64 rowCount = 0;
    qint64 refusedCount = 0;
};

// Reads a CSV file (RFC 4180, UTF-8) through libcsv, a piece at a time. A byte-order mark is
// dropped; lines may end in CR LF or LF; quoted values may hold line breaks; blanks are kept as
// part of a value. Values lose the quote that guarded them against running as a formula
// (FormulaGuard). Blank lines are skipped. A line whose values do not fit the header (too few or
// too many, one longer than valueLimit, all longer than rowLimit, text that is not UTF-8) is
// refused with its number; the rest are read on.
class CsvReader
{
public:
    // The longest value a row may hold, and the most its values may hold together, in bytes.
    static constexpr qsizetype valueLimit = qsizetype(1) << 20;
    static constexpr qsizetype rowLimit = qsizetype(2) << 20;
    // A value this long stops the reading: the file is no table.
    static constexpr qsizetype giveUpLength = qsizetype(64) << 20;
    // The most columns a header may name: the earlier program's tables hold at most 255 (Jet's
    // own limit), the results far fewer.
    static constexpr int columnLimit = 255;
    // The most rows, and about the most bytes of values, handed over at once to what writes them;
    // the progress is asked after each batch, so a batch is written well within a tenth of a
    // second even on a busy machine.
    static constexpr int batchRows = 250;
    static constexpr qsizetype batchBytes = qsizetype(4) << 20;

    // How much of the file the table keeps: its first rows, with each value cut to valueLength
    // characters and an ellipsis, and its first refused lines.
    struct Kept
    {
        int rows = 0;
        int refused = 0;
        qsizetype valueLength = valueLimit;
    };

    // Asked now and then with the lines read so far: whether to go on.
    using Progress = std::function<bool(qint64 linesRead)>;
    // Given every row that fits, in the file's order, a batch at a time. It may throw AppError,
    // which ends the reading.
    using Rows = std::function<void(const QVector<CsvRow>& batch)>;

    static constexpr long ReadingStopped = 3712;

    // Reads the whole file: the table keeps what kept asks, counts the rest, and hands every row
    // that fits to rows. Throws AppError, saying why, when the file cannot be read as a table at
    // all: it cannot be opened or is no ordinary file, it is empty, its quotes are broken (named
    // by line), it holds a NUL (named by line and column), its header names more than
    // columnLimit columns, a value is beyond giveUpLength, or the progress stopped it.
    static CsvTable read(const QString& path, Kept kept, const Progress& progress = {}, const Rows& rows = {});
};
