/*
 * Decodes uncompressed and bit-field BMP files a row at a time into a QImage of a chosen region
 * and size. layoutOf reads the file and info headers into a Layout of dimensions, row order, bit
 * depth, channel masks and palette, and returns nullopt for any other file so the caller can fall
 * back to Qt's reader. read seeks to each row of the region, convertRow turns it into red, green,
 * blue and alpha bytes, and RowAverager builds the smaller picture from them. The device position
 * at the start of the BMP is the base of every seek. refusal works on raw bytes only and flags
 * large run-length files.
 */
#include "imaging/BmpStream.h"

#include "imaging/RowAverager.h"

#include <QIODevice>
#include <QtAlgorithms>
#include <QtEndian>

#include <limits>
#include <vector>

namespace BmpStream {

namespace {

constexpr qint64 fileHeaderBytes = 14;
constexpr quint32 infoHeaderBytes = 40; // BITMAPINFOHEADER; later versions add to it
constexpr quint32 uncompressed = 0;     // BI_RGB
constexpr quint32 runLengths8 = 1;      // BI_RLE8
constexpr quint32 runLengths4 = 2;      // BI_RLE4
constexpr quint32 bitFields = 3;        // BI_BITFIELDS: each channel where its mask says

// One channel of a pixel held in a 16- or 32-bit word, by its mask, at 8 bits.
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    quint32 largest = 0;

    explicit Channel(quint32 fromMask = 0) : mask(fromMask)
    {
        if (mask == 0)
            return;
        shift = int(qCountTrailingZeroBits(mask));
        largest = mask >> shift;
    }
    // A field is scaled to 0..255: mask 0x7C00 gives shift 10 and largest 31, so a field of 16
    // gives 16 * 255 / 31 = 131. A missing channel gives absent, 0 for colours and 255 (opaque)
    // for alpha.
    int of(quint32 word, int absent) const
    {
        if (largest == 0)
            return absent;
        return int(((word & mask) >> shift) * 255 / largest);
    }
};

// How the file lays out its pixels.
struct Layout
{
    qint64 pixelsAt = 0;
    int width = 0, height = 0;
    bool bottomUp = true;
    int bits = 0;
    quint32 compression = uncompressed;
    Channel red, green, blue, alpha;
    std::vector<QRgb> palette;

