#include "imaging/PictureFit.h"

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
