#pragma once

#include "dogs/DogStatistics.h"

#include <QList>

class QChart;
class RunDots;

// The four charts of a dog's statistics, drawn from the same figures as the tables. Each says in
// words what it shows, for those who do not see it.
struct StatisticsCharts
{
    QChart* byMonth = nullptr;
    QChart* speed = nullptr;
    QChart* byLevel = nullptr;
    QChart* placements = nullptr;
    QString byMonthDescription, speedDescription, byLevelDescription, placementsDescription;
    // The runs of the speed chart, a set of dots for each dog.
    QList<RunDots*> runDots;

    static StatisticsCharts draw(const DogStatistics::RunsOfDogs& read, const DogStatistics::Statistics& statistics);
};
