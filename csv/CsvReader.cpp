#include "csv/CsvReader.h"

#include "app/AppError.h"
#include "csv/FormulaGuard.h"

#include <QDir>
#include <QFile>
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
    int line = 1;              // the line being given to the parser
    int recordLine = 0;        // the line the row being read started on
    bool betweenRows = true;
    QVector<QVariant> values;
    QString refusal;           // why the row being read is refused; empty while it is good
    bool headerRead = false;
    QString failure;           // why the file cannot be read on; libcsv is C, so no exception crosses it
    CsvTable table;
};

// Blanks are part of a value (RFC 4180): libcsv would otherwise trim them.
int noBlanks(unsigned char)
{
    return 0;
}

void onValue(void* bytes, size_t length, void* data)
{
    auto& reading = *static_cast<Reading*>(data);
    const int number = int(reading.values.size()) + 1;
    if (!reading.refusal.isEmpty() || !reading.failure.isEmpty()) {
        reading.values.append(QVariant()); // counted, not kept
        return;
    }
    if (!bytes) {
        reading.values.append(QVariant(QMetaType::fromType<QString>()));
        return;
    }
    if (length > size_t(CsvReader::valueLimit)) {
        reading.refusal = QStringLiteral("value %1 is %L2 bytes long; a value may hold up to %L3 bytes.")
                              .arg(number)
                              .arg(qulonglong(length))
                              .arg(CsvReader::valueLimit);
        reading.values.append(QVariant());
        return;
    }
    // A mark inside a value is text like any other: only the file's own was dropped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(static_cast<const char*>(bytes), qsizetype(length)));
    if (decoder.hasError()) {
        reading.refusal = QStringLiteral("value %1 is not UTF-8 text.").arg(number);
        reading.values.append(QVariant());
        return;
    }
    reading.values.append(FormulaGuard::unguarded(text));
}

void onRowEnd(int, void* data)
{
    auto& reading = *static_cast<Reading*>(data);
    if (!reading.failure.isEmpty())
        return;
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
    } else {
        const qsizetype expected = reading.table.header.size();
        if (reading.refusal.isEmpty() && reading.values.size() != expected)
            reading.refusal = (reading.values.size() == 1 ? QStringLiteral("it has 1 value")
                                                          : QStringLiteral("it has %1 values").arg(reading.values.size()))
                + QStringLiteral(" where the header row names %1 columns.").arg(expected);
        if (reading.refusal.isEmpty())
            reading.table.rows.append({reading.recordLine, reading.values});
        else
            reading.table.refused.append({reading.recordLine, reading.refusal});
    }
    reading.values.clear();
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

CsvTable CsvReader::read(const QString& path, const Progress& progress)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    const auto notATable = [&](const QString& why) {
        return AppError(ErrNotATable,
                        QStringLiteral("The file %1 cannot be read as CSV: %2 Nothing was imported.").arg(shownPath, why));
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrCannotReadFile,
                       QStringLiteral("The file %1 cannot be read: %2").arg(shownPath, file.errorString()));

    Parser parser;
    Reading reading;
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
            if (newline >= 0)
                ++reading.line;
            start = stop;
        }
        if (progress && !progress(reading.line))
            throw AppError(ReadingStopped,
                           QStringLiteral("Reading %1 was stopped. Nothing was imported.").arg(shownPath));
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
    return reading.table;
}