    // Rows are padded to four bytes: width 3 at 24 bits is 9 bytes, stored as 12.
    qint64 rowBytes() const { return (qint64(width) * bits + 31) / 32 * 4; }
};

quint32 word(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The layout from the headers of the BMP starting at start; nullopt for one this reader leaves to
// Qt's.
std::optional<Layout> layoutOf(QIODevice* device, qint64 start)
{
    const QByteArray fileHeader = device->read(fileHeaderBytes);
    // The header size is peeked, so the read below takes the whole info header, size field
    // included.
    if (fileHeader.size() != fileHeaderBytes || !fileHeader.startsWith("BM"))
        return std::nullopt;
    const QByteArray sizeField = device->peek(4);
    if (sizeField.size() != 4)
        return std::nullopt;
    const quint32 headerBytes = word(sizeField, 0);
    // Info headers shorter than 40 or longer than 1024 bytes are refused.
    if (headerBytes < infoHeaderBytes || headerBytes > 1024)
        return std::nullopt;
    // Masks for BI_BITFIELDS follow a 40-byte header, and are inside any later one.
    const QByteArray header = device->read(qMax<qint64>(headerBytes, infoHeaderBytes + 16));
    // At least 52 bytes are needed, so the blue mask at offset 48 can be read.
    if (header.size() < qint64(infoHeaderBytes) + 12)
        return std::nullopt;
    Layout layout;
    // Offset 10 of the file header gives where the pixels begin, counted from the start of the
    // BMP.
    layout.pixelsAt = word(fileHeader, 10);
    const qint32 width = qint32(word(header, 4));
    const qint32 height = qint32(word(header, 8));
    layout.bits = qFromLittleEndian<quint16>(header.constData() + 14);
    layout.compression = word(header, 16);
    // A negative height marks top-down rows; the smallest qint32 is refused because its negation
    // overflows.
    if (width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min())
        return std::nullopt;
    layout.width = width;
    layout.height = height < 0 ? -height : height;
    layout.bottomUp = height > 0;
    if (layout.compression == bitFields && (layout.bits == 16 || layout.bits == 32)) {
        layout.red = Channel(word(header, 40));
        layout.green = Channel(word(header, 44));
        layout.blue = Channel(word(header, 48));
        // The alpha mask is part of the header from its 56-byte version on.
        if (headerBytes >= 56 && header.size() >= 56)
            layout.alpha = Channel(word(header, 52));
    } else if (layout.compression == uncompressed && layout.bits == 16) {
        // Uncompressed 16-bit pixels are 5 bits each of red, green and blue.
        layout.red = Channel(0x7C00);
        layout.green = Channel(0x03E0);
        layout.blue = Channel(0x001F);
    } else if (layout.compression != uncompressed
               || (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 24 && layout.bits != 32)) {
        // Any other compression, run lengths included, or bit depth goes to Qt's reader.
        return std::nullopt;
    }
    if (layout.bits <= 8) {
        const quint32 used = word(header, 32);
        // A colour count of 0, or one above 2^bits, from offset 32 means the full 2^bits.
        const int colours = used == 0 || used > (1u << layout.bits) ? 1 << layout.bits : int(used);
        if (!device->seek(start + fileHeaderBytes + headerBytes))
            return std::nullopt;
        const QByteArray entries = device->read(qint64(colours) * 4);
        // The table always holds 2^bits entries, black to start with, so any index the pixel bits
        // can form is in range even when the file lists fewer colours or ends early.
        layout.palette.assign(size_t(1) << layout.bits, qRgb(0, 0, 0));
        for (int i = 0; i < int(entries.size() / 4); ++i) {
            const auto* entry = reinterpret_cast<const uchar*>(entries.constData()) + 4 * i;
            // Entries are stored as blue, green, red, then an unused byte.
            layout.palette[size_t(i)] = qRgb(entry[2], entry[1], entry[0]);
        }
    }
    return layout;
}

// A row of the file as red, green, blue and alpha bytes.
void convertRow(const uchar* row, const Layout& layout, uchar* out)
{
    for (int x = 0; x < layout.width; ++x) {
        uchar* pixel = out + 4 * qsizetype(x);
        QRgb colour;
        if (layout.bits <= 8) {
            const qsizetype bit = qsizetype(x) * layout.bits;
            // Indexes are packed high bits first: at 4 bits, x = 3 is bit 12, the low nibble of
            // byte 1.
            const int index = (row[bit / 8] >> (8 - layout.bits - bit % 8)) & ((1 << layout.bits) - 1);
            colour = layout.palette[size_t(index)];
        } else if (layout.bits == 24 || (layout.bits == 32 && layout.compression == uncompressed)) {
            // 24-bit and plain 32-bit pixels are blue, green, red; the fourth byte is ignored and
            // alpha stays 255.
            const uchar* bytes = row + qsizetype(x) * (layout.bits / 8);
            colour = qRgb(bytes[2], bytes[1], bytes[0]);
        } else {
            // 16-bit and bit-field 32-bit pixels are little-endian words split by their masks.
            const quint32 value = layout.bits == 16 ? qFromLittleEndian<quint16>(row + 2 * qsizetype(x))
                                                    : qFromLittleEndian<quint32>(row + 4 * qsizetype(x));
            colour = qRgba(layout.red.of(value, 0), layout.green.of(value, 0), layout.blue.of(value, 0),
                           layout.alpha.of(value, 255));
        }
        pixel[0] = uchar(qRed(colour));
        pixel[1] = uchar(qGreen(colour));
        pixel[2] = uchar(qBlue(colour));
        pixel[3] = uchar(qAlpha(colour));
    }
}

}

QString refusal(QByteArrayView bytes)
{
    // Only the compression, width and height at fixed offsets are read; anything else gives an
    // empty string, so the caller may go on.
    constexpr qsizetype headersEnd = fileHeaderBytes + 20; // to the compression field
    if (bytes.size() < headersEnd || !bytes.startsWith("BM"))
        return QString();
    const quint32 compression = qFromLittleEndian<quint32>(bytes.data() + fileHeaderBytes + 16);
    if (compression != runLengths8 && compression != runLengths4)
        return QString();
    const qint64 width = qFromLittleEndian<qint32>(bytes.data() + fileHeaderBytes + 4);
    const qint64 height = qFromLittleEndian<qint32>(bytes.data() + fileHeaderBytes + 8);
    // Computed in qint64 so that no product of two 32-bit sides overflows.
    const qint64 pixels = qAbs(width) * qAbs(height);
    if (pixels <= largestRunLengthPixels)
        return QString();
    // Megapixels are whole and rounded down: 70,500,000 pixels show as 70.
    return QStringLiteral("The picture is a BMP compressed by run lengths of %1 megapixels, more than Kestrova reads "
                          "so compressed (at most %2).")
        .arg(pixels / 1'000'000)
        .arg(largestRunLengthPixels / 1'000'000);
}

std::optional<QImage> read(QIODevice* device, const QRect& part, const QSize& needed, qint64 maxPixels, QString* error)
{
    // On nullopt the device is put back at start, so Qt's reader begins where this one did.
    const qint64 start = device->pos();
    const std::optional<Layout> found = layoutOf(device, start);
    if (!found) {
        device->seek(start);
        return std::nullopt;
    }
    const Layout& layout = *found;
    // A failure gives a null image rather than nullopt, so the caller can tell an unreadable file
    // from one left to Qt.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    // Checked from the headers alone, before any memory is taken.
    if (qint64(layout.width) * layout.height > maxPixels)
        return fail(QStringLiteral("the picture claims more pixels than Kestrova reads"));
    const QRect whole(0, 0, layout.width, layout.height);
    // An empty part means the whole picture; any other part is clipped to it.
    const QRect region = part.isEmpty() ? whole : part.intersected(whole);
    if (region.isEmpty())
        return fail(QStringLiteral("the part asked for lies outside the picture"));
    QSize size = region.size();
    // Only ever shrinks: a region of 4000 by 3000 with needed 800 by 800 gives 800 by 600, and
    // never less than 1 by 1.
    if (needed.isValid() && !needed.isEmpty() && (needed.width() < size.width() || needed.height() < size.height()))
        size = size.scaled(needed, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));

    QImage picture(size, layout.alpha.mask != 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A null image is how QImage reports that it could not allocate its pixels.
    if (picture.isNull())
        return fail(QStringLiteral("there is not enough memory for it"));
    std::vector<uchar> row(size_t(layout.rowBytes()));
    std::vector<uchar> converted(size_t(layout.width) * 4);
    RowAverager averager(region, picture, 4);
    // The rows are read top to bottom, whichever way the file stores them.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        // In a bottom-up file 100 rows high, y = 0 is stored row 99.
        const int stored = layout.bottomUp ? layout.height - 1 - y : y;
        // Each row is sought on its own, so rows outside the region are never read; a short read
        // counts as a cut file.
        if (!device->seek(start + layout.pixelsAt + qint64(stored) * layout.rowBytes())
            || device->read(reinterpret_cast<char*>(row.data()), qint64(row.size())) != qint64(row.size()))
            return fail(QStringLiteral("the file ends before the picture does"));
        convertRow(row.data(), layout, converted.data());
        averager.add(y, converted.data());
    }
    // Called only once every row of the region has been added.
    averager.writeAll();
    return picture;
}

}
