#include "csv/CsvReader.h"

#include "app/AppError.h"
#include "csv/FormulaGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <csv.h>

namespace {

constexpr long ErrCannotReadFile = 3051;
constexpr long ErrNotATable = 3274;
constexpr qint64 chunkSize = 64 * 1024;
constexpr size_t bufferStep = 1 << 20;

const QByteArray byteOrderMark("\xEF\xBB\xBF");

// What the callbacks gather while libcsv reads. Line numbers count the file's lines from 1.
struct Reading
{
    qint64 line = 1;           // the line being given to the parser
    qint64 recordLine = 0;     // the line the row being read started on
    bool betweenRows = true;
    qint64 valueCount = 0;     // values of the row being read so far, kept or not
    qsizetype rowBytes = 0;    // the bytes of its values kept so far
    QVector<QVariant> values;  // kept only while the row may still fit
    QString refusal;           // why the row being read is refused; empty while it is good
    bool headerRead = false;
    QString failure;           // why the file cannot be read on; libcsv is C, so no exception crosses it
    CsvReader::Kept kept;
    bool handingRows = false;
    QVector<CsvRow> batch;     // rows read and not yet handed over
    qsizetype batchBytes = 0;
    CsvTable table;
};

// Blanks are part of a value (RFC 4180): libcsv would otherwise trim them.
int noBlanks(unsigned char)
{
    return 0;
}

// Whether the row being read, if refused, is among the refused lines kept: only those are worded,
// so that a million refused lines cost no more than counting them.
bool refusalKept(const Reading& reading)
{
    return !reading.headerRead || reading.table.refused.size() < reading.kept.refused;
}

// Stands for the reason of a refused line that is only counted.
const QString counted = QStringLiteral("-");

void onValue(void* bytes, size_t length, void* data)
{
    auto& reading = *static_cast<Reading*>(data);
    const qint64 number = ++reading.valueCount;
    if (!reading.failure.isEmpty() || !reading.refusal.isEmpty())
        return;
    if (!reading.headerRead && number > CsvReader::columnLimit) {
        reading.failure = QStringLiteral("its header row (line %1) names more than %2 columns, more than any table of "
                                         "results has.")
                              .arg(reading.recordLine)
                              .arg(CsvReader::columnLimit);
        return;
    }
    // Values beyond the header's columns are only counted: the row is refused for them anyway.
    if (reading.headerRead && number > reading.table.header.size())
        return;
    if (!bytes) {
        reading.values.append(QVariant(QMetaType::fromType<QString>()));
        return;
    }
    if (length > size_t(CsvReader::valueLimit)) {
        reading.refusal = !refusalKept(reading) ? counted : QStringLiteral("value %1 is %L2 bytes long; a value may hold up to %L3 bytes.")
                              .arg(number)
                              .arg(qulonglong(length))
                              .arg(CsvReader::valueLimit);
        return;
    }
    reading.rowBytes += qsizetype(length);
    if (reading.rowBytes > CsvReader::rowLimit) {
        reading.refusal = !refusalKept(reading) ? counted : QStringLiteral("its values hold more than %L1 bytes together, the most a row may hold.")
                              .arg(CsvReader::rowLimit);
        return;
    }
    // A mark inside a value is text like any other: only the file's own was dropped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(static_cast<const char*>(bytes), qsizetype(length)));
    if (decoder.hasError()) {
        reading.refusal = !refusalKept(reading) ? counted : QStringLiteral("value %1 is not UTF-8 text.").arg(number);
        return;
    }
    reading.values.append(FormulaGuard::unguarded(text));
}

void endRow(Reading& reading)
{
    if (!reading.headerRead) {
        if (!reading.refusal.isEmpty()) {
            reading.failure = QStringLiteral("Its header row (line %1) cannot be read: %2")
                                  .arg(reading.recordLine)
                                  .arg(reading.refusal);
            return;
        }
        for (const QVariant& name : qAsConst(reading.values))
            reading.table.header << name.toString();
        reading.headerRead = true;
        return;
    }
    const qsizetype expected = reading.table.header.size();
    if (reading.refusal.isEmpty() && reading.valueCount != expected)
        reading.refusal = !refusalKept(reading) ? counted : (reading.valueCount == 1 ? QStringLiteral("it has 1 value")
                                                   : QStringLiteral("it has %L1 values").arg(reading.valueCount))
            + QStringLiteral(" where the header row names %1 columns.").arg(expected);
    if (!reading.refusal.isEmpty()) {
        ++reading.table.refusedCount;
        if (reading.table.refused.size() < reading.kept.refused)
            reading.table.refused.append({reading.recordLine, reading.refusal});
        return;
    }
    ++reading.table.rowCount;
    if (reading.table.rows.size() < reading.kept.rows) {
        CsvRow shown{reading.recordLine, reading.values};
        for (QVariant& value : shown.values) {
            if (value.toString().size() > reading.kept.valueLength)
                value = QString(value.toString().left(reading.kept.valueLength) + QChar(0x2026));
        }
        reading.table.rows.append(shown);
    }
    if (reading.handingRows) {
        reading.batch.append({reading.recordLine, reading.values});
        reading.batchBytes += reading.rowBytes;
    }
}

void onRowEnd(int, void* data)
{
    auto& reading = *static_cast<Reading*>(data);
    if (!reading.failure.isEmpty())
        return;
    endRow(reading);
    reading.values.clear();
    reading.valueCount = 0;
    reading.rowBytes = 0;
    reading.refusal.clear();
    reading.betweenRows = true;
}

bool isBlankLine(QByteArrayView piece)
{
    for (char c : piece) {
        if (c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// Frees the parser on every way out.
struct Parser
{
    csv_parser parser{};
    Parser()
    {
        if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL) != 0)
            throw std::bad_alloc();
        csv_set_space_func(&parser, noBlanks);
        // libcsv grows a value's buffer by this much at a time, copying it each time: by its own
        // 128 bytes a 10 MB value took minutes where realloc cannot grow in place.
        csv_set_blk_size(&parser, bufferStep);
    }
    ~Parser() { csv_free(&parser); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
};

}

CsvTable CsvReader::read(const QString& path, Kept kept, const Progress& progress, const Rows& rows)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    const auto notATable = [&](const QString& why) {
        return AppError(ErrNotATable,
                        QStringLiteral("The file %1 cannot be read as CSV: %2 Nothing was imported.").arg(shownPath, why));
    };

    // Only an ordinary file (or a link to one) is opened: a FIFO would keep the window waiting for
    // a writer for ever, and a device such as /dev/zero never ends.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        throw AppError(ErrCannotReadFile,
                       QStringLiteral("The file %1 cannot be read: it is not an ordinary file but a folder, device, "
                                      "pipe or socket. Nothing was imported.")
                           .arg(shownPath));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrCannotReadFile,
                       QStringLiteral("The file %1 cannot be read: %2").arg(shownPath, file.errorString()));

    Parser parser;
    Reading reading;
    reading.kept = kept;
    reading.handingRows = bool(rows);
    const auto goOn = [&] {
        if (progress && !progress(reading.line))
            throw AppError(ReadingStopped,
                           QStringLiteral("Reading %1 was stopped. Nothing was imported.").arg(shownPath));
    };
    const auto handOver = [&] {
        if (reading.batch.isEmpty())
            return;
        rows(reading.batch);
        reading.batch.clear();
        reading.batchBytes = 0;
        goOn();
    };
    const auto parse = [&](QByteArrayView piece) {
        const size_t used = csv_parse(&parser.parser, piece.data(), size_t(piece.size()), onValue, onRowEnd, &reading);
        if (used != size_t(piece.size())) {
            if (csv_error(&parser.parser) == CSV_EPARSE)
                throw notATable(QStringLiteral("line %1 has a quote where none may be (inside a value that does "
                                               "not start with a quote, or right after a closing quote).")
                                    .arg(reading.line));
            throw notATable(QStringLiteral("line %1: %2.")
                                .arg(reading.line)
                                .arg(QString::fromUtf8(csv_strerror(csv_error(&parser.parser)))));
        }
        if (!reading.failure.isEmpty())
            throw notATable(reading.failure);
        if (csv_get_buffer_size(&parser.parser) > size_t(giveUpLength))
            throw notATable(QStringLiteral("the row that starts on line %1 holds a value longer than %L2 MB.")
                                .arg(reading.recordLine)
                                .arg(giveUpLength >> 20));
    };
    // A NUL is in no text: the file is binary or in another encoding (UTF-16), and its values
    // would be stored with NULs in them.
    const auto refuseNul = [&] {
        const qint64 column = reading.valueCount + 1;
        const QString name = reading.headerRead ? reading.table.header.value(column - 1).trimmed() : QString();
        throw notATable(QStringLiteral("line %1 holds a NUL character in column %2%3, which no text holds (the file may "
                                       "be binary, or saved as UTF-16 rather than UTF-8).")
                            .arg(reading.line)
                            .arg(column)
                            .arg(name.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(name)));
    };

    bool atStart = true;
    while (true) {
        QByteArray chunk = file.read(chunkSize);
        if (chunk.isEmpty())
            break;
        if (atStart && chunk.startsWith(byteOrderMark))
            chunk.remove(0, byteOrderMark.size());
        atStart = false;

        // One line at a time, so that every row is known by the line it starts on.
        qsizetype start = 0;
        while (start < chunk.size()) {
            const qsizetype newline = chunk.indexOf('\n', start);
            const qsizetype stop = newline < 0 ? chunk.size() : newline + 1;
            const QByteArrayView piece(chunk.constData() + start, stop - start);
            if (reading.betweenRows && !isBlankLine(piece)) {
                reading.betweenRows = false;
                reading.recordLine = reading.line;
            }
            const qsizetype nul = piece.indexOf('\0');
            if (nul >= 0) {
                // Up to the NUL, so that the column it is in is known.
                parse(piece.first(nul));
                refuseNul();
            }
            parse(piece);
            if (reading.batch.size() >= batchRows || reading.batchBytes >= batchBytes)
                handOver();
            if (newline >= 0)
                ++reading.line;
            start = stop;
        }
        handOver();
        goOn();
    }
    if (file.error() != QFileDevice::NoError)
        throw AppError(ErrCannotReadFile,
                       QStringLiteral("The file %1 cannot be read: %2").arg(shownPath, file.errorString()));
    if (csv_fini(&parser.parser, onValue, onRowEnd, &reading) != 0)
        throw notATable(QStringLiteral("the quoted value that starts on line %1 is never closed.")
                            .arg(reading.recordLine));
    if (!reading.failure.isEmpty())
        throw notATable(reading.failure);
    if (!reading.headerRead)
        throw notATable(QStringLiteral("it is empty, without even a header row naming the columns."));
    handOver();
    return reading.table;
}
