#include "imaging/PictureIntegrity.h"

#include <QtEndian>

#include <cstring>

namespace PictureIntegrity {

namespace {

const QString cutShort = QStringLiteral("the file ends before the picture does");

quint8 byteAt(const QByteArray& bytes, qint64 pos)
{
    return quint8(bytes[int(pos)]);
}

// Walks the markers from the start up to the end-of-image marker; whatever follows it (phones
// append a video to a "motion photo") is not part of the picture. Segments are skipped by their
// length (an embedded thumbnail with them); in the entropy-coded data after a start of scan
// every 0xFF is escaped, so the first real marker ends it. Stray bytes between segments are
// passed over, as the decoder does.
QString jpegMissingPart(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 pos = 2; // past the start-of-image marker, by which the reader recognised the file
    while (pos + 1 < size) {
        if (byteAt(bytes, pos) != 0xFF) {
            const void* next = std::memchr(data + pos, 0xFF, size_t(size - pos));
            if (!next)
                break;
            pos = static_cast<const char*>(next) - data;
            continue;
        }
        const quint8 marker = byteAt(bytes, pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        const bool standalone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
        if (standalone) { // an escaped 0xFF in scan data, or a restart marker
            pos += 2;
            continue;
        }
        if (marker == 0xD9)
            return QString();
        if (pos + 4 > size)
            return cutShort;
        const qint64 length = (qint64(byteAt(bytes, pos + 2)) << 8) | byteAt(bytes, pos + 3);
        if (length < 2)
            return QStringLiteral("one of its segments has an impossible length");
        pos += 2 + length;
    }
    return cutShort;
}

// Walks the blocks. A file that stops between blocks (no trailer) is shown by every viewer, so
// only a block cut in the middle counts as missing.
QString gifMissingPart(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    auto colourTableBytes = [](quint8 packed) { return (packed & 0x80) ? 3 * (1 << ((packed & 0x07) + 1)) : 0; };
    if (size < 13)
        return cutShort;
    qint64 pos = 13 + colourTableBytes(byteAt(bytes, 10));
    auto skipSubBlocks = [&]() {
        while (pos < size) {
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
    return pos == size ? QString() : cutShort;
}

// Uncompressed rows have a known length; compressed ones are checked against the file size
// that the header records.
QString bmpMissingPart(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 26)
        return cutShort;
    const qint64 recordedSize = qFromLittleEndian<quint32>(data + 2);
    const qint64 pixelsAt = qFromLittleEndian<quint32>(data + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(data + 14);
    qint64 width = 0, height = 0, bitsPerPixel = 0, compression = 0;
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
