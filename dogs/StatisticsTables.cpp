/*
 * Turns the summarised statistics into rows of text for the window's tables and for the CSV file.
 * Each table function starts with a heading row, then appends one row for each entry of the
 * matching list in Statistics, looking up dogs and runs in read by their index. figure and percent
 * write optional numbers and leave the cell empty when there is none, and csv writes those empty
 * cells as empty fields.
 */
#include "dogs/StatisticsTables.h"

#include "csv/CsvWriter.h"

namespace StatisticsTables {

namespace {

using namespace DogStatistics;

// A Dog row sums every level of its dog; a level row with no level is shown as "(no level)".
QString levelText(const TableRow& row)
{
    if (row.kind == TableRow::Kind::Dog)
        return QStringLiteral("All levels");
    return row.level.isEmpty() ? QStringLiteral("(no level)") : row.level;
}

// Only LevelAndEvent rows are of a single event; Dog and Level rows cover every event.
QString eventText(const TableRow& row)
{
    if (row.kind != TableRow::Kind::LevelAndEvent)
        return QStringLiteral("All events");
    return row.event.isEmpty() ? QStringLiteral("(no event)") : row.event;
}

// A run's course is shown by the course's file name.
QString courseOf(const Run& run)
{
    return run.filename;
}

}

QString figure(const std::optional<double>& value)
{
    // Two decimals with a point whatever the locale: 3.456 is written "3.46".
    return value ? QString::number(*value, 'f', 2) : QString();
}

QString percent(const std::optional<double>& share)
{
    // A share from 0 to 1 as a percentage with one decimal: 0.6667 is written "66.7".
    return share ? QString::number(*share * 100, 'f', 1) : QString();
}

Rows byLevelAndEvent(const RunsOfDogs& read, const Statistics& statistics)
{
    // Sixteen columns; each row appended below must give its cells in this order.
    Rows rows{{QStringLiteral("Dog"), QStringLiteral("Level"), QStringLiteral("Event"), QStringLiteral("Runs"),
               QStringLiteral("Qualifying runs"), QStringLiteral("Not qualified"), QStringLiteral("Eliminated"),
               QStringLiteral("Qualifying rate (%)"), QStringLiteral("1st"), QStringLiteral("2nd"),
               QStringLiteral("3rd"), QStringLiteral("4th"), QStringLiteral("Points"),
               QStringLiteral("Mean yards per second"), QStringLiteral("Best yards per second"),
               QStringLiteral("Mean margin under SCT (s)")}};
    for (const TableRow& row : statistics.table) {
        const Tally& t = row.tally;
        // The best speed is written only when the tally has runs with a speed; otherwise its cell
        // stays empty.
        rows.append({read.dogs[row.dog].name, levelText(row), eventText(row), QString::number(t.runs),
                     QString::number(t.qualified), QString::number(t.notQualified), QString::number(t.eliminated),
                     percent(t.qualifyingRate()), QString::number(t.placed[0]), QString::number(t.placed[1]),
                     QString::number(t.placed[2]), QString::number(t.placed[3]), QString::number(t.points),
                     figure(t.meanSpeed()), t.speedRuns ? figure(t.bestSpeed) : QString(), figure(t.meanMargin())});
    }
    return rows;
}

Rows byMonth(const RunsOfDogs& read, const Statistics& statistics)
{
    Rows rows{{QStringLiteral("Dog"), QStringLiteral("Month"), QStringLiteral("Runs"), QStringLiteral("Qualifying runs"),
               QStringLiteral("Qualifying rate (%)")}};
    // One row for each dog and month, in the order of statistics.months.
    for (const MonthRow& month : statistics.months)
        rows.append({read.dogs[month.dog].name, month.month.toString(QStringLiteral("yyyy-MM")),
                     QString::number(month.tally.runs), QString::number(month.tally.qualified),
                     percent(month.tally.qualifyingRate())});
    return rows;
}

Rows speedsOverTime(const RunsOfDogs& read, const Statistics& statistics)
{
    Rows rows{{QStringLiteral("Dog"), QStringLiteral("Date"), QStringLiteral("Course"), QStringLiteral("Yards per second"),
               QStringLiteral("Mean of the last %1 runs").arg(RollingRuns)}};
    // The index into statistics.speeds is also the dog's index in read.dogs.
    for (int dog = 0; dog < statistics.speeds.size(); ++dog)
        for (const SpeedPoint& point : statistics.speeds[dog]) {
            const Run& run = read.runs[point.run];
            rows.append({read.dogs[dog].name, run.date.value.toString(Qt::ISODate), courseOf(run),
                         figure(point.yardsPerSecond), figure(point.rollingMean)});
        }
    return rows;
}

Rows leftOut(const RunsOfDogs& read, const Statistics& statistics)
{
    Rows rows{{QStringLiteral("Dog"), QStringLiteral("Course"), QStringLiteral("Field"), QStringLiteral("Value"),
               QStringLiteral("Why"), QStringLiteral("Left out of")}};
    for (const LeftOut& entry : statistics.leftOut) {
        QStringList figures;
        // All figures are named once as a whole; otherwise each figure whose flag is set adds its
        // name, in the order everyFigure gives.
        if (entry.figures == AllFigures)
            figures << figureName(AllFigures);
        else
            for (Figure figure : everyFigure())
                if (entry.figures & figure)
                    figures << figureName(figure);
        // The entry holds only the run; the dog is found through it.
        const Run& run = read.runs[entry.run];
        rows.append({read.dogs[run.dog].name, courseOf(run), entry.field, entry.value, entry.why,
                     figures.join(QStringLiteral(", "))});
    }
    return rows;
}

QByteArray csv(const Rows& rows)
{
    QByteArray text;
    for (const QStringList& row : rows) {
        QVector<QVariant> values;
        for (const QString& field : row)
            values << (field.isEmpty() ? QVariant() : QVariant(field)); // a figure with no value stays an empty field
        // Each row, heading first, becomes one line from CsvWriter, appended in order.
        text += CsvWriter::line(values);
    }
    return text;
}

}
