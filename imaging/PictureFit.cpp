#include "imaging/PictureFit.h"

#include <cmath>

QSizeF fitCourseImage(const QSizeF& natural)
{
    const float w = float(natural.width());
    const float h = float(natural.height());
    if (w <= 0 || h <= 0)
        return QSizeF();
    if (w < h || h / w > courseBoxHeight / courseBoxWidth)
        return QSizeF(courseBoxHeight * w / h, courseBoxHeight);
    return QSizeF(courseBoxWidth, courseBoxWidth * h / w);
}

QSize scanDisplaySize(const QSize& pixels)
{
    constexpr double longerSide = 9600;
    const double w = pixels.width();
    const double h = pixels.height();
    if (w > h)
        return QSize(int(longerSide), h == 0 ? 0 : int(std::nearbyint(longerSide / (w / h))));
    return QSize(w == 0 ? 0 : int(std::nearbyint(longerSide / (h / w))), int(longerSide));
}
