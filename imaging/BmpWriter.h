#pragma once

#include <QImage>

class QIODevice;

// Writes a 32-bit RGB picture (QImage::Format_RGB32) as a 24-bit BMP: byte for byte the file
// Qt's own BMP writer makes, in half its time or less for a scanned page of tens of
// megapixels. Qt converts and writes a line at a time; here lines are converted in blocks of about
// a megabyte on a second thread while the block before is being written. False when the device
// takes less than it is given; the device then holds a part of the file.
bool writeRgbBmp(const QImage& picture, QIODevice* device);
