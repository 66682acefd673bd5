/*
 * Draws one dot per run value inside a chart's plot area and turns a click on a dot into
 * runClicked with that run's index. Each place is found by mapping the value through the series'
 * axes when it is needed, so no positions are stored. The constructor follows the plot area, which
 * is both the item's bounds and its clip. A raster device gets a cached picture of one dot stamped
 * at every place, and any other device gets drawn circles.
 */
#include "dogs/RunDots.h"

#include <QChart>
#include <QGraphicsSceneMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScatterSeries>
#include <QtMath>

namespace {

// Above the plot area's grid and axes, below the chart's lines, so that the mean stays in sight
// over thousands of dots.
constexpr qreal dotsZValue = 3.5;

}

RunDots::RunDots(QChart* chart, QScatterSeries* series, QList<QPointF> values, QList<int> runs)
    : QGraphicsObject(chart)
    , m_chart(chart)
    , m_series(series)
    , m_values(std::move(values))
    , m_runs(std::move(runs))
    , m_plotArea(chart->plotArea())
{
    // Set before painting, so the dots draw at this height from the first frame.
    setZValue(dotsZValue);
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        // prepareGeometryChange must come before the bounding rectangle changes, or the scene
        // keeps the old area for painting and hit tests.
        prepareGeometryChange();
        m_plotArea = area;
    });
}

QPointF RunDots::placeOf(int dot) const
{
    return m_chart->mapToPosition(m_values[dot], m_series);
}

std::optional<int> RunDots::dotAt(const QPointF& inChart) const
{
    // A press hits within half a marker plus one. Squared distances need no square root: for
    // marker size 10 the reach is 6, so a press 5 off in x and 3 in y (34 at most 36) hits.
    const double reach = m_series->markerSize() / 2 + 1;
    std::optional<int> nearest;
    double best = reach * reach;
    for (int dot = 0; dot < m_values.size(); ++dot) {
        const QPointF apart = placeOf(dot) - inChart;
        const double distance = QPointF::dotProduct(apart, apart);
        // With <= a later dot wins a tie, and later dots are painted over earlier ones.
        if (distance <= best) {
            nearest = dot;
            best = distance;
        }
    }
    return nearest;
}

QRectF RunDots::boundingRect() const
{
    return m_plotArea;
}

void RunDots::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setClipRect(m_plotArea);
    const double size = m_series->markerSize();
    if (painter->paintEngine()->type() == QPaintEngine::Raster) {
        // On screen and in a PNG one picture of a dot is copied to every place: many times
        // quicker than drawing thousands of circles.
        const double pixelRatio = painter->device()->devicePixelRatio();
        // The picture is remade whenever the device's pixel ratio differs from the cached one.
        if (m_marker.isNull() || m_marker.devicePixelRatio() != pixelRatio)
            m_marker = markerPicture(pixelRatio);
        // drawImage places the picture by its corner, so each dot's centre is shifted by half the
        // size.
        const QPointF toCorner(size / 2, size / 2);
        for (int dot = 0; dot < m_values.size(); ++dot)
            painter->drawImage(placeOf(dot) - toCorner, m_marker);
    } else {
        // A drawing (SVG) gets true circles.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(m_series->borderColor(), 1));
        painter->setBrush(m_series->color());
        const double radius = size / 2 - 0.5;
        for (int dot = 0; dot < m_values.size(); ++dot)
            painter->drawEllipse(placeOf(dot), radius, radius);
    }
    painter->restore();
}

QImage RunDots::markerPicture(double pixelRatio) const
{
    const double size = m_series->markerSize();
    // Size 7 at a ratio of 1.5 gives 11 pixels.
    const int pixels = qCeil(size * pixelRatio);
    QImage marker(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    marker.setDevicePixelRatio(pixelRatio);
    marker.fill(Qt::transparent);
    QPainter painter(&marker);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_series->borderColor(), 1));
    painter.setBrush(m_series->color());
    // Inset by half a pixel, so the 1-pixel border stays inside the picture.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    return marker;
}

void RunDots::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const std::optional<int> dot = dotAt(event->pos());
    if (!dot) {
        event->ignore(); // for what lies under the plot area
        return;
    }
    // Accepting the press lets this item receive the release.
    m_pressed = *dot;
}

void RunDots::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const std::optional<int> dot = dotAt(event->pos());
    // A click is a press and a release on the same dot; moving off it in between emits nothing.
    if (dot && *dot == m_pressed)
        emit runClicked(m_runs[*dot]);
    m_pressed = -1;
}
