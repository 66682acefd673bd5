/*
 * Shows a sheet's four corners over its picture. This is a mouse-transparent overlay kept the same
 * size as the picture, and it draws the outline joining four CornerHandle widgets. The handles are
 * children of the picture, not of the overlay. When a handle emits moved, the overlay repaints and
 * emits cornersChanged. setCorners and setPictureSize block the overlay's own signals, so only
 * user moves reach listeners as cornersChanged.
 */
#include "imaging/CornerHandles.h"

#include "imaging/CornerHandle.h"

#include <QEvent>
#include <QPainter>
#include <QPolygonF>

CornerHandles::CornerHandles(QWidget* picture) : QWidget(picture)
{
    // Clicks pass through to the picture and the handles below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(picture->size());
    picture->installEventFilter(this);
    const QString names[4] = {QStringLiteral("Top left corner"), QStringLiteral("Top right corner"),
                              QStringLiteral("Bottom right corner"), QStringLiteral("Bottom left corner")};
    for (int i = 0; i < 4; ++i) {
        // Made after the overlay as siblings, so they stack above it and still take the mouse.
        m_handles[size_t(i)] = new CornerHandle(names[i], picture);
        connect(m_handles[size_t(i)], &CornerHandle::moved, this, [this] {
            update();
            emit cornersChanged();
        });
    }
    // Tab goes round the corners in order.
    for (int i = 0; i < 3; ++i)
        QWidget::setTabOrder(m_handles[size_t(i)], m_handles[size_t(i) + 1]);
    setCorners(Straighten::edgesOf(picture->size()));
}

void CornerHandles::setPictureSize(const QSize& size)
{
    // The handles still emit moved, but the blocked overlay does not pass on cornersChanged; the
    // repaint still happens.
    const QSignalBlocker quiet(this);
    for (CornerHandle* handle : m_handles)
        handle->setPictureSize(size);
    update();
}

void CornerHandles::setCorners(const Straighten::Corners& corners)
{
    const QSignalBlocker quiet(this);
    for (size_t i = 0; i < 4; ++i)
        m_handles[i]->setPoint(corners[i]);
    update();
}

Straighten::Corners CornerHandles::corners() const
{
    Straighten::Corners corners;
    for (size_t i = 0; i < 4; ++i)
        corners[i] = m_handles[i]->point();
    return corners;
}

QWidget* CornerHandles::handle(int corner) const
{
    // at() throws std::out_of_range for a corner outside 0 to 3.
    return m_handles.at(size_t(corner));
}

void CornerHandles::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    for (CornerHandle* handle : m_handles) {
        // Handles not made yet are skipped; raise keeps each shown handle above the overlay.
        if (handle) {
            handle->setVisible(visible);
            handle->raise();
        }
    }
}

bool CornerHandles::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only followed, never consumed: the picture still gets the event.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        resize(parentWidget()->size());
    return QWidget::eventFilter(watched, event);
}

void CornerHandles::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Corners in handle order, top left then clockwise; drawPolygon closes the last side.
    QPolygonF outline;
    for (const CornerHandle* handle : m_handles)
        outline << handle->point();
    // A light line over a dark one, to be seen on the sheet and on the table.
    painter.setPen(QPen(QColor(0, 0, 0, 140), 3));
    painter.drawPolygon(outline);
    // A 1-pixel light line over a 3-pixel dark one.
    painter.setPen(QPen(QColor(0, 160, 255), 1));
    painter.drawPolygon(outline);
}
