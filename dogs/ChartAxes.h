#pragma once

#include <QObject>
#include <QStringList>

class QBarCategoryAxis;
class QCategoryAxis;
class QChart;
class QDateTimeAxis;
class QValueAxis;

// Axes of the statistics charts whose labels stay readable at any size of the chart.
namespace ChartAxes {

// A count from 0 to at least most, with ticks on whole numbers only (1, 2, 5, 10, 20, ... apart):
// ticks between them would be printed as whole numbers too, and read "0, 0, 1, 1, 2".
void showWholeCounts(QValueAxis* axis, int most);

// Month labels under a chart with one place for each month (0, 1, 2, ... on the axis). As many
// as fit side by side are named, evenly spaced, and named again whenever the plot area changes
// size: a label for every month would each be cut to "..." when there are many.
class MonthLabels : public QObject
{
    Q_OBJECT

public:
    // The axis, added to the chart, is filled from months, one label a month in order.
    MonthLabels(QChart* chart, QCategoryAxis* axis, QStringList months);

    // The months between two named ones, plus one: 1 names every month.
    int step() const { return m_step; }

private:
    void fit();

    QChart* m_chart;
    QCategoryAxis* m_axis;
    QStringList m_months;
    int m_step = 0;
};

// Category labels under a bar chart, each broken into lines between its words where it is wider
// than its bar's share of the axis, and broken again whenever the plot area changes size: one
// line each would be cut to "(course not...".
class CategoryLabels : public QObject
{
    Q_OBJECT

public:
    // The axis, added to the chart, is filled from categories, in order.
    CategoryLabels(QChart* chart, QBarCategoryAxis* axis, QStringList categories);

private:
    void fit();

    QChart* m_chart;
    QBarCategoryAxis* m_axis;
    QStringList m_categories;
    QStringList m_shown;
};

// Dates under a chart, with as many ticks as their labels fit side by side, counted again
// whenever the plot area changes size.
class DateTicks : public QObject
{
    Q_OBJECT

public:
    DateTicks(QChart* chart, QDateTimeAxis* axis);

private:
    void fit();

    QChart* m_chart;
    QDateTimeAxis* m_axis;
};

}
