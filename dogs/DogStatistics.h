#pragma once

#include "dogs/DogRegister.h"
#include "dogs/FreeText.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// A dog's runs read from the library, and the figures a handler keeps records for: how often it
// qualifies, where it places, how fast it runs (course yards for its class divided by its time)
// and by how much it beats the standard course time. A value that cannot be read is left out of
// the figures it feeds, and each such run is listed with the field and the text found there.
namespace DogStatistics {

// The figures a run can be left out of.
enum Figure : quint8 {
    Qualifying = 1,
    Placements = 2,
    Points = 4,
    Speed = 8,   // yards per second
    Margin = 16, // margin under the standard course time
    ByDate = 32, // the figures by month and over time
    AllFigures = 63,
};
QString figureName(Figure figure);
const QList<Figure>& everyFigure();

// One result of a dog, as far as its text could be read.
struct Run
{
    qint64 resultRow = 0; // the result's rowid in DogData
    int dog = 0;          // index in the dogs the runs were read for
    qint64 courseId = 0;  // 0 when no course has the result's file name
    QString filename;
    FreeText::Reading<QDate> date;
    QString sanction, level, event, judge;
    FreeText::Reading<FreeText::Outcome> outcome;
    FreeText::Reading<int> placement;
    FreeText::Reading<double> points;
    std::optional<double> yardsPerSecond;
    std::optional<double> marginUnderSct; // standard course time minus the dog's time
    int firstLeftOut = 0; // this run's entries in RunsOfDogs::leftOut
    int leftOutCount = 0;
};

// Why a run is missing from some figures: the field, the text found there and why it did not do.
struct LeftOut
{
    int run = 0;
    quint8 figures = 0;
    QString field;
    QString value;
    QString why;
};

struct RunsOfDogs
{
    QList<Dog> dogs;
    QList<Run> runs; // in the order they were typed
    QList<LeftOut> leftOut;
};

// Reads every run of these dogs (matched by name without regard to case or surrounding blanks).
// keepGoing is asked now and then; false stops the reading with AppError Stopped.
constexpr long Stopped = 18;
RunsOfDogs readRuns(QSqlDatabase db, const QList<Dog>& dogs, const std::function<bool()>& keepGoing = {});

struct Filter
{
    QDate from, to; // either may be left open (invalid)
    // Empty for any; otherwise the course's value without regard to case or surrounding blanks.
    QString sanction, level, event, judge;
};

struct Tally
{
    int runs = 0;
    int qualified = 0, notQualified = 0, eliminated = 0;
    int placed[4] = {0, 0, 0, 0}; // first to fourth
    double points = 0;
    int speedRuns = 0;
    double speedSum = 0, bestSpeed = 0;
    int marginRuns = 0;
    double marginSum = 0;

    int withResult() const { return qualified + notQualified + eliminated; }
    std::optional<double> qualifyingRate() const; // share of the runs with a readable result
    std::optional<double> meanSpeed() const;
    std::optional<double> meanMargin() const;
    void add(const Run& run);
};

// A row of the table: one level and event of one dog, all events of a level, or all its runs.
struct TableRow
{
    enum class Kind { LevelAndEvent, Level, Dog };
    int dog = 0;
    Kind kind = Kind::LevelAndEvent;
    QString level, event;
    Tally tally;
};

struct MonthRow
{
    int dog = 0;
    QDate month; // its first day
    Tally tally;
};

// A run with a speed and a date, in date order for each dog, with the mean of its last runs.
struct SpeedPoint
{
    int run = 0;
    double yardsPerSecond = 0;
    double rollingMean = 0;
};
constexpr int RollingRuns = 5;

struct Statistics
{
    QList<TableRow> table;
    QList<MonthRow> months;
    QList<QList<SpeedPoint>> speeds; // for each dog
    QList<LeftOut> leftOut;          // of the runs the filter takes, or cannot tell
    int leftOutOf(Figure figure) const; // runs, not reasons
};

Statistics summarise(const RunsOfDogs& read, const Filter& filter);

// The level of a run whose course is missing, in the table.
QString noCourseLevel();

}
