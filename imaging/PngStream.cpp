#include "imaging/PngStream.h"

#include "imaging/RowAverager.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace PngStream {

namespace {

// The words of a failure inside libpng, kept where its jump back cannot lose them.
struct Failure
{
    char message[256] = {};
};

void onError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp)
{
}

void readData(png_structp png, png_bytep data, size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    size_t done = 0;
    while (done < length) {
        const qint64 got = device->read(reinterpret_cast<char*>(data) + done, qint64(length - done));
        if (got <= 0)
            break;
        done += size_t(got);
    }
    if (done < length)
        png_error(png, "the file ends before the picture does");
}

// Chunks nothing here uses, skipped unread: their text and profiles are where a header can claim,
// or inflate to, the most memory.
const png_byte skippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0";
constexpr int skippedChunkCount = 6;

// The side of the largest picture made from an interlaced file by averaging, which holds 40 bytes
// of sums for each of its pixels until the last pass: 80 MB at most.
constexpr int largestInterlacedAverage = 1400;

struct Decode
{
    QIODevice* device = nullptr;
    QRect region;
    QSize needed;
    qint64 maxPixels = 0;
    QImage picture;
    std::vector<png_byte> row;
    std::unique_ptr<RowAverager> averager;
    const char* refusal = nullptr; // a failure of ours, not of libpng's
};

// Everything between libpng's jump point and its last call lives in Decode, made by the caller:
// a jump back from a failure passes over no object of this function.
bool decodeRows(png_structp png, png_infop info, Decode& decode)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, decode.device, &readData);
    png_set_chunk_malloc_max(png, largestChunk);
    png_set_chunk_cache_max(png, 100);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skippedChunks, skippedChunkCount);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || qint64(width) * qint64(height) > decode.maxPixels) {
        decode.refusal = "the picture claims more pixels than Kestrova reads";
        return false;
    }
    const QRect whole(0, 0, int(width), int(height));
    const QRect region = decode.region.isEmpty() ? whole : decode.region.intersected(whole);
    if (region.isEmpty()) {
        decode.refusal = "the part asked for lies outside the picture";
        return false;
    }
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    QSize size = region.size();
    if (decode.needed.isValid() && !decode.needed.isEmpty()
        && (decode.needed.width() < size.width() || decode.needed.height() < size.height()))
        size = size.scaled(decode.needed, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // An interlaced picture's passes each cover the whole of it: all its sums are held at once.
    const QSize largestAverage(largestInterlacedAverage, largestInterlacedAverage);
    if (interlaced && size != region.size()
        && (size.width() > largestAverage.width() || size.height() > largestAverage.height()))
        size = size.scaled(largestAverage, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));

    const int colourType = png_get_color_type(png, info);
    const bool transparent = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Grey stays grey, a byte a pixel, as Qt's reader keeps it; anything else becomes four bytes.
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY && !transparent;
    const int channels = grey ? 1 : 4;
    png_set_scale_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR) && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (!grey && !(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (!grey && !transparent)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * size_t(channels)) {
        decode.refusal = "its pixels are laid out in a way Kestrova does not read";
        return false;
    }

    decode.picture = QImage(size, grey ? QImage::Format_Grayscale8
                                       : transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decode.picture.isNull()) {
        decode.refusal = "there is not enough memory for it";
        return false;
    }
    decode.averager = std::make_unique<RowAverager>(region, decode.picture, channels, interlaced);
    decode.row.resize(size_t(width) * size_t(channels));

    // Without interlacing handled by libpng, each pass comes as a small picture of its own, whose
    // pixels lie spread over the whole at the places Adam7 gives them.
    const int passes = interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int firstRow = interlaced ? int(PNG_PASS_START_ROW(pass)) : 0;
        const int rowStep = interlaced ? 1 << PNG_PASS_ROW_SHIFT(pass) : 1;
        const int firstColumn = interlaced ? int(PNG_PASS_START_COL(pass)) : 0;
        const int columnStep = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
        const int rows = interlaced ? int(PNG_PASS_ROWS(height, pass)) : int(height);
        const int columns = interlaced ? int(PNG_PASS_COLS(width, pass)) : int(width);
        if (rows == 0 || columns == 0)
            continue; // libpng skips an empty pass
        for (int i = 0; i < rows; ++i) {
            const int y = firstRow + i * rowStep;
            // Below the part nothing more is wanted, where no later pass comes back up.
            if (!interlaced && y > region.bottom())
                break;
            png_read_row(png, decode.row.data(), nullptr);
            decode.averager->add(y, decode.row.data(), firstColumn, columnStep, columns);
        }
    }
    decode.averager->writeAll();
    return true;
}

}

