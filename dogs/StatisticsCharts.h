#pragma once

#include "dogs/DogStatistics.h"

#include <QHash>
#include <QList>

class QChart;
class QScatterSeries;

// The four charts of a dog's statistics, drawn from the same figures as the tables. Each says in
// words what it shows, for those who do not see it.
struct StatisticsCharts
{
    QChart* byMonth = nullptr;
    QChart* speed = nullptr;
    QChart* byLevel = nullptr;
    QChart* placements = nullptr;
    QString byMonthDescription, speedDescription, byLevelDescription, placementsDescription;
    // The run behind each point of the speed chart's points, by series and point.
    QHash<const QScatterSeries*, QList<int>> runsOfPoints;

    static StatisticsCharts draw(const DogStatistics::RunsOfDogs& read, const DogStatistics::Statistics& statistics);
};
