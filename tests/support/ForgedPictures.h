#pragma once

#include <QByteArray>

// The same JPEG with a start-of-frame header claiming another size, as a forged file would.
inline QByteArray withClaimedSize(QByteArray jpeg, int width, int height)
{
    const int frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}
