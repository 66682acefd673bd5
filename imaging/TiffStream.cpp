#include "imaging/TiffStream.h"

#include "imaging/RowAverager.h"

#include <QFloat16>
#include <QIODevice>
#include <QRgba64>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

namespace TiffStream {

namespace {

// libtiff reads the file through the device.
tsize_t readFrom(thandle_t device, tdata_t data, tsize_t size)
{
    return tsize_t(static_cast<QIODevice*>(device)->read(static_cast<char*>(data), qint64(size)));
}

tsize_t writeNothing(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

toff_t seekIn(thandle_t handle, toff_t offset, int whence)
{
    auto* device = static_cast<QIODevice*>(handle);
    const qint64 from = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    const qint64 to = from + qint64(offset);
    return to >= 0 && device->seek(to) ? toff_t(to) : toff_t(-1);
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t device)
{
    return toff_t(static_cast<QIODevice*>(device)->size());
}

// libtiff's first error for the page, kept for the user; its warnings are of no use to them.
int keepFirstError(TIFF*, void* userData, const char*, const char* format, va_list arguments)
{
    auto* error = static_cast<QString*>(userData);
    if (error->isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        *error = QString::fromLocal8Bit(text);
    }
    return 1;
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// How one page lays out its samples.
struct Layout
{
    quint32 width = 0, height = 0;
    quint16 bitsPerSample = 0, samplesPerPixel = 0, sampleFormat = SAMPLEFORMAT_UINT;
    quint16 photometric = 0, planar = PLANARCONFIG_CONTIG;
    bool alpha = false, associatedAlpha = false;

    bool isDeep() const
    {
        return (bitsPerSample == 16 && (sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_IEEEFP))
            || (bitsPerSample == 32 && sampleFormat == SAMPLEFORMAT_IEEEFP);
    }
    bool grey() const { return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE; }
    int colourSamples() const { return grey() ? 1 : 3; }
    // Whether each row holds whole pixels of grey or RGB samples this reader converts itself;
    // any other page (tiled, with a palette, in YCbCr or CMYK, of fewer bits) goes through
    // libtiff's own conversion to RGBA.
    bool inRows(TIFF* tiff) const
    {
        const bool eightBits = bitsPerSample == 8 && sampleFormat == SAMPLEFORMAT_UINT;
        const bool knownColours = grey() || photometric == PHOTOMETRIC_RGB;
        return (isDeep() || eightBits) && knownColours && planar == PLANARCONFIG_CONTIG
            && samplesPerPixel >= colourSamples() + (alpha ? 1 : 0) && !TIFFIsTiled(tiff);
    }
};

Layout layoutOf(TIFF* tiff)
{
    Layout layout;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        layout.photometric = layout.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    quint16 extraCount = 0;
    quint16* extraKinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0) {
        // The first extra sample is the alpha, unless the file says it is something else.
        layout.alpha = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA;
        layout.associatedAlpha = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return layout;
}

// One sample scaled to 16 bits, whatever the file holds.
quint16 sampleAt(const uchar* row, qsizetype index, const Layout& layout)
{
    float value = 0;
    if (layout.bitsPerSample == 8)
        return quint16(row[index] * 257);
    if (layout.sampleFormat == SAMPLEFORMAT_UINT) {
        quint16 whole;
        std::memcpy(&whole, row + index * 2, 2);
        return whole;
    }
    if (layout.bitsPerSample == 16) {
        qfloat16 half;
        std::memcpy(&half, row + index * 2, 2);
        value = float(half);
    } else {
        std::memcpy(&value, row + index * 4, 4);
    }
    if (!(value > 0)) // also not a number
        return 0;
    return value >= 1 ? 0xFFFF : quint16(value * 65535.0f + 0.5f);
}


// A row of the file as bytes of one channel (grey) or four (red, green, blue and alpha,
// premultiplied as Qt scales and draws it), into out.
void convertRow(const uchar* row, const Layout& layout, int channels, uchar* out)
{
    const int samples = layout.samplesPerPixel;
    // Bytes already: copied, the most common page by far and the one worth the shortcut.
    if (layout.bitsPerSample == 8 && !layout.grey()) {
        for (quint32 x = 0; x < layout.width; ++x) {
            const uchar* in = row + qsizetype(x) * samples;
            QRgb pixel = qRgba(in[0], in[1], in[2], layout.alpha ? in[3] : 0xFF);
            if (layout.alpha && !layout.associatedAlpha)
                pixel = qPremultiply(pixel);
            uchar* bytes = out + 4 * qsizetype(x);
            bytes[0] = uchar(qRed(pixel));
            bytes[1] = uchar(qGreen(pixel));
            bytes[2] = uchar(qBlue(pixel));
            bytes[3] = uchar(qAlpha(pixel));
        }
        return;
    }
    for (quint32 x = 0; x < layout.width; ++x) {
        const qsizetype first = qsizetype(x) * samples;
        quint16 red = sampleAt(row, first, layout), green = red, blue = red;
        if (layout.grey()) {
            if (layout.photometric == PHOTOMETRIC_MINISWHITE)
                red = green = blue = 0xFFFF - red;
        } else {
            green = sampleAt(row, first + 1, layout);
            blue = sampleAt(row, first + 2, layout);
        }
        if (channels == 1) {
            out[x] = uchar(QRgba64::fromRgba64(red, red, red, 0xFFFF).toArgb32() & 0xFF);
            continue;
        }
        const quint16 alpha = layout.alpha ? sampleAt(row, first + layout.colourSamples(), layout) : 0xFFFF;
        QRgba64 pixel = QRgba64::fromRgba64(red, green, blue, alpha);
        if (!layout.associatedAlpha)
            pixel = pixel.premultiplied();
        uchar* bytes = out + 4 * qsizetype(x);
        bytes[0] = pixel.red8();
        bytes[1] = pixel.green8();
        bytes[2] = pixel.blue8();
        bytes[3] = pixel.alpha8();
    }
}

// What libtiff's conversion to RGBA is given at once, at most: a strip or a tile high, or fewer
// rows where those would take more. A strip read in several bands is decoded from its start for
// each.
constexpr qsizetype largestBand = 16 * 1024 * 1024;

bool readInRows(TIFF* tiff, const Layout& layout, const QRect& region, QImage& picture, QString* error,
                const QString& libraryError)
{
    const int channels = picture.format() == QImage::Format_Grayscale8 ? 1 : 4;
    std::vector<uchar> row(size_t(TIFFScanlineSize(tiff)));
    std::vector<uchar> converted(size_t(layout.width) * size_t(channels));
    const size_t rowNeeds = size_t(layout.width) * layout.samplesPerPixel * (layout.bitsPerSample / 8);
    if (row.size() < rowNeeds) {
        if (error)
            *error = QStringLiteral("its rows are shorter than its width");
        return false;
    }
    // Rows of a compressed strip are read in turn from its first: start at the part's strip.
    quint32 stripRows = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &stripRows);
    const int firstRow = stripRows > 0 ? int(quint32(region.top()) / stripRows * stripRows) : 0;
    RowAverager averager(region, picture, channels);
    for (int y = firstRow; y <= region.bottom(); ++y) {
        if (TIFFReadScanline(tiff, row.data(), quint32(y), 0) < 0) {
            if (error)
                *error = libraryError.isEmpty() ? QStringLiteral("row %1 cannot be read").arg(y + 1) : libraryError;
            return false;
        }
        if (y < region.top())
            continue;
        convertRow(row.data(), layout, channels, converted.data());
        averager.add(y, converted.data());
    }
    averager.writeAll();
    return true;
}

bool readThroughRgba(TIFF* tiff, TIFFRGBAImage& rgba, const Layout& layout, const QRect& region, QImage& picture,
                     QString* error, const QString& libraryError)
{
    quint32 blockRows = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockRows);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockRows);
    const qsizetype rowBytes = qsizetype(layout.width) * 4;
    const int band = int(std::clamp<qint64>(qMin<qint64>(blockRows, largestBand / rowBytes), 1, layout.height));
    std::vector<quint32> raster(size_t(layout.width) * size_t(band));
    std::vector<uchar> row(static_cast<size_t>(rowBytes));
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    RowAverager averager(region, picture, 4);
    // Bands start where strips do, so that no strip is decoded twice when they fit.
    for (int top = region.top() / band * band; top <= region.bottom(); top += band) {
        const int rows = qMin(band, int(layout.height) - top);
        rgba.row_offset = top;
        rgba.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba, raster.data(), layout.width, quint32(rows))) {
            if (error)
                *error = libraryError.isEmpty() ? QStringLiteral("row %1 cannot be read").arg(top + 1) : libraryError;
            return false;
        }
        for (int i = 0; i < rows; ++i) {
            const quint32* pixels = raster.data() + size_t(i) * layout.width;
            for (quint32 x = 0; x < layout.width; ++x) {
                row[4 * x] = uchar(TIFFGetR(pixels[x]));
                row[4 * x + 1] = uchar(TIFFGetG(pixels[x]));
                row[4 * x + 2] = uchar(TIFFGetB(pixels[x]));
                row[4 * x + 3] = uchar(TIFFGetA(pixels[x]));
            }
            averager.add(top + i, row.data());
        }
    }
    averager.writeAll();
    return true;
}