QString refusal(QByteArrayView bytes, Reading reading)
{
    constexpr qsizetype signatureBytes = 8;
    constexpr qsizetype headerBytes = 8; // length and type
    constexpr qsizetype crcBytes = 4;
    auto number = [&bytes](qsizetype at) {
        return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16
            | quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
    };
    qsizetype at = signatureBytes;
    while (at + headerBytes <= bytes.size()) {
        const quint32 length = number(at);
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (type == "IEND" || (type == "IDAT" && reading == Reading::Header))
            break;
        const qsizetype left = bytes.size() - at - headerBytes - crcBytes;
        const QString name = QString::fromLatin1(type.data(), 4);
        if (qint64(length) > left) {
            // The pixels cut short are the decoder's to report; a block of anything else claiming
            // more than there is would only make a reader set memory aside for nothing.
            if (type == "IDAT")
                break;
            return QStringLiteral("Its %1 block claims %2 bytes, more than the file holds.").arg(name).arg(length);
        }
        if (type != "IDAT" && qint64(length) > qint64(largestChunk))
            return QStringLiteral("Its %1 block claims %2 bytes, more than Kestrova reads (at most %3).")
                .arg(name)
                .arg(length)
                .arg(largestChunk);
        at += headerBytes + qsizetype(length) + crcBytes;
    }
    return QString();
}

int orientation(QByteArrayView bytes)
{
    constexpr int asStored = 1;
    constexpr qsizetype signatureBytes = 8;
    constexpr qsizetype headerBytes = 8;
    constexpr qsizetype crcBytes = 4;
    auto bigEndian = [](QByteArrayView at, int size) {
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(at[i]);
        return value;
    };
    QByteArrayView exif;
    qsizetype at = signatureBytes;
    while (at + headerBytes <= bytes.size()) {
        const quint32 length = bigEndian(bytes.sliced(at), 4);
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (type == "IEND" || qint64(length) > bytes.size() - at - headerBytes - crcBytes)
            break;
        if (type == "eXIf") {
            exif = bytes.sliced(at + headerBytes, length);
            break;
        }
        at += headerBytes + qsizetype(length) + crcBytes;
    }
    // The block holds a TIFF header and its first directory, in either byte order.
    if (exif.size() < 8 || !(exif.startsWith("II") || exif.startsWith("MM")))
        return asStored;
    const bool little = exif.startsWith("II");
    auto number = [&exif, little](qsizetype offset, int size) {
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(exif[offset + (little ? size - 1 - i : i)]);
        return value;
    };
    if (number(2, 2) != 42)
        return asStored;
    const qint64 directory = number(4, 4);
    if (directory + 2 > exif.size())
        return asStored;
    constexpr int entryBytes = 12;
    const qint64 entries = number(directory, 2);
    for (qint64 entry = 0; entry < entries; ++entry) {
        const qint64 field = directory + 2 + entry * entryBytes;
        if (field + entryBytes > exif.size())
            break;
        constexpr quint32 orientationTag = 0x0112, shortType = 3;
        if (number(field, 2) == orientationTag && number(field + 2, 2) == shortType) {
            const int value = int(number(field + 8, 2));
            return value >= 1 && value <= 8 ? value : asStored;
        }
    }
    return asStored;
}

QImage read(QIODevice* device, const QRect& region, const QSize& needed, qint64 maxPixels, QString* error)
{
    Failure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, &onError, &onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        if (error)
            *error = QStringLiteral("there is not enough memory to read it");
        return QImage();
    }
    Decode decode;
    decode.device = device;
    decode.region = region;
    decode.needed = needed;
    decode.maxPixels = maxPixels;
    const bool read = decodeRows(png, info, decode);
    png_destroy_read_struct(&png, &info, nullptr);
    if (read)
        return std::move(decode.picture);
    if (error)
        *error = QString::fromUtf8(decode.refusal ? decode.refusal : failure.message);
    return QImage();
}

}
