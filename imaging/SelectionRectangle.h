#pragma once

#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QSize>

// The rectangle a user drags over the working picture, in the picture's pixels. Only a drag to
// the right and downward selects; a kept selection is at least 11 x 11 pixels; its end point
// never lies beyond the picture's right or bottom edge (its anchor is where the press was).
class SelectionRectangle
{
public:
    // A press starts a drag, unless there is no picture.
    void press(const QPointF& point, bool hasPicture);
    void move(const QPointF& point, const QSize& picture);
    // Ends the drag: the rectangle is kept when it reaches more than 10 pixels right and down.
    void release(const QPointF& point, const QSize& picture);
    void hide() { m_shown = false; }

    bool isShown() const { return m_shown; }
    bool isSelecting() const { return Selecting; }
    // The rectangle as drawn.
    QRect shape() const { return m_shape; }

    // What cropping to the selection cuts off each edge.
    QMargins cropMargins(const QSize& picture) const;

    // The anchor and the end point, as the release left them.
    qint16 SelLeft = 0;
    qint16 SelTop = 0;
    qint16 SelRight = 0;
    qint16 SelBottom = 0;
    bool Selecting = false;

private:
    static constexpr int minimumDrag = 10;

    QRect m_shape;
    bool m_shown = false;
};