struct RgbaEnd
{
    void operator()(TIFFRGBAImage* rgba) const { TIFFRGBAImageEnd(rgba); }
};

std::unique_ptr<TIFF, TiffCloser> open(QIODevice* device, int page, QString* libraryError)
{
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirstError, libraryError);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, nullptr);
    // libtiff reads the header from where the device stands. "m": through the device, never by
    // mapping the file.
    if (!device->seek(0))
        return nullptr;
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("picture", "rm", device, readFrom, writeNothing, seekIn,
                                                             closeNothing, sizeOf, nullptr, nullptr, options.get()));
    if (!tiff || !TIFFSetDirectory(tiff.get(), tdir_t(page)))
        return nullptr;
    return tiff;
}

}

bool isDeep(QIODevice* device, int page)
{
    QString libraryError;
    const auto tiff = open(device, page, &libraryError);
    return tiff && layoutOf(tiff.get()).isDeep();
}

std::optional<QImage> read(QIODevice* device, int page, const QRect& part, const QSize& needed, qint64 maxPixels,
                           QString* error)
{
    // Kept outside the TIFF, which reports into it until it is closed.
    QString libraryError;
    const auto tiff = open(device, page, &libraryError);
    if (!tiff)
        return std::nullopt; // Qt's reader says what is wrong
    const Layout layout = layoutOf(tiff.get());
    if (layout.width == 0 || layout.height == 0 || qint64(layout.width) * qint64(layout.height) > maxPixels) {
        if (error)
            *error = QStringLiteral("the picture claims more pixels than Kestrova reads");
        return QImage();
    }
    const QRect whole(0, 0, int(layout.width), int(layout.height));
    const QRect region = part.isEmpty() ? whole : part.intersected(whole);
    if (region.isEmpty()) {
        if (error)
            *error = QStringLiteral("the part asked for lies outside the picture");
        return QImage();
    }
    QSize size = region.size();
    if (needed.isValid() && !needed.isEmpty() && (needed.width() < size.width() || needed.height() < size.height()))
        size = size.scaled(needed, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));

    const bool inRows = layout.inRows(tiff.get());
    TIFFRGBAImage rgbaImage{};
    std::unique_ptr<TIFFRGBAImage, RgbaEnd> rgba; // ends the conversion before rgbaImage goes
    if (!inRows) {
        char why[1024] = {};
        // Samples libtiff does not convert (floating point in tiles, say) are left to Qt's reader.
        if (!TIFFRGBAImageOK(tiff.get(), why))
            return std::nullopt;
        if (!TIFFRGBAImageBegin(&rgbaImage, tiff.get(), 0, why)) {
            if (error)
                *error = QString::fromLocal8Bit(why);
            return QImage();
        }
        rgba.reset(&rgbaImage);
    }
    const bool alpha = inRows ? layout.alpha : rgbaImage.alpha != 0;
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied
                                : inRows && layout.grey() ? QImage::Format_Grayscale8
                                                          : QImage::Format_RGB32;
    QImage picture(size, format);
    if (picture.isNull()) {
        if (error)
            *error = QStringLiteral("there is not enough memory for it");
        return QImage();
    }
    const bool read = inRows ? readInRows(tiff.get(), layout, region, picture, error, libraryError)
                             : readThroughRgba(tiff.get(), rgbaImage, layout, region, picture, error, libraryError);
    if (!read)
        return QImage();
    return picture;
}

}
