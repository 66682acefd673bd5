/*
 * Works out a course picture's place and size on paper and the pixels to send for it, and draws
 * it. printSize fits the picture into a square of longerSide twips; pixelsToSend turns that size
 * into device pixels, capped at finestPictureDpi and at the picture's own size; pictureRect and
 * paint place the picture in device dots.
 */
#include "printing/PrintPage.h"

#include "imaging/PictureFit.h"

#include <QPainter>

#include <cmath>

namespace PrintPage {

QSizeF printSize(const QSize& pixels)
{
    // 800 by 600 pixels gives 10440 by 7830 twips.
    return fitIntoBox(QSizeF(pixels), QSizeF(longerSide, longerSide));
}

QSize pixelsToSend(const QSizeF& printSize, int dpi, const QSize& picture)
{
    // At 600 dpi the cap makes this 300 / 1440 dots per twip.
    const qreal dotsPerTwip = qreal(qMin(dpi, finestPictureDpi)) / twipsPerInch;
    const QSize needed(qMax(1, int(std::lround(printSize.width() * dotsPerTwip))),
                       qMax(1, int(std::lround(printSize.height() * dotsPerTwip))));
    // Where either side would need as many pixels as the picture has, the whole picture is sent,
    // unscaled.
    if (needed.width() >= picture.width() || needed.height() >= picture.height())
        return picture;
    return needed;
}

QRectF pictureRect(const QSizeF& printSize, int dpi)
{
    const qreal dotsPerTwip = qreal(dpi) / twipsPerInch;
    // At 600 dpi the corner 720,1000 twips lies at 300 by about 416.7 dots.
    return QRectF(picturePlace * dotsPerTwip, printSize * dotsPerTwip);
}

void paint(QPainter& painter, int dpi, const QImage& picture, const QSizeF& printSize)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(printSize, dpi), picture);
}

}
