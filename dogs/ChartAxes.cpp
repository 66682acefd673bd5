#include "dogs/ChartAxes.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QDate>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QValueAxis>

#include <algorithm>

namespace ChartAxes {

namespace {

// Steps that keep the named months in a calendar's rhythm: every month, quarter, half year, year.
const int monthSteps[] = {1, 2, 3, 4, 6, 12};

// What Qt Charts keeps on either side of an axis label, in pixels.
constexpr qreal labelPadding = 4;

// The words of text in lines no wider than width where they allow, as an axis label shows them.
QString brokenIntoLines(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QLatin1String("<br>"));
}

}

void showWholeCounts(QValueAxis* axis, int most)
{
    constexpr int mostTicks = 6;
    most = std::max(1, most);
    int step = 1;
    for (int scale = 1;; scale *= 10) {
        const int candidates[] = {scale, 2 * scale, 5 * scale};
        const int* fits = std::find_if(std::begin(candidates), std::end(candidates),
                                       [&](int candidate) { return (most + candidate - 1) / candidate < mostTicks; });
        if (fits != std::end(candidates)) {
            step = *fits;
            break;
        }
    }
    const int intervals = (most + step - 1) / step;
    axis->setRange(0, intervals * step);
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setTickCount(intervals + 1);
    axis->setMinorTickCount(0);
    axis->setLabelFormat(QStringLiteral("%d"));
}

MonthLabels::MonthLabels(QChart* chart, QCategoryAxis* axis, QStringList months)
    : QObject(chart), m_chart(chart), m_axis(axis), m_months(std::move(months))
{
    m_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_axis->setRange(-0.5, std::max<qsizetype>(1, m_months.size()) - 0.5);
    m_axis->setStartValue(-0.5);
    fit();
    connect(m_chart, &QChart::plotAreaChanged, this, &MonthLabels::fit);
}

void MonthLabels::fit()
{
    const qsizetype months = m_months.size();
    if (months == 0)
        return;
    const QFontMetricsF metrics(m_axis->labelsFont());
    qreal widest = 0;
    for (const QString& month : m_months)
        widest = std::max(widest, metrics.boundingRect(month).width());
    // Qt Charts gives each label the axis's width shared among the named months and one more,
    // less its padding; a little more keeps neighbours apart.
    const qreal needed = widest + 2 * labelPadding + metrics.averageCharWidth();
    const qreal width = m_chart->plotArea().width();
    auto fits = [&](int step) {
        const qsizetype named = (months + step - 1) / step;
        return width / qreal(named + 1) >= needed;
    };
    int step = 0;
    for (int candidate : monthSteps) {
        if (fits(candidate)) {
            step = candidate;
            break;
        }
    }
    for (int years = 2; step == 0; ++years)
        if (fits(12 * years) || 12 * years >= months)
            step = 12 * years;
    if (step == m_step)
        return;
    m_step = step;

    for (const QString& label : m_axis->categoriesLabels())
        m_axis->remove(label);
    for (qsizetype month = 0; month < months; month += step)
        m_axis->append(m_months[month], qreal(month));
}

CategoryLabels::CategoryLabels(QChart* chart, QBarCategoryAxis* axis, QStringList categories)
    : QObject(chart), m_chart(chart), m_axis(axis), m_categories(std::move(categories))
{
    for (const QString& category : m_categories)
        m_shown << category.toHtmlEscaped();
    m_axis->append(m_shown);
    fit();
    connect(m_chart, &QChart::plotAreaChanged, this, &CategoryLabels::fit);
}

void CategoryLabels::fit()
{
    const qreal width = m_chart->plotArea().width();
    if (m_categories.isEmpty() || width <= 0)
        return;
    const QFontMetricsF metrics(m_axis->labelsFont());
    // Qt Charts gives each label the axis's width shared among the categories and one more.
    const qreal room = width / qreal(m_categories.size() + 1) - 2 * labelPadding - metrics.averageCharWidth();
    for (qsizetype i = 0; i < m_categories.size(); ++i) {
        const QString shown = brokenIntoLines(m_categories[i], metrics, room);
        if (shown != m_shown[i]) {
            m_axis->replace(m_shown[i], shown);
            m_shown[i] = shown;
        }
    }
}

DateTicks::DateTicks(QChart* chart, QDateTimeAxis* axis) : QObject(chart), m_chart(chart), m_axis(axis)
{
    fit();
    connect(m_chart, &QChart::plotAreaChanged, this, &DateTicks::fit);
}

void DateTicks::fit()
{
    constexpr int mostTicks = 5;
    const QFontMetricsF metrics(m_axis->labelsFont());
    const qreal needed = metrics.boundingRect(QDate(2000, 12, 28).toString(m_axis->format())).width()
        + 2 * labelPadding + metrics.averageCharWidth();
    // Qt Charts gives each tick's label the axis's width shared among the ticks.
    const int fitting = int(m_chart->plotArea().width() / needed);
    const int ticks = std::clamp(fitting, 2, mostTicks);
    if (ticks != m_axis->tickCount())
        m_axis->setTickCount(ticks);
}

}
