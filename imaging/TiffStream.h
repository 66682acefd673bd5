#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

// Reads one page of a TIFF a strip or a tile at a time through libtiff, keeping only the picture
// asked for: a part of it, at no more than the size needed, each pixel the average of the file's
// pixels under it, at 8 bits a channel whatever the file holds. Qt's reader holds a page whole, at
// its own depth (four times the memory for a floating-point page, from a file that compression
// keeps small), before it can be made smaller: a 150-megapixel scan shown in a window or printed
// on a page is never held whole here.
namespace TiffStream {

// The part region (in the page's pixels; an empty rectangle: all of it) of the page (0 for the
// first) of the TIFF that fills device from its start, at no more than needed (its proportions
// kept; an invalid size: the part's own size, and never larger). 32-bit RGB, ARGB premultiplied
// for a page with transparency, 8-bit grey for a grey page laid out in rows.
// A null image, with a reason in *error, when it cannot be read; one of more than maxPixels is
// refused before anything is allocated. nullopt when libtiff cannot open the file, find the page
// or convert its samples (Qt's reader then reads it, or says what is wrong).
std::optional<QImage> read(QIODevice* device, int page, const QRect& region, const QSize& needed, qint64 maxPixels,
                           QString* error);

// Whether the page holds more than 8 bits a sample (16-bit integers, 16- or 32-bit floating
// point), which Qt's reader would hold whole at that depth. False when it cannot be read.
bool isDeep(QIODevice* device, int page);

}
