/*
 * Reads one page of a TIFF whose samples are 16-bit unsigned, 16-bit float or 32-bit float into an
 * 8-bit QImage, using libtiff. The callbacks make libtiff read through the caller's QIODevice:
 * writes do nothing and closing leaves the device open. layoutOf gathers the page's tags into a
 * Layout, and readable() decides whether the page is handled at all. convertRow then scales each
 * sample to 16 bits through sampleAt and narrows it to 8 bits through QRgba64. read returns
 * nullopt for a page it leaves to others, and a null image with a reason for one it takes but
 * cannot read.
 */
#include "imaging/DeepTiff.h"

#include <QFloat16>
#include <QIODevice>
#include <QRgba64>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace DeepTiff {

namespace {

// libtiff reads the file through the device.
tsize_t readFrom(thandle_t device, tdata_t data, tsize_t size)
{
    // QIODevice::read gives -1 on failure, which libtiff takes as a failed read.
    return tsize_t(static_cast<QIODevice*>(device)->read(static_cast<char*>(data), qint64(size)));
}

tsize_t writeNothing(thandle_t, tdata_t, tsize_t)
{
    // The file is opened read-only; reporting 0 bytes makes any write fail.
    return 0;
}

toff_t seekIn(thandle_t handle, toff_t offset, int whence)
{
    auto* device = static_cast<QIODevice*>(handle);
    // SEEK_SET counts from 0; toff_t(-1) tells libtiff the seek failed, also for a target before
    // the start.
    const qint64 from = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    const qint64 to = from + qint64(offset);
    return to >= 0 && device->seek(to) ? toff_t(to) : toff_t(-1);
}

int closeNothing(thandle_t)
{
    // The device belongs to the caller; TIFFClose leaves it open.
    return 0;
}

toff_t sizeOf(thandle_t device)
{
    return toff_t(static_cast<QIODevice*>(device)->size());
}

// libtiff's first error for the page, kept for the user; its warnings are of no use to them.
int keepFirstError(TIFF*, void* userData, const char*, const char* format, va_list arguments)
{
    // userData is read's libraryError, set through the open options.
    auto* error = static_cast<QString*>(userData);
    if (error->isEmpty()) {
        // vsnprintf cuts longer messages to 511 characters.
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        *error = QString::fromLocal8Bit(text);
    }
    return 1;
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list)
{
    // Returning 1 marks the warning handled, so libtiff's default handlers stay silent.
    return 1;
}

struct TiffCloser
{
    // Lets the unique_ptr close the TIFF on every return from read.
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
        // Only 16-bit unsigned, 16-bit float and 32-bit float pass; 8-bit samples, for one, make
        // readable false.
        return (bitsPerSample == 16 && (sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_IEEEFP))
            || (bitsPerSample == 32 && sampleFormat == SAMPLEFORMAT_IEEEFP);
    }
    bool grey() const { return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE; }
    int colourSamples() const { return grey() ? 1 : 3; }
    bool readable() const
    {
        // Palette, CMYK and other colour models are refused.
        const bool knownColours = grey() || photometric == PHOTOMETRIC_RGB;
        // Samples must be interleaved, and there must be enough of them: RGB with alpha needs at
        // least 4, grey without alpha 1. Further extra samples are stepped over by convertRow's
        // stride.
        return isDeep() && knownColours && planar == PLANARCONFIG_CONTIG
            && samplesPerPixel >= colourSamples() + (alpha ? 1 : 0);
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
    // Without a photometric tag, 3 or more samples are taken as RGB and fewer as grey.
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
    // readable() admits unsigned samples only at 16 bits, so they need no scaling; memcpy reads
    // them without assuming the row is aligned.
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
    // Floats are clamped to 0..1: negative, zero and NaN give 0, and 1 or more gives 0xFFFF. For
    // example, 0.5 gives 0.5 × 65535 + 0.5, which is 32768.
    if (!(value > 0)) // also not a number
        return 0;
    return value >= 1 ? 0xFFFF : quint16(value * 65535.0f + 0.5f);
}

void convertRow(const uchar* row, const Layout& layout, QImage& image, int y)
{
    const int samples = layout.samplesPerPixel;
    if (image.format() == QImage::Format_Grayscale8) {
        uchar* out = image.scanLine(y);
        for (quint32 x = 0; x < layout.width; ++x) {
            quint16 level = sampleAt(row, qsizetype(x) * samples, layout);
            if (layout.photometric == PHOTOMETRIC_MINISWHITE)
                level = 0xFFFF - level;
            // toArgb32 rounds to 8 bits, and its lowest byte (blue) equals the grey level; 32768
            // becomes 128.
            out[x] = QRgba64::fromRgba64(level, level, level, 0xFFFF).toArgb32() & 0xFF;
        }
        return;
    }
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (quint32 x = 0; x < layout.width; ++x) {
        const qsizetype first = qsizetype(x) * samples;
        // Grey pages copy their one sample into all three colours.
        quint16 red = sampleAt(row, first, layout), green = red, blue = red;
        if (layout.grey()) {
            if (layout.photometric == PHOTOMETRIC_MINISWHITE)
                red = green = blue = 0xFFFF - red;
        } else {
            green = sampleAt(row, first + 1, layout);
            blue = sampleAt(row, first + 2, layout);
        }
        // The alpha follows the colour samples: index 1 for grey, 3 for RGB; without it the pixel
        // is opaque.
        const quint16 alpha = layout.alpha ? sampleAt(row, first + layout.colourSamples(), layout) : 0xFFFF;
        const QRgba64 pixel = QRgba64::fromRgba64(red, green, blue, alpha);
        // Associated alpha comes already premultiplied and is kept as is; unassociated alpha is
        // premultiplied to suit Format_ARGB32_Premultiplied, which leaves opaque pixels unchanged.
        out[x] = (layout.associatedAlpha ? pixel : pixel.premultiplied()).toArgb32();
    }
}

}

