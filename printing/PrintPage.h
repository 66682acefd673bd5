#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

// The page a course is printed on: one white page with the course picture at its print size,
// its top-left corner 720,1000 twips from the paper's corner, 1440 twips to the inch.
namespace PrintPage {

constexpr qreal twipsPerInch = 1440;
constexpr QPointF picturePlace(720, 1000);
// The print size's longer side, in twips.
constexpr float longerSide = 10440.0f;
// Printers reproduce a picture at about 300 pixels to the inch, whatever their own dots are (the
// dots make up coarser halftone cells): a course picture sent finer gains nothing on paper, and
// the job only grows and slows.
constexpr int finestPictureDpi = 300;

// The size, in twips, at which a picture of the given pixels is printed: 10440 on its longer
// side, its proportions kept, in single precision and not rounded. Empty for an empty picture.
QSizeF printSize(const QSize& pixels);

// The picture's pixels as they are sent to a device of dpi dots to the inch: the print size at
// the device's resolution, no finer than finestPictureDpi, never more than the picture has.
QSize pixelsToSend(const QSizeF& printSize, int dpi, const QSize& picture);

// Where the picture lies on paper, in the dots of a device of dpi dots to the inch.
QRectF pictureRect(const QSizeF& printSize, int dpi);

// Draws the page with a painter whose origin is the paper's corner: the picture, stretched to
// its print size.
void paint(QPainter& painter, int dpi, const QImage& picture, const QSizeF& printSize);

}
