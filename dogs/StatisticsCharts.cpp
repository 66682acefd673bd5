/*
 * Builds the four charts of the statistics window from figures already summarised: runs and
 * qualifying rate by month, yards per second of each run over time, results by level as stacked
 * bars, and placements. draw makes each chart in its own block, creating axes and series and
 * handing them to that chart, and writes beside it a description in words that names the table
 * holding the same figures. newChart gives every chart the same look and places its legend;
 * seriesName names a series by its dog when more than one dog is shown. The speed chart's dots are
 * kept in runDots so that the window can connect their clicks.
 */
#include "dogs/StatisticsCharts.h"

#include "dogs/ChartAxes.h"
#include "dogs/RunDots.h"
#include "dogs/StatisticsTables.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QTimeZone>
#include <QValueAxis>

#include <set>

using namespace DogStatistics;

namespace {

// seriesByDog: whether the chart has series of each dog, named by it. Beside other dogs' those
// names are too long to share one line under the plot, so they are listed beside it.
QChart* newChart(const QString& title, const RunsOfDogs& read, bool seriesByDog)
{
    // The chart has no parent here; the window's drawCharts gives it to a view, and the view owns
    // it from then on.
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    // The legend moves to the right only when the chart names its series by dog and two or more
    // dogs are shown. A single dog, or a chart whose series are not per dog, keeps it under the
    // plot.
    chart->legend()->setAlignment(seriesByDog && read.dogs.size() > 1 ? Qt::AlignRight : Qt::AlignBottom);
    // Four charts share the window: the room of wide margins goes to the plot and its axes' titles.
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The layout's own margins are removed as well as the chart's, so the plot gets that room too.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    return chart;
}

// A series is named by what it shows; beside other dogs', by its dog and that in a few words, as
// the legend beside the plot has little room.
QString seriesName(const RunsOfDogs& read, int dog, const QString& what, const QString& inFewWords)
{
    // For dog "Rex" beside other dogs and "qualified %", this gives "Rex, qualified %". The dog
    // index must be valid in read.dogs.
    return read.dogs.size() == 1 ? what : QStringLiteral("%1, %2").arg(read.dogs[dog].name, inFewWords);
}

// Noon of the day in this computer's time zone, as the date axis shows it. Through QTimeZone
// rather than local time, which asks the C library (and so the zone file) again for every day.
double msecsOf(const QDate& day, const QTimeZone& here)
{
    // Every run of one day gets the same x value, so runs of a day stand in one column on the date
    // axis.
    return double(QDateTime(day, QTime(12, 0), here).toMSecsSinceEpoch());
}

}

