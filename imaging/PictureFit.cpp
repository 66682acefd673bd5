/*
 * Sizes pictures for showing: fitIntoBox keeps proportions within a box, fitCourseImage uses the
 * course box, scanDisplaySize fixes a scan's longer side.
 */
#include "imaging/PictureFit.h"

#include <cmath>

QSizeF fitIntoBox(const QSizeF& natural, const QSizeF& box)
{
    const float w = float(natural.width());
    const float h = float(natural.height());
    const float boxWidth = float(box.width());
    const float boxHeight = float(box.height());
    if (w <= 0 || h <= 0)
        return QSizeF();
    // E.g. 3000x2000 into 10000x8000: 0.667 < 0.8, so width-bound, giving 10000x6666.67.
    if (h / w > boxHeight / boxWidth)
        return QSizeF(boxHeight * w / h, boxHeight);
    return QSizeF(boxWidth, boxWidth * h / w);
}

QSizeF fitCourseImage(const QSizeF& natural)
{
    return fitIntoBox(natural, QSizeF(courseBoxWidth, courseBoxHeight));
}

QSize scanDisplaySize(const QSize& pixels)
{
    constexpr double longerSide = 9600;
    const double w = pixels.width();
    const double h = pixels.height();
    // E.g. 4000x3000 pixels: 9600 by nearbyint(9600/1.333) = 7200.
    if (w > h)
        return QSize(int(longerSide), h == 0 ? 0 : int(std::nearbyint(longerSide / (w / h))));
    return QSize(w == 0 ? 0 : int(std::nearbyint(longerSide / (h / w))), int(longerSide));
}
