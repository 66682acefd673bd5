#include "imaging/ZoomingPictureView.h"

#include <QGraphicsPixmapItem>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double zoomStep = 1.25;
constexpr double largestZoom = 32.0;
// One notch of a common mouse wheel.
constexpr double wheelNotch = 120.0;

}

ZoomingPictureView::ZoomingPictureView(QWidget* parent)
    : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    m_item = scene()->addPixmap(QPixmap());
    m_item->setTransformationMode(Qt::SmoothTransformation);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignCenter);
    setBackgroundBrush(palette().dark());
    setFocusPolicy(Qt::StrongFocus);
}

void ZoomingPictureView::setPicture(QImage picture)
{
    // Handed over, not copied: a large scan is held once.
    m_item->setPixmap(QPixmap::fromImage(std::move(picture)));
    scene()->setSceneRect(m_item->boundingRect());
    fitToWindow();
}

QSize ZoomingPictureView::pictureSize() const
{
    return m_item->pixmap().size();
}

double ZoomingPictureView::zoom() const
{
    return transform().m11();
}

double ZoomingPictureView::fittedZoom() const
{
    const QSize picture = pictureSize();
    if (picture.isEmpty())
        return 1.0;
    const QSize room = viewport()->size();
    return std::max(1e-3, std::min(double(room.width()) / picture.width(), double(room.height()) / picture.height()));
}

void ZoomingPictureView::zoomAround(double wanted, const QPoint& viewPoint)
{
    // Down to the fitted size or a tenth of 1:1, whichever is smaller.
    const double smallest = std::min(fittedZoom(), 0.1);
    const double zoom = std::clamp(wanted, smallest, largestZoom);
    const QPointF held = mapToScene(viewPoint);
    setTransform(QTransform::fromScale(zoom, zoom));
    const QPoint moved = mapFromScene(held) - viewPoint;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + moved.y());
    m_fitted = false;
    Q_EMIT zoomChanged(zoom);
}

void ZoomingPictureView::zoomIn()
{
    zoomAround(zoom() * zoomStep, viewport()->rect().center());
}

void ZoomingPictureView::zoomOut()
{
    zoomAround(zoom() / zoomStep, viewport()->rect().center());
}

void ZoomingPictureView::fitToWindow()
{
    const double zoom = fittedZoom();
    setTransform(QTransform::fromScale(zoom, zoom));
    centerOn(m_item);
    m_fitted = true;
    Q_EMIT zoomChanged(zoom);
}

void ZoomingPictureView::showActualSize()
{
    zoomAround(1.0, viewport()->rect().center());
}

void ZoomingPictureView::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / wheelNotch;
    if (notches == 0) {
        QGraphicsView::wheelEvent(event); // sideways: pans
        return;
    }
    zoomAround(zoom() * std::pow(zoomStep, notches), event->position().toPoint());
    event->accept();
}

void ZoomingPictureView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: // + without Shift on many keyboards
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_F:
        fitToWindow();
        return;
    case Qt::Key_1:
        showActualSize();
        return;
    default:
        QGraphicsView::keyPressEvent(event); // the arrows and Page Up and Down pan
    }
}

void ZoomingPictureView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (m_fitted)
        fitToWindow();
}
