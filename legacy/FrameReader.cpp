/*
 * Cuts the reader child's byte stream into length-prefixed frames, splits each frame into fields
 * and turns it into a handler call or into state read after the run. add buffers whatever arrives
 * and passes each whole frame to take. take checks the frame with split and fieldsNeeded before
 * reading any field. Fields are views into the buffer, so a handler sees a row only while add is
 * running.
 */
#include "legacy/FrameReader.h"

#include "legacy/ReaderFrames.h"

#include <QDir>

namespace LegacyReader {

namespace {

// Reads four bytes as a little-endian unsigned number: bytes 05 01 00 00 give 261.
quint32 numberAt(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// The fields of a frame; false when they run past its end.
bool split(const char* frame, qsizetype length, Row& row)
{
    row.clear();
    // Byte 0 is the kind. Fields start at 1, each a four-byte length and then that many bytes, or
    // the NullLength mark with no bytes. A frame of length 1 has no fields.
    qsizetype at = 1;
    while (at < length) {
        if (length - at < 4)
            return false;
        const quint32 size = numberAt(frame + at);
        at += 4;
        if (size == ReaderFrames::NullLength) {
            row.append(nullptr, -1);
            continue;
        }
        // Compared as qsizetype against what is left, so a huge length cannot run past the frame.
        if (qsizetype(size) > length - at)
            return false;
        row.append(frame + at, int(size));
        at += qsizetype(size);
    }
    return true;
}

// The fields a frame of each kind carries at the least; a frame of an unknown kind has none.
int fieldsNeeded(char kind)
{
    switch (kind) {
    case ReaderFrames::Table:
    case ReaderFrames::BadRow:
        return 2;
    case ReaderFrames::TableEnd:
    case ReaderFrames::Error:
        return 1;
    default:
        return 0;
    }
}

}

AppError cannotRead(const QString& file, const QString& why)
{
    return AppError(ErrCannotRead,
                    QStringLiteral("%1 could not be read: %2").arg(QDir::toNativeSeparators(file), why));
}

void FrameReader::add(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    qsizetype at = 0;
    while (m_buffer.size() - at >= 4) {
        const qsizetype length = qsizetype(numberAt(m_buffer.constData() + at));
        // A length of 0 stops the loop, so those bytes stay and atFrameBoundary stays false.
        // Example: 12 bytes holding a 4-byte length of 5, five bytes and three more bytes. One
        // frame is taken and the last 3 bytes wait for the next call.
        if (length == 0 || m_buffer.size() - at - 4 < length)
            break;
        take(m_buffer.constData() + at + 4, length);
        at += 4 + length;
    }
    // The used bytes are dropped only after every handler has returned, since the rows they saw
    // point into the buffer.
    m_buffer.remove(0, at);
}

QString FrameReader::text(int field) const
{
    return QString::fromUtf8(m_row.data(field), m_row.length(field));
}

void FrameReader::take(const char* frame, qsizetype length)
{
    // fieldsNeeded is checked first so that text(0) and text(1) below exist. A Row or TableList
    // frame may carry no fields.
    if (!split(frame, length, m_row) || m_row.size() < fieldsNeeded(frame[0]))
        throw cannotRead(m_file, QStringLiteral("the reader sent a damaged record."));
    switch (frame[0]) {
    case ReaderFrames::Row:
        if (m_handlers.row)
            m_handlers.row(m_row);
        break;
    case ReaderFrames::Table: {
        Table table;
        table.name = text(0);
        table.rowCount = text(1).toLongLong();
        // After the name and the row count, columns come as pairs of name and type. An unpaired
        // last field is left out.
        for (int i = 2; i + 1 < m_row.size(); i += 2)
            table.columns.append({text(i), text(i + 1).toInt()});
        if (m_handlers.table)
            m_handlers.table(table);
        break;
    }
    case ReaderFrames::BadRow:
        if (m_handlers.badRow)
            m_handlers.badRow(text(0).toLongLong(), text(1));
        break;
    case ReaderFrames::TableEnd:
        ++m_tablesEnded;
        if (m_handlers.tableEnd)
            m_handlers.tableEnd(text(0).toLongLong());
        break;
    case ReaderFrames::TableList:
        for (int i = 0; i < m_row.size(); ++i)
            m_tableList.append(text(i));
        break;
    case ReaderFrames::Error:
        m_error = text(0);
        break;
    default:
        throw cannotRead(m_file, QStringLiteral("the reader sent a record of an unknown kind."));
    }
}

}
