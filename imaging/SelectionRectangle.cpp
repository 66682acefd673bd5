/*
 * Tracks a mouse drag over the picture as press, move and release. The anchor and end point are
 * kept in the Sel fields and the drawn rectangle in m_shape; moves and releases outside a drag are
 * ignored.
 */
#include "imaging/SelectionRectangle.h"

#include <cmath>

namespace {

// Mouse positions are rounded to whole pixels, halves to even.
qint16 pixel(qreal coordinate)
{
    // std::nearbyint follows the current rounding mode, to nearest even by default: 2.5 gives 2
    // and 3.5 gives 4.
    return qint16(std::nearbyint(coordinate));
}

}

void SelectionRectangle::press(const QPointF& point, bool hasPicture)
{
    if (!hasPicture)
        return;
    SelLeft = SelRight = pixel(point.x());
    SelTop = SelBottom = pixel(point.y());
    // The shape starts as a 10 x 10 square at the press, so something is drawn at once.
    m_shape = QRect(SelLeft, SelTop, minimumDrag, minimumDrag);
    m_shown = true;
    Selecting = true;
}

void SelectionRectangle::move(const QPointF& point, const QSize& picture)
{
    if (!Selecting)
        return;
    const int x = qMin<int>(pixel(point.x()), picture.width());
    const int y = qMin<int>(pixel(point.y()), picture.height());
    // Width only grows once the pointer is more than 10 pixels right of the anchor; moving back
    // left keeps the last larger width.
    if (x > SelLeft + minimumDrag)
        m_shape.setWidth(x - SelLeft);
    if (y > SelTop + minimumDrag)
        m_shape.setHeight(y - SelTop);
}

void SelectionRectangle::release(const QPointF& point, const QSize& picture)
{
    if (!Selecting)
        return;
    const int x = qMin<int>(pixel(point.x()), picture.width());
    const int y = qMin<int>(pixel(point.y()), picture.height());
    SelRight = qint16(x);
    SelBottom = qint16(y);
    // Press at (5,5), release at (16,30): 16 > 15 and 30 > 15, so an 11 x 25 rectangle is kept; a
    // release at (15,30) hides it.
    m_shown = x > SelLeft + minimumDrag && y > SelTop + minimumDrag;
    if (m_shown)
        m_shape = QRect(SelLeft, SelTop, x - SelLeft, y - SelTop);
    Selecting = false;
}

QMargins SelectionRectangle::cropMargins(const QSize& picture) const
{
    // The release values are used even when hidden: picture 100 x 80, selection from (5,5) to
    // (16,30) cuts 5, 5, 84 and 50.
    return QMargins(SelLeft, SelTop, picture.width() - SelRight, picture.height() - SelBottom);
}
