#pragma once

#include <QGraphicsObject>
#include <QImage>
#include <QList>
#include <QPointF>

#include <optional>

class QChart;
class QScatterSeries;

// A dog's runs as dots in a chart's plot area, all drawn in one pass. A chart's own point series
// makes a graphics item for every point, which for thousands of runs was about a third of the
// window's opening; this keeps only the values. The series it is given, already in the chart
// with its axes, names the runs in the legend, gives the dots their colour and size and maps
// values to places; it holds no points of its own.
class RunDots : public QGraphicsObject
{
    Q_OBJECT

public:
    // One value (x, y as the series' axes read them) for each run, by its index among the runs read.
    RunDots(QChart* chart, QScatterSeries* series, QList<QPointF> values, QList<int> runs);

    const QList<QPointF>& values() const { return m_values; }
    const QList<int>& runs() const { return m_runs; }
    // Where the dot of this value is drawn, in the chart's coordinates.
    QPointF placeOf(int dot) const;
    // The dot under this place in the chart, the nearest one where dots overlap.
    std::optional<int> dotAt(const QPointF& inChart) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    // A dot was clicked: the index of its run among the runs read.
    void runClicked(int run);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QImage markerPicture(double pixelRatio) const;

    QChart* m_chart;
    QScatterSeries* m_series;
    QList<QPointF> m_values;
    QList<int> m_runs;
    QRectF m_plotArea;
    QImage m_marker; // a dot, as the screen's pixels show it
    int m_pressed = -1;
};