std::optional<QImage> read(QIODevice* device, int page, QString* error)
{
    QString libraryError;
    // The options are freed when read returns, after the TIFF that uses them is closed.
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirstError, &libraryError);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, nullptr);
    // libtiff reads the header from where the device stands. "m": through the device, never by
    // mapping the file.
    if (!device->seek(0))
        return std::nullopt;
    // The device is the handle passed to every callback above.
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("picture", "rm", device, readFrom, writeNothing,
                                                                   seekIn, closeNothing, sizeOf, nullptr, nullptr,
                                                                   options.get()));
    // Not a TIFF, or no page of that zero-based number.
    if (!tiff || !TIFFSetDirectory(tiff.get(), tdir_t(page)))
        return std::nullopt; // Qt's reader says what is wrong
    const Layout layout = layoutOf(tiff.get());
    // Tiled pages are refused as well, since they are not read line by line here.
    if (!layout.readable() || TIFFIsTiled(tiff.get()))
        return std::nullopt;

    // Transparency is kept premultiplied, as Qt scales and draws it: scaling the picture then
    // needs no second copy of it.
    const QImage::Format format = layout.alpha ? QImage::Format_ARGB32_Premultiplied
                                : layout.grey() ? QImage::Format_Grayscale8
                                                : QImage::Format_RGB32;
    QImage image(int(layout.width), int(layout.height), format);
    QByteArray row(TIFFScanlineSize(tiff.get()), Qt::Uninitialized);
    // Bytes one row must hold, e.g. width 1000 with 4 samples of 16 bits is 8000.
    const qsizetype rowNeeds = qsizetype(layout.width) * layout.samplesPerPixel * (layout.bitsPerSample / 8);
    if (image.isNull() || row.size() < rowNeeds) {
        if (error)
            *error = image.isNull() ? QStringLiteral("there is not enough memory for it")
                                    : QStringLiteral("its rows are shorter than its width");
        // A null image rather than nullopt: the page is one this code takes, but it cannot be
        // read.
        return QImage();
    }
    for (quint32 y = 0; y < layout.height; ++y) {
        // Prefers libtiff's first message; otherwise names the row, counted from 1.
        if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0) {
            if (error)
                *error = libraryError.isEmpty() ? QStringLiteral("row %1 cannot be read").arg(y + 1) : libraryError;
            return QImage();
        }
        convertRow(reinterpret_cast<const uchar*>(row.constData()), layout, image, int(y));
    }
    return image;
}

}
