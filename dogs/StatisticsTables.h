#pragma once

#include "dogs/DogStatistics.h"

#include <QList>
#include <QStringList>

// The statistics as the tables show them and the CSV file holds them: a heading row, then rows
// of text. Every number a chart draws is in one of these tables.
namespace StatisticsTables {

using Rows = QList<QStringList>;

Rows byLevelAndEvent(const DogStatistics::RunsOfDogs& read, const DogStatistics::Statistics& statistics);
Rows byMonth(const DogStatistics::RunsOfDogs& read, const DogStatistics::Statistics& statistics);
Rows speedsOverTime(const DogStatistics::RunsOfDogs& read, const DogStatistics::Statistics& statistics);
Rows leftOut(const DogStatistics::RunsOfDogs& read, const DogStatistics::Statistics& statistics);

// A number as the tables write it: two decimals, a point, "" when there is none.
QString figure(const std::optional<double>& value);
QString percent(const std::optional<double>& share);

// The rows as a CSV file (CsvWriter): a handler's text that a spreadsheet would run as a formula
// is written to be shown as text.
QByteArray csv(const Rows& rows);

}
