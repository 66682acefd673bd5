#pragma once

#include <QImage>
#include <QPoint>

// A picture whose every pixel says where it stands: red and green the low bits of x and y, blue
// their high bits. Whatever part of it is cut out and turned, its pixels tell where they came from.
inline QImage coordinatePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) & 0x0f) | (((y >> 8) & 0x0f) << 4));
    }
    return picture;
}

inline QPoint coordinateOf(QRgb pixel)
{
    return {qRed(pixel) | ((qBlue(pixel) & 0x0f) << 8), qGreen(pixel) | ((qBlue(pixel) >> 4) << 8)};
}