// The blocks below share nothing but read and statistics, so each chart can be changed alone.
StatisticsCharts StatisticsCharts::draw(const RunsOfDogs& read, const Statistics& statistics)
{
    StatisticsCharts charts;

    // Qualifying rate by month, with the number of runs as bars.
    {
        // The set sorts the months and keeps each only once, because statistics.months may hold
        // the same month once for each dog. Rows for two dogs in 2024-03 give a single category.
        std::set<QDate> monthSet;
        for (const MonthRow& row : statistics.months)
            monthSet.insert(row.month);
        // A month's index in this list is its x position, for the bars and for the rate line
        // alike.
        const QList<QDate> months(monthSet.begin(), monthSet.end());
        QStringList categories;
        for (const QDate& month : months)
            categories << month.toString(QStringLiteral("yyyy-MM"));
        charts.byMonth = newChart(QStringLiteral("Qualifying rate by month"), read, true);
        auto* monthAxis = new QCategoryAxis;
        auto* runsAxis = new QValueAxis;
        runsAxis->setTitleText(QStringLiteral("Runs"));
        auto* rateAxis = new QValueAxis;
        rateAxis->setTitleText(QStringLiteral("Qualifying rate (%)"));
        rateAxis->setRange(0, 100);
        charts.byMonth->addAxis(monthAxis, Qt::AlignBottom);
        charts.byMonth->addAxis(runsAxis, Qt::AlignLeft);
        charts.byMonth->addAxis(rateAxis, Qt::AlignRight);
        new ChartAxes::MonthLabels(charts.byMonth, monthAxis, categories);
        auto* bars = new QBarSeries;
        // The largest monthly run count of any dog; it scales the runs axis and stays 0 when no
        // month holds a run.
        int mostRuns = 0;
        QStringList said;
        for (int dog = 0; dog < read.dogs.size(); ++dog) {
            auto* runs = new QBarSet(seriesName(read, dog, QStringLiteral("Runs"), QStringLiteral("runs")));
            // Every month starts at zero, so a dog with no runs in a month gets an empty bar there
            // and its bar set stays in step with the categories.
            QList<double> counts(months.size(), 0);
            auto* rate = new QLineSeries;
            rate->setName(seriesName(read, dog, QStringLiteral("Qualifying rate (%)"), QStringLiteral("qualified %")));
            for (const MonthRow& row : statistics.months) {
                if (row.dog != dog)
                    continue;
                // indexOf always finds the month, since every row's month was put into months
                // above.
                const int at = int(months.indexOf(row.month));
                counts[at] = row.tally.runs;
                mostRuns = std::max(mostRuns, row.tally.runs);
                // A month whose rate has no value gets no point, so the line passes over it
                // instead of dropping to zero. A share of 0.75 is drawn at 75.
                if (const auto share = row.tally.qualifyingRate())
                    rate->append(at, *share * 100);
            }
            runs->append(counts);
            bars->append(runs);
            // Each dog's rate line is added as it is made; the one bar series that holds every
            // dog's set is added after the loop.
            charts.byMonth->addSeries(rate);
            rate->attachAxis(monthAxis);
            rate->attachAxis(rateAxis);
        }
        ChartAxes::showWholeCounts(runsAxis, mostRuns);
        charts.byMonth->addSeries(bars);
        bars->attachAxis(monthAxis);
        bars->attachAxis(runsAxis);
        // The count is of distinct months, not of rows, so two dogs in one month count once.
        charts.byMonthDescription =
            QStringLiteral("Bars: the number of runs in each month; line: the share of them that qualified. "
                           "Months shown: %1. The same figures are in the table By month.")
                .arg(months.size());
    }

    // Yards per second of each run over time, with the mean of the last runs.
    {
        charts.speed = newChart(QStringLiteral("Yards per second over time"), read, true);
        auto* timeAxis = new QDateTimeAxis;
        timeAxis->setFormat(QStringLiteral("yyyy-MM-dd"));
        auto* speedAxis = new QValueAxis;
        speedAxis->setTitleText(QStringLiteral("Yards per second"));
        charts.speed->addAxis(timeAxis, Qt::AlignBottom);
        charts.speed->addAxis(speedAxis, Qt::AlignLeft);
        new ChartAxes::DateTicks(charts.speed, timeAxis);
        // Points and axes first, then the series filled once each: every change to a filled series
        // works out the places of its thousands of points again.
        double least = 0, most = 1;
        // first and last stay invalid when no dog has a speed point, and then the time axis is not
        // given a range.
        QDate first, last;
        int shown = 0;
        // The zone is looked up once and used for every day.
        const QTimeZone here = QTimeZone::systemTimeZone();
        // One list of points per dog, in the order of statistics.speeds, all built before any
        // series exists.
        QList<QList<QPointF>> speeds(statistics.speeds.size()), means(statistics.speeds.size());
        for (int dog = 0; dog < statistics.speeds.size(); ++dog) {
            for (const SpeedPoint& point : statistics.speeds[dog]) {
                // point.run is an index into read.runs; its date is the date of the run's course.
                const QDate day = read.runs[point.run].date.value;
                const double x = msecsOf(day, here);
                speeds[dog].append({x, point.yardsPerSecond});
                means[dog].append({x, point.rollingMean});
                // most starts at 1, so with no points the speed axis still spans 0 to 1.1.
                most = std::max(most, point.yardsPerSecond);
                if (!first.isValid() || day < first)
                    first = day;
                if (!last.isValid() || day > last)
                    last = day;
                ++shown;
            }
        }
        // Ten per cent of room above the fastest run: a fastest run of 4.2 yards per second gives
        // an axis from 0 to 4.62.
        speedAxis->setRange(least, most * 1.1);
        // The axis runs from three days before the first run's date to three days after the last,
        // so no run sits on the plot's edge; runs of a single day get an axis a week wide.
        if (first.isValid())
            timeAxis->setRange(QDateTime(first.addDays(-3), QTime()), QDateTime(last.addDays(3), QTime()));
        for (int dog = 0; dog < statistics.speeds.size(); ++dog) {
            // The series names the runs in the legend; their dots are drawn by RunDots.
            auto* runs = new QScatterSeries;
            runs->setName(seriesName(read, dog, QStringLiteral("Runs"), QStringLiteral("runs")));
            runs->setMarkerSize(9);
            auto* mean = new QLineSeries;
            mean->setName(seriesName(read, dog, QStringLiteral("Mean of the last %1 runs").arg(RollingRuns),
                                     QStringLiteral("mean of %1").arg(RollingRuns)));
            charts.speed->addSeries(runs);
            charts.speed->addSeries(mean);
            // Both series of a dog share the time and speed axes; they are attached after
            // addSeries, as a series must be in the chart before it takes an axis.
            for (QXYSeries* series : {static_cast<QXYSeries*>(runs), static_cast<QXYSeries*>(mean)}) {
                series->attachAxis(timeAxis);
                series->attachAxis(speedAxis);
            }
            // The mean line is filled in one call, after it is attached, so its points are placed
            // only once.
            mean->replace(means[dog]);
            // runIndices runs beside speeds[dog]: the i-th point and the i-th index are the same
            // run, so a chosen dot can be traced back to its run.
            QList<int> runIndices;
            for (const SpeedPoint& point : statistics.speeds[dog])
                runIndices.append(point.run);
            // The scatter series itself is given no points; RunDots takes it with this dog's
            // points and run indices, and the window connects each one to open a clicked run's
            // course.
            charts.runDots.append(new RunDots(charts.speed, runs, speeds[dog], runIndices));
        }
        // shown counts every speed point of every dog.
        charts.speedDescription =
            QStringLiteral("Points: the yards per second of each run on its course's date; line: the mean of the "
                           "last %1 runs. Runs shown: %2; choose one to open its course. The same figures are in "
                           "the table Speed by run.")
                .arg(RollingRuns)
                .arg(shown);
    }

    // Results by level as stacked bars.
    {
        // The legend stays under the plot, because these sets are kinds of result, not dogs.
        charts.byLevel = newChart(QStringLiteral("Results by level"), read, false);
        QStringList categories;
        auto* qualified = new QBarSet(QStringLiteral("Qualified"));
        auto* notQualified = new QBarSet(QStringLiteral("Not qualified"));
        auto* eliminated = new QBarSet(QStringLiteral("Eliminated"));
        // Starting at 1 keeps the count axis above zero when there is no level row.
        int tallest = 1;
        // Only Level rows are drawn, one category each; beside other dogs the level is named with
        // its dog, as "Rex: Novice".
        for (const TableRow& row : statistics.table) {
            if (row.kind != TableRow::Kind::Level)
                continue;
            const QString level = row.level.isEmpty() ? QStringLiteral("(no level)") : row.level;
            categories << (read.dogs.size() == 1 ? level : QStringLiteral("%1: %2").arg(read.dogs[row.dog].name, level));
            // Each of the three sets gets one value per category, in the same order, so the stacks
            // line up with their labels.
            qualified->append(row.tally.qualified);
            notQualified->append(row.tally.notQualified);
            eliminated->append(row.tally.eliminated);
            // The tallest stack, as withResult gives it, sets the height of the count axis.
            tallest = std::max(tallest, row.tally.withResult());
        }
        auto* stacked = new QStackedBarSeries;
        stacked->append({qualified, notQualified, eliminated});
        charts.byLevel->addSeries(stacked);
        auto* levelAxis = new QBarCategoryAxis;
        auto* countAxis = new QValueAxis;
        countAxis->setTitleText(QStringLiteral("Runs"));
        ChartAxes::showWholeCounts(countAxis, tallest);
        charts.byLevel->addAxis(levelAxis, Qt::AlignBottom);
        charts.byLevel->addAxis(countAxis, Qt::AlignLeft);
        new ChartAxes::CategoryLabels(charts.byLevel, levelAxis, categories);
        stacked->attachAxis(levelAxis);
        stacked->attachAxis(countAxis);
        charts.byLevelDescription =
            QStringLiteral("For each level, the runs that qualified, did not qualify and were eliminated, stacked. "
                           "The same figures are in the table By level and event, in its rows for all events.");
    }

    // Placements as a histogram.
    {
        charts.placements = newChart(QStringLiteral("Placements"), read, false);
        auto* bars = new QBarSeries;
        int tallest = 1;
        // One bar set for each Dog row, the dog's total over all levels.
        for (const TableRow& row : statistics.table) {
            if (row.kind != TableRow::Kind::Dog)
                continue;
            // With one dog the set is named "Runs placed"; with several, by the dog, so the legend
            // tells their bars apart.
            auto* set = new QBarSet(read.dogs.size() == 1 ? QStringLiteral("Runs placed")
                                                          : read.dogs[row.dog].name);
            // placed[0] counts first places and placed[3] fourth, in the order of the categories
            // below.
            for (int place = 0; place < 4; ++place) {
                set->append(row.tally.placed[place]);
                tallest = std::max(tallest, row.tally.placed[place]);
            }
            bars->append(set);
        }
        charts.placements->addSeries(bars);
        auto* placeAxis = new QBarCategoryAxis;
        // The four categories follow the order in which each set's values were appended.
        placeAxis->append({QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd"), QStringLiteral("4th")});
        auto* countAxis = new QValueAxis;
        countAxis->setTitleText(QStringLiteral("Runs"));
        ChartAxes::showWholeCounts(countAxis, tallest);
        charts.placements->addAxis(placeAxis, Qt::AlignBottom);
        charts.placements->addAxis(countAxis, Qt::AlignLeft);
        bars->attachAxis(placeAxis);
        bars->attachAxis(countAxis);
        charts.placementsDescription =
            QStringLiteral("How many runs placed first, second, third and fourth. The same figures are in the table "
                           "By level and event, in its rows for all levels.");
    }
    return charts;
}
