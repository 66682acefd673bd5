/*
 * Turns a small round widget into a movable marker for one point on the picture it sits on. Keys,
 * mouse drags and picture-size changes all go through setPoint. setPoint clamps the point to the
 * picture, centres the widget on it, updates the spoken description and emits moved only when the
 * point really changes. A left press stores in m_held the offset between pointer and point. Later
 * moves and the release subtract that offset, and the release clears it.
 */
#include "imaging/CornerHandle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CornerHandle::CornerHandle(const QString& name, QWidget* picture) : QWidget(picture), m_name(name)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeAllCursor);
    resize(diameter, diameter);
    setAccessibleName(name);
    setToolTip(name);
    // The point starts at (0, 0), so the handle is centred on the top left corner with part of it
    // hanging off the picture.
    place();
}

void CornerHandle::setPictureSize(const QSize& size)
{
    m_pictureSize = size;
    // Setting the same point again clamps it to the new size; a point already inside neither moves
    // the handle nor emits moved.
    setPoint(m_point);
}

void CornerHandle::setPoint(const QPointF& point)
{
    // The widget showing the picture reaches past it, to take the mouse beyond its edges.
    const QSize picture = m_pictureSize.isEmpty() ? parentWidget()->size() : m_pictureSize;
    // Each coordinate is kept between 0 and the last pixel, e.g. 0 to 799 on an 800-pixel width;
    // qMax keeps the upper bound at 0 for an empty picture, so qBound always gets a valid range.
    const QPointF kept(qBound(0.0, point.x(), qMax(0.0, picture.width() - 1.0)),
                       qBound(0.0, point.y(), qMax(0.0, picture.height() - 1.0)));
    // An unchanged point, such as one dragged further past an edge, sends no signal and causes no
    // repaint.
    if (kept == m_point)
        return;
    m_point = kept;
    place();
    emit moved();
}

void CornerHandle::place()
{
    // Centres the widget on the point: with a diameter of 15, point (100, 40) puts the top left at
    // about (92.5, 32.5), rounded by toPoint.
    move((m_point - QPointF(diameter / 2.0, diameter / 2.0)).toPoint());
    setAccessibleDescription(QStringLiteral("at %1, %2").arg(qRound(m_point.x())).arg(qRound(m_point.y())));
}

void CornerHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Seen on a white sheet and on a dark table alike; thicker while it has the focus.
    painter.setPen(QPen(Qt::white, hasFocus() ? 3 : 2));
    painter.setBrush(QColor(0, 120, 215, 160));
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

void CornerHandle::keyPressEvent(QKeyEvent* event)
{
    const double step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    QPointF by;
    switch (event->key()) {
    case Qt::Key_Left: by = QPointF(-step, 0); break;
    case Qt::Key_Right: by = QPointF(step, 0); break;
    case Qt::Key_Up: by = QPointF(0, -step); break;
    case Qt::Key_Down: by = QPointF(0, step); break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    setPoint(m_point + by);
    event->accept();
}

void CornerHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept in the parent's coordinates, so grabbing the handle off centre does not make it jump
    // under the pointer.
    m_held = mapToParent(event->position()) - m_point;
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CornerHandle::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a left press held are ignored.
    if (!m_held)
        return;
    setPoint(mapToParent(event->position()) - *m_held);
    event->accept();
}

void CornerHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_held && event->button() == Qt::LeftButton) {
        // The release position is applied once more before the hold ends.
        setPoint(mapToParent(event->position()) - *m_held);
        m_held.reset();
    }
    event->accept();
}
