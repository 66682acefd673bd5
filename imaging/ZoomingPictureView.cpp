/*
 * Shows a picture in a scene as two pixmap items: a copy scaled up to the picture's full size, and
 * a detail item drawn above it over one part, so scene coordinates are the full picture's pixels
 * throughout. Every zoom, fit, resize and scroll restarts one single-shot timer. When it fires,
 * askForDetail works out the part in sight and the resolution the zoom needs, and emits
 * detailWanted unless the copy or the detail held is already fine enough or the same request was
 * just made. setDetail lays the answer over the copy and clears that request, while setPicture
 * drops any detail and fits the new picture.
 */
#include "imaging/ZoomingPictureView.h"

#include <QGraphicsPixmapItem>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Each step multiplies or divides the zoom by this; a wheel notch applies it once, so two notches
// give 1.5625.
constexpr double zoomStep = 1.25;
constexpr double largestZoom = 32.0;
// One notch of a common mouse wheel.
constexpr double wheelNotch = 120.0;
// Most pixels of detail held: 64 MB at four bytes a pixel.
constexpr qint64 largestDetail = 16'000'000;
// Room read around the part in sight, as a share of its size on each side, so that panning a
// little shows pixels already read.
constexpr double roomAround = 0.5;
// How long the view waits for zooming and panning to rest before it asks for detail.
constexpr int detailDelayMs = 60;

}

ZoomingPictureView::ZoomingPictureView(QWidget* parent)
    : QGraphicsView(parent)
{
    // The scene is parented to the view, which deletes it.
    setScene(new QGraphicsScene(this));
    m_item = scene()->addPixmap(QPixmap());
    m_item->setTransformationMode(Qt::SmoothTransformation);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // With no anchor, zoomAround alone decides which point stays put when the transform changes,
    // and a resize leaves the scroll bars where they were.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignCenter);
    setBackgroundBrush(palette().dark());
    setFocusPolicy(Qt::StrongFocus);
    // The detail starts empty and, at z 1, hides the copy's coarser pixels wherever it covers
    // them.
    m_detail = scene()->addPixmap(QPixmap());
    m_detail->setTransformationMode(Qt::SmoothTransformation);
    m_detail->setZValue(1);
    // Restarted on every change, so detail is asked for once zooming and panning have rested for
    // detailDelayMs.
    m_detailTimer = new QTimer(this);
    m_detailTimer->setSingleShot(true);
    m_detailTimer->setInterval(detailDelayMs);
    connect(m_detailTimer, &QTimer::timeout, this, &ZoomingPictureView::askForDetail);
}

void ZoomingPictureView::setPicture(QImage picture)
{
    const QSize size = picture.size();
    setPicture(std::move(picture), size);
}

void ZoomingPictureView::setPicture(QImage shown, const QSize& fullSize)
{
    m_size = fullSize;
    // A 4000-pixel-wide copy of a 16000-wide picture gives 0.25; an empty size gives 1.0, which
    // makes isSharp always true.
    m_shownResolution = fullSize.isEmpty() ? 1.0 : double(shown.width()) / fullSize.width();
    // Handed over, not copied: a large scan is held once.
    const QSize held = shown.size();
    m_item->setPixmap(QPixmap::fromImage(std::move(shown)));
    // Scales the copy up to fullSize, by 4 in the example above, so that the scene is measured in
    // picture pixels.
    if (!held.isEmpty())
        m_item->setTransform(QTransform::fromScale(double(fullSize.width()) / held.width(),
                                                   double(fullSize.height()) / held.height()));
    // Detail of the previous picture no longer applies, and clearing m_askedPart lets the same
    // part be asked for again.
    m_detail->setPixmap(QPixmap());
    m_detailPart = QRect();
    m_detailResolution = 0.0;
    m_askedPart = QRect();
    scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(fullSize)));
    fitToWindow();
}

void ZoomingPictureView::setDetail(QImage detail, const QRect& part)
{
    // Nothing changes, and the pending request stays remembered, so it is not emitted again while
    // part and pixels stay the same.
    if (detail.isNull() || part.isEmpty())
        return;
    m_detailPart = part;
    m_detailResolution = double(detail.width()) / part.width();
    m_detail->setPixmap(QPixmap::fromImage(std::move(detail)));
    // Stretched back to the part's size and placed at its top left, the detail lands on the scene
    // pixels it was read from.
    m_detail->setTransform(QTransform::fromScale(double(part.width()) / m_detail->pixmap().width(),
                                                 double(part.height()) / m_detail->pixmap().height()));
    m_detail->setPos(part.topLeft());
    m_askedPart = QRect();
}

