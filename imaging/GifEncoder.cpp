#include "imaging/GifEncoder.h"

#include "app/AppError.h"
#include "imaging/ImageErrors.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

namespace {

constexpr int largestGifSide = 65535;

AppError cannotEncode(const QString& why)
{
    return AppError(ImageError::InvalidPicture, QStringLiteral("The picture cannot be written as GIF: %1.").arg(why));
}

AppError giflibFailure(int errorCode)
{
    const char* text = GifErrorString(errorCode);
    return cannotEncode(text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(errorCode));
}

// GIF transparency is all or nothing.
QImage withBinaryTransparency(const QImage& picture)
{
    QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    if (!picture.hasAlphaChannel())
        return rgba;
    for (int y = 0; y < rgba.height(); ++y) {
        uchar* pixel = rgba.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x, pixel += 4) {
            const int alpha = pixel[3];
            if (alpha < 128) {
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
            } else if (alpha < 255) {
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = uchar((pixel[channel] * alpha + 255 * (255 - alpha) + 127) / 255);
                pixel[3] = 255;
            }
        }
    }
    return rgba;
}

struct LiqDeleter
{
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    void operator()(liq_image* image) const { liq_image_destroy(image); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

struct ColourMapDeleter
{
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

struct Quantized
{
    std::vector<GifColorType> colours; // a power of two entries, as GIF wants, at least 2
    int transparentIndex = NO_TRANSPARENT_COLOR;
    std::vector<GifByteType> indexes;  // one per pixel, row by row
};

// libimagequant maps the pixels with the care of the speed its palette was made at: at its careful
// speeds it maps every pixel twice, first without dithering to find the edges that dithering would
// blur. So the palette is made carefully (speed 4, the library's default) from every fourth row of
// a large picture, and handed as fixed colours to a result made at speed 8, which maps and dithers
// in one pass: on a course map three times quicker, for a mean colour error of 0.027 against 0.024.
constexpr int carefulSpeed = 4;
constexpr int quickSpeed = 8;
constexpr qint64 sampledFromPixels = 512 * 512; // smaller pictures give every row to the palette
constexpr int sampleRowStep = 4;

std::unique_ptr<liq_attr, LiqDeleter> quantizerAt(int speed)
{
    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    if (!attr)
        throw cannotEncode(QStringLiteral("the colour quantizer could not start"));
    liq_set_quality(attr.get(), 0, 100); // best possible, never refused for falling short
    liq_set_max_colors(attr.get(), 256);
    liq_set_speed(attr.get(), speed);
    return attr;
}

// The rows must outlive the image.
std::unique_ptr<liq_image, LiqDeleter> imageOf(liq_attr* attr, std::vector<void*>& rows, int width)
{
    std::unique_ptr<liq_image, LiqDeleter> image(
        liq_image_create_rgba_rows(attr, rows.data(), width, int(rows.size()), 0));
    if (!image)
        throw cannotEncode(QStringLiteral("the colour quantizer refused the picture"));
    return image;
}

// A palette for these rows, holding the fixed colours.
std::unique_ptr<liq_result, LiqDeleter> paletteOf(liq_attr* attr, std::vector<void*> rows, int width,
                                                  const std::vector<liq_color>& fixed)
{
    const std::unique_ptr<liq_image, LiqDeleter> image = imageOf(attr, rows, width);
    for (const liq_color& colour : fixed)
        liq_image_add_fixed_color(image.get(), colour);
    liq_result* result = nullptr;
    if (liq_image_quantize(image.get(), attr, &result) != LIQ_OK)
        throw cannotEncode(QStringLiteral("the colours could not be reduced"));
    return std::unique_ptr<liq_result, LiqDeleter>(result);
}

bool hasTransparentPixel(const QImage& rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* pixel = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x, pixel += 4)
            if (pixel[3] == 0)
                return true;
    }
    return false;
}

// Mapping and dithering work row by row from the top, on one core. So the picture is cut into
// bands, each mapped on a thread of its own with a quantizer result of its own (remapping changes
// a result, so threads cannot share one), all holding the same colours. Two bands whatever the
// machine, so that a picture saves alike everywhere. The error that dithering carries down stops at
// the seam, which shows no more than the top row does.
constexpr int bandCount = 2;

struct Band
{
    int firstRow = 0;
    int rowCount = 0;
    std::unique_ptr<liq_result, LiqDeleter> result;
};

// Maps the band's rows to the colours chosen, into its part of indexes.
void remapBand(Band& band, const std::vector<void*>& rows, int width, const std::vector<liq_color>& colours,
               std::vector<GifByteType>& indexes)
{
    const auto quick = quantizerAt(quickSpeed);
    // The colours chosen fill the result's palette; its one row adds none while they are 256. Every
    // band takes the picture's first row, so that all make the same palette.
    band.result = paletteOf(quick.get(), {rows.front()}, width, colours);
    liq_set_dithering_level(band.result.get(), 1.0f);
    std::vector<void*> bandRows(rows.begin() + band.firstRow, rows.begin() + band.firstRow + band.rowCount);
    const auto image = imageOf(quick.get(), bandRows, width);
    const size_t first = size_t(band.firstRow) * size_t(width);
    const size_t count = size_t(band.rowCount) * size_t(width);
    if (liq_write_remapped_image(band.result.get(), image.get(), indexes.data() + first, count) != LIQ_OK)
        throw cannotEncode(QStringLiteral("the colours could not be mapped"));
}

bool samePalette(const liq_palette& first, const liq_palette& second)
{
    if (first.count != second.count)
        return false;
    for (unsigned i = 0; i < first.count; ++i) {
        const liq_color &a = first.entries[i], &b = second.entries[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a)
            return false;
    }
    return true;
}

// The rows cut into bands of about equal height; fewer bands than rows never.
std::vector<Band> bandsOf(int height, int wanted)
{
    const int count = qMax(1, qMin(wanted, height));
    std::vector<Band> bands(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        bands[size_t(i)].firstRow = int(qint64(height) * i / count);
        bands[size_t(i)].rowCount = int(qint64(height) * (i + 1) / count) - bands[size_t(i)].firstRow;
    }
    return bands;
}

// Maps every band, the first on this thread and the others each on one of their own; a band whose
// thread cannot be had is mapped on this thread after the first.
void remapBands(std::vector<Band>& bands, const std::vector<void*>& rows, int width,
                const std::vector<liq_color>& colours, std::vector<GifByteType>& indexes)
{
    std::vector<std::future<void>> others;
    std::vector<Band*> here{&bands.front()};
    for (size_t i = 1; i < bands.size(); ++i) {
        try {
            others.push_back(std::async(std::launch::async, remapBand, std::ref(bands[i]), std::cref(rows), width,
                                        std::cref(colours), std::ref(indexes)));
        } catch (const std::system_error&) {
            here.push_back(&bands[i]);
        }
    }
    std::exception_ptr failure;
    try {
        for (Band* band : here)
            remapBand(*band, rows, width, colours, indexes);
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::future<void>& other : others) { // all are waited for before their rows go
        try {
            other.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool bandsAgree(const std::vector<Band>& bands)
{
    const liq_palette* first = liq_get_palette(bands.front().result.get());
    return std::all_of(bands.begin(), bands.end(), [first](const Band& band) {
        return samePalette(*first, *liq_get_palette(band.result.get()));
    });
}

// mayBeTransparent: whether the picture had an alpha channel at all.
Quantized quantize(QImage& rgba, bool mayBeTransparent)
{
    const int width = rgba.width();
    const int height = rgba.height();
    std::vector<void*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = rgba.scanLine(y);

    const int step = qint64(width) * height >= sampledFromPixels ? sampleRowStep : 1;
    std::vector<void*> sample;
    for (int y = 0; y < height; y += step)
        sample.push_back(rows[size_t(y)]);
    std::vector<liq_color> fixed;
    if (mayBeTransparent && hasTransparentPixel(rgba))
        fixed.push_back(liq_color{0, 0, 0, 0}); // which the rows sampled may miss
    const auto careful = quantizerAt(carefulSpeed);
    const auto carefulPalette = paletteOf(careful.get(), sample, width, fixed);
    const liq_palette* chosen = liq_get_palette(carefulPalette.get());
    const std::vector<liq_color> colours(chosen->entries, chosen->entries + chosen->count);

    Quantized quantized;
    quantized.indexes.resize(size_t(width) * size_t(height));
    std::vector<Band> bands = bandsOf(height, bandCount);
    remapBands(bands, rows, width, colours, quantized.indexes);
    // Should a band's palette ever come out unlike the first's, its indexes would show wrong colours:
    // then the picture is mapped again in one band.
    if (!bandsAgree(bands)) {
        bands = bandsOf(height, 1);
        remapBands(bands, rows, width, colours, quantized.indexes);
    }
    // Read after remapping, which may refine the palette.
    const liq_palette* palette = liq_get_palette(bands.front().result.get());
    int tableSize = 2;
    while (tableSize < int(palette->count))
        tableSize *= 2;
    quantized.colours.assign(size_t(tableSize), GifColorType{0, 0, 0});
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& colour = palette->entries[i];
        quantized.colours[i] = GifColorType{colour.r, colour.g, colour.b};
        if (colour.a < 128 && quantized.transparentIndex == NO_TRANSPARENT_COLOR)
            quantized.transparentIndex = int(i);
    }
    return quantized;
}

int appendToBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// Closes a GIF whose writing failed half-way; a finished one is closed by hand to see its result.
struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};

}

QByteArray encodeGif(const QImage& picture)
{
    if (picture.isNull())
        throw cannotEncode(QStringLiteral("there is no picture"));
    if (picture.width() > largestGifSide || picture.height() > largestGifSide)
        throw cannotEncode(QStringLiteral("a GIF is at most %1 pixels wide and high").arg(largestGifSide));
    QImage rgba = withBinaryTransparency(picture);
    if (rgba.isNull())
        throw AppError(ImageError::OutOfMemory, QStringLiteral("Not enough memory to write the picture as GIF."));
    const Quantized quantized = quantize(rgba, picture.hasAlphaChannel());
    rgba = QImage();

    QByteArray bytes;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&bytes, appendToBytes, &error));
    if (!gif)
        throw giflibFailure(error);
    const bool transparent = quantized.transparentIndex != NO_TRANSPARENT_COLOR;
    EGifSetGifVersion(gif.get(), transparent); // the transparency block needs GIF89a

    std::unique_ptr<ColorMapObject, ColourMapDeleter> colourMap(
        GifMakeMapObject(int(quantized.colours.size()), quantized.colours.data()));
    if (!colourMap)
        throw cannotEncode(QStringLiteral("the colour table could not be made"));
    const int width = picture.width();
    const int height = picture.height();
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, colourMap.get()) == GIF_ERROR)
        throw giflibFailure(gif->Error);
    if (transparent) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = quantized.transparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR)
            throw giflibFailure(gif->Error);
    }
    if (EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR)
        throw giflibFailure(gif->Error);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const GifByteType* row = quantized.indexes.data() + size_t(y) * size_t(width);
        line.assign(row, row + width); // EGifPutLine takes a writable line
        if (EGifPutLine(gif.get(), line.data(), width) == GIF_ERROR)
            throw giflibFailure(gif->Error);
    }
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR)
        throw giflibFailure(error);
    return bytes;
}
