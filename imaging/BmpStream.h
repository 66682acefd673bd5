#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

// Reads an uncompressed BMP a row at a time from its file, keeping only the picture asked for: a
// part of it, at no more than the size needed, each pixel the average of the file's pixels under
// it. Qt's reader holds a BMP whole before it can be made smaller.
namespace BmpStream {

// The part region (in the file's pixels; an empty rectangle: all of it) of the BMP in device (at
// its start), at no more than needed (its proportions kept; an invalid size: the part's own size,
// and never larger), in RGB32, or ARGB32 where the file has transparency.
// A null image, with a reason in *error, when it cannot be read; one of more than maxPixels is
// refused before anything is allocated. nullopt when the file is not laid out in plain rows
// (compressed by run lengths, or with a header this reader does not know): Qt's reader reads it.
// The most pixels of a BMP compressed by run lengths, which only Qt's reader reads, whole, a byte a
// pixel, and then scaled at four bytes a pixel: 64 megapixels take about 350 MB so.
constexpr qint64 largestRunLengthPixels = 64'000'000;

// Why the BMP whose bytes these are (its headers suffice) is not read, or empty when it may be:
// one compressed by run lengths of more than largestRunLengthPixels.
QString refusal(QByteArrayView bytes);

std::optional<QImage> read(QIODevice* device, const QRect& region, const QSize& needed, qint64 maxPixels,
                           QString* error);

}