double ZoomingPictureView::neededResolution() const
{
    // At zoom 0.5 on a screen of ratio 2 each picture pixel fills one device pixel, so 1.0 is
    // needed; the cap stops at the picture's own pixels.
    return std::min(1.0, zoom() * devicePixelRatioF());
}

QRect ZoomingPictureView::partInSight() const
{
    // The viewport mapped into the scene, rounded outward to whole pixels and clipped to the
    // picture.
    return mapToScene(viewport()->rect()).boundingRect().toAlignedRect().intersected(QRect(QPoint(0, 0), m_size));
}

bool ZoomingPictureView::detailCovers(const QRect& part, double resolution) const
{
    // A pixel's rounding apart is as fine.
    constexpr double slack = 0.99;
    return m_detailPart.contains(part) && m_detailResolution >= resolution * slack;
}

bool ZoomingPictureView::isSharp() const
{
    const double needed = neededResolution();
    // The copy alone suffices when it is within 1% of fine enough; otherwise the detail must hold
    // the whole part in sight.
    return m_shownResolution >= needed * 0.99 || detailCovers(partInSight(), needed);
}

void ZoomingPictureView::askForDetail()
{
    const QRect inSight = partInSight();
    double needed = neededResolution();
    if (m_size.isEmpty() || inSight.isEmpty() || isSharp())
        return;
    // Half the sight's size on each side: 1000 by 800 in sight becomes 2000 by 1600 before
    // clipping.
    const int roomX = int(inSight.width() * roomAround);
    const int roomY = int(inSight.height() * roomAround);
    QRect part = inSight.adjusted(-roomX, -roomY, roomX, roomY).intersected(QRect(QPoint(0, 0), m_size));
    auto pixelsOf = [&needed](const QRect& rect) {
        return QSize(std::max(1, int(std::lround(rect.width() * needed))),
                     std::max(1, int(std::lround(rect.height() * needed))));
    };
    auto count = [](const QSize& size) { return qint64(size.width()) * size.height(); };
    // Too many pixels with the room: the part in sight alone is asked for.
    if (count(pixelsOf(part)) > largestDetail)
        part = inSight;
    // Still too many: the resolution shrinks by the square root of the excess, so 8000 by 4000 at
    // 1.0 (32 million) becomes about 5657 by 2828, near 16 million.
    if (count(pixelsOf(part)) > largestDetail)
        needed *= std::sqrt(double(largestDetail) / count(pixelsOf(part)));
    const QSize pixels = pixelsOf(part);
    if (part == m_askedPart && pixels == m_askedPixels)
        return; // asked already
    m_askedPart = part;
    m_askedPixels = pixels;
    Q_EMIT detailWanted(part, pixels);
}

double ZoomingPictureView::zoom() const
{
    // The transform is always a uniform scale, so its horizontal factor is the zoom.
    return transform().m11();
}

double ZoomingPictureView::fittedZoom() const
{
    const QSize picture = pictureSize();
    if (picture.isEmpty())
        return 1.0;
    const QSize room = viewport()->size();
    // The smaller ratio fits both ways: a 1600 by 1000 view of a 16000 by 8000 picture gives 0.1.
    return std::max(1e-3, std::min(double(room.width()) / picture.width(), double(room.height()) / picture.height()));
}

void ZoomingPictureView::zoomAround(double wanted, const QPoint& viewPoint)
{
    // Down to the fitted size or a tenth of 1:1, whichever is smaller.
    const double smallest = std::min(fittedZoom(), 0.1);
    const double zoom = std::clamp(wanted, smallest, largestZoom);
    // The scene point under viewPoint before the zoom; the scroll bars then move by how far the
    // new transform carried it.
    const QPointF held = mapToScene(viewPoint);
    setTransform(QTransform::fromScale(zoom, zoom));
    const QPoint moved = mapFromScene(held) - viewPoint;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + moved.y());
    // Any zoom but fitting leaves the fitted state, so a resize no longer refits.
    m_fitted = false;
    m_detailTimer->start();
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
    centerOn(scene()->sceneRect().center());
    m_fitted = true;
    m_detailTimer->start();
    Q_EMIT zoomChanged(zoom);
}

void ZoomingPictureView::showActualSize()
{
    zoomAround(1.0, viewport()->rect().center());
}

void ZoomingPictureView::wheelEvent(QWheelEvent* event)
{
    // angleDelta counts eighths of a degree; a finer wheel gives fractions of a notch, which zoom
    // by a fractional power.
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
    // A fitted view refits on resize, and any resize can change what is in sight, so detail is
    // checked again.
    if (m_fitted)
        fitToWindow();
    m_detailTimer->start();
}

void ZoomingPictureView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // Each scroll, by keys, scroll bars or dragging, changes what is in sight.
    m_detailTimer->start();
}
