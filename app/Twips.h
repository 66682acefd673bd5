#pragma once

#include <QRect>
#include <QtMath>

// Places and sizes are laid out in twips, 15 to a pixel at 96 dpi.
constexpr int twipsPerPixel = 15;

inline int twips(double value)
{
    return qRound(value / twipsPerPixel);
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// A place given as a rectangle in twips.
inline QRect twipsRect(const QRect& place)
{
    return twipsRect(place.left(), place.top(), place.width(), place.height());
}
