#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QIODevice;

// Reads a PNG a row at a time through libpng, keeping only the picture asked for: a part of it,
// at no more than the size needed, each pixel the average of the file's pixels under it. A
// 150-megapixel full-resolution copy shown in a window, or printed on a page, is never held
// whole, nor a 16-bit picture at 16 bits. What a header can make it allocate is bounded: no
// ancillary chunk (text, colour profile) larger than largestChunk is read.
namespace PngStream {

// libpng's own default ceiling, which a caller raising Qt's allocation limit must not lift.
constexpr std::size_t largestChunk = 8'000'000;

// Why Qt's own reader may not be given the PNG whose bytes these are, or empty when it may: a
// chunk other than the pixels' claiming more bytes than the file holds or than largestChunk,
// which that reader would set memory aside for before finding out. Only the chunks' headers are
// looked at: up to the pixels for a reader that reads only the picture's header, all of them
// for one that decodes it (which reads the chunks after the pixels as well).
enum class Reading { Header, Whole };
QString refusal(QByteArrayView bytes, Reading reading);

// The EXIF orientation (1 to 8) of the PNG whose bytes these are, from its eXIf block, as a phone
// writes it: how the picture as stored is to be turned to be seen upright. 1 (as stored) when the
// block is missing, damaged or says nothing of it.
int orientation(QByteArrayView bytes);

// The part region (in the file's pixels; an empty rectangle: all of it) of the PNG in device
// (open, at the picture's start), at no more than needed (its proportions kept; an invalid size:
// the part's own size, and never larger), in RGB32, ARGB32 where the file has transparency, or
// Grayscale8 for a grey picture.
// A null image, with a reason in *error, when it cannot be read; one of more than maxPixels is
// refused before anything is allocated.
QImage read(QIODevice* device, const QRect& region, const QSize& needed, qint64 maxPixels, QString* error);

}
