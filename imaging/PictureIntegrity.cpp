/*
 * Checks whether a JPEG, GIF or BMP file's bytes hold the whole picture, each format by its own
 * walk through its structure. missingPart picks the check by Qt's format name and returns an empty
 * string for whole files and for every other format.
 */
#include "imaging/PictureIntegrity.h"

#include "imaging/JpegStructure.h"

#include <QtEndian>

namespace PictureIntegrity {

namespace {

const QString cutShort = QStringLiteral("the file ends before the picture does");

quint8 byteAt(const QByteArray& bytes, qint64 pos)
{
    return quint8(bytes[int(pos)]);
}

QString jpegMissingPart(const QByteArray& bytes)
{
    // Any end that is neither whole nor a bad segment length falls through to cut short.
    switch (walkJpeg(bytes).end) {
    case JpegStructure::End::Whole:
        return QString();
    case JpegStructure::End::BadSegmentLength:
        return QStringLiteral("one of its segments has an impossible length");
    case JpegStructure::End::CutShort:
        break;
    }
    return cutShort;
}

// Walks the blocks. A file that stops between blocks (no trailer) is shown by every viewer, so
// only a block cut in the middle counts as missing.
QString gifMissingPart(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    // Bit 7 of the packed field says a colour table follows; its low three bits n give 2^(n+1)
    // entries of 3 bytes each, so 0x87 gives 768 bytes.
    auto colourTableBytes = [](quint8 packed) { return (packed & 0x80) ? 3 * (1 << ((packed & 0x07) + 1)) : 0; };
    if (size < 13)
        return cutShort;
    // Byte 10 is the screen's packed field; 13 bytes of header come before any global table.
    qint64 pos = 13 + colourTableBytes(byteAt(bytes, 10));
    auto skipSubBlocks = [&]() {
        while (pos < size) {
            // Each sub-block is a length byte followed by that many bytes; a zero length ends the
            // chain.
            const quint8 length = byteAt(bytes, pos++);
            if (length == 0)
                return true;
            pos += length;
        }
        return false;
    };
    while (pos < size) {
        const quint8 introducer = byteAt(bytes, pos++);
        if (introducer == 0x3B)
            return QString();
        if (introducer == 0x21) {
            ++pos; // the extension's label
            if (!skipSubBlocks())
                return cutShort;
        } else if (introducer == 0x2C) {
            // The 9 descriptor bytes must be there plus the LZW byte; its packed field is the last
            // of the 9.
            if (pos + 10 > size)
                return cutShort;
            pos += 9 + colourTableBytes(byteAt(bytes, pos + 8));
            ++pos; // the LZW minimum code size
            if (!skipSubBlocks())
                return cutShort;
        } else {
            return QStringLiteral("it holds an unknown block");
        }
    }
    // Stopping exactly at the end, with no trailer, counts as whole; a skip that jumped past the
    // end counts as cut short.
    return pos == size ? QString() : cutShort;
}

// Uncompressed rows have a known length; compressed ones are checked against the file size
// that the header records.
QString bmpMissingPart(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    // 26 bytes cover the 14-byte file header and a 12-byte core header.
    if (size < 26)
        return cutShort;
    const qint64 recordedSize = qFromLittleEndian<quint32>(data + 2);
    const qint64 pixelsAt = qFromLittleEndian<quint32>(data + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(data + 14);
    qint64 width = 0, height = 0, bitsPerPixel = 0, compression = 0;
    // A 12-byte header has 16-bit fields; a longer one has signed 32-bit fields, where a negative
    // height means rows stored top-down, hence qAbs.
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(data + 18);
        height = qFromLittleEndian<quint16>(data + 20);
        bitsPerPixel = qFromLittleEndian<quint16>(data + 24);
    } else if (headerSize >= 40 && size >= 34) {
        width = qFromLittleEndian<qint32>(data + 18);
        height = qAbs(qint64(qFromLittleEndian<qint32>(data + 22)));
        bitsPerPixel = qFromLittleEndian<quint16>(data + 28);
        compression = qFromLittleEndian<quint32>(data + 30);
    } else {
        return cutShort;
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    // Rows are padded to 4 bytes: 100 pixels at 24 bits give (2400+31)/32*4 = 300 bytes, so 50
    // rows after pixelsAt 54 need 15054 bytes.
    const qint64 needed = uncompressed ? pixelsAt + (width * bitsPerPixel + 31) / 32 * 4 * height : recordedSize;
    return size < needed ? cutShort : QString();
}

}

QString missingPart(const QByteArray& bytes, const QByteArray& qtFormat)
{
    if (qtFormat == "jpeg")
        return jpegMissingPart(bytes);
    if (qtFormat == "gif")
        return gifMissingPart(bytes);
    if (qtFormat == "bmp")
        return bmpMissingPart(bytes);
    return QString();
}

}
