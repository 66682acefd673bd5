/*
 * Finds a set of dogs' results in the library and turns them into tallies. readRuns registers a
 * temporary SQLite function, kestrova_is_dog, that matches a result's dog name against the keys of
 * the dogs asked for. It then reads each matching DogData row, joined to the first course with its
 * file name, through a raw prepared statement. Each text field is parsed into a Run, and a LeftOut
 * entry is recorded for every field that could not be read. summarise works only on what readRuns
 * returned: it filters the runs, copies their entries and groups tallies by dog, level and event,
 * by month, and into a rolling speed series.
 */
#include "dogs/DogStatistics.h"

#include "app/AppError.h"
#include "dogs/DogNames.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <unordered_set>

namespace DogStatistics {

namespace {

using FreeText::Outcome;
using FreeText::State;

// Whether a result's dog is one of the dogs asked for, for SQL. Most names are plain ASCII and
// are matched without leaving UTF-8; others go through the same folding as DogNames::keyOf.
struct DogsAskedFor
{
    // Every asked dog's DogNames::keyOf. asciiKeys holds only the all-ASCII ones, as std::string,
    // so the fast path can look a name up without building a QString.
    QSet<QString> keys;
    std::unordered_set<std::string> asciiKeys;
};

bool isAsciiSpace(unsigned char c)
{
    // The range '\t'..'\r' is bytes 9 to 13: tab, line feed, vertical tab, form feed and carriage
    // return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Body of kestrova_is_dog: 1 when the argument's key is among the dogs asked for, else 0.
// asciiKeys are keyOf outputs, so the ASCII path must fold exactly as keyOf does for ASCII text.
// If keyOf changes, this path must change with it, or plain names would match differently from the
// rest.
void isDogFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    // The user data given at registration. readRuns declares it before the DogFunction, so it
    // outlives the registration.
    const auto* asked = static_cast<const DogsAskedFor*>(sqlite3_user_data(context));
    // A NULL Dog_name matches no dog.
    const auto* text = sqlite3_value_text(values[0]);
    if (!text) {
        sqlite3_result_int(context, 0);
        return;
    }
    // Read after sqlite3_value_text, so this is the length of the UTF-8 form.
    const int bytes = sqlite3_value_bytes(values[0]);
    const bool ascii = std::all_of(text, text + bytes, [](unsigned char c) { return c < 0x80; });
    if (ascii) {
        int first = 0, last = bytes;
        while (first < last && isAsciiSpace(text[first]))
            ++first;
        while (last > first && isAsciiSpace(text[last - 1]))
            --last;
        // The trimmed slice. For example "\tMAX \n" becomes "MAX", then "max" after the loop
        // below.
        std::string key(reinterpret_cast<const char*>(text) + first, std::size_t(last - first));
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        sqlite3_result_int(context, asked->asciiKeys.count(key) ? 1 : 0);
        return;
    }
    // Any byte of 0x80 or above sends the whole name through the full folding.
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
    sqlite3_result_int(context, asked->keys.contains(DogNames::keyOf(name)) ? 1 : 0);
}

sqlite3* sqliteOf(const QSqlDatabase& db)
{
    // There is no handle when the connection has no driver. Any driver other than Qt's SQLite one
    // reports another type name, and both cases throw.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw AppError(3709, QStringLiteral("The library is not an SQLite database."));
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The function is there for the one query that asks for these dogs, and gone with it.
class DogFunction
{
public:
    // Registers the one-argument function on this connection, with the asked dogs as user data.
    // The const_cast is needed because SQLite takes a plain void*; isDogFunction only reads
    // through it.
    DogFunction(const QSqlDatabase& db, const DogsAskedFor& asked) : m_connection(sqliteOf(db))
    {
        const int made = sqlite3_create_function_v2(m_connection, "kestrova_is_dog", 1, SQLITE_UTF8,
                                                    const_cast<DogsAskedFor*>(&asked), &isDogFunction, nullptr,
                                                    nullptr, nullptr);
        if (made != SQLITE_OK)
            throw AppError(made, QStringLiteral("The statistics could not be prepared (%1).")
                                     .arg(QString::fromUtf8(sqlite3_errstr(made))));
    }
    // Registering the same name with null callbacks removes the function from the connection.
    // Copying is deleted so the removal happens once.
    ~DogFunction()
    {
        sqlite3_create_function_v2(m_connection, "kestrova_is_dog", 1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    DogFunction(const DogFunction&) = delete;
    DogFunction& operator=(const DogFunction&) = delete;

private:
    sqlite3* m_connection;
};

// A query read through SQLite itself: for a dog's thousands of runs, a Qt result set's QVariant
// and UTF-16 copy of every value are a large share of the reading.
class Statement
{
public:
    // A length of -1 makes SQLite read the SQL up to its terminating NUL.
    Statement(sqlite3* connection, const char* sql, const QString& doing) : m_connection(connection), m_doing(doing)
    {
        if (sqlite3_prepare_v2(connection, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw failure();
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // To the next row; false after the last.
    bool next()
    {
        // Any step result other than a row or the end, such as a locked or corrupt database,
        // throws with m_doing and SQLite's message.
        const int stepped = sqlite3_step(m_statement);
        if (stepped == SQLITE_ROW)
            return true;
        if (stepped == SQLITE_DONE)
            return false;
        throw failure();
    }
    QString text(int column) const
    {
        // Read before sqlite3_column_bytes so the length matches the UTF-8 text. A NULL column, as
        // every course column is when the join finds no course, gives a null QString.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
    }
    // SQLite reads NULL as 0. readRuns relies on this: a run whose course is missing gets courseId
    // 0.
    qint64 number(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    AppError failure() const
    {
        // The message is m_doing followed by SQLite's own message in brackets.
        return AppError(sqlite3_errcode(m_connection),
                        QStringLiteral("%1 (%2).").arg(m_doing, QString::fromUtf8(sqlite3_errmsg(m_connection))));
    }

    sqlite3* m_connection;
    QString m_doing;
    sqlite3_stmt* m_statement = nullptr;
};

// Reasons shown in LeftOut::why.
const QString unreadable = QStringLiteral("cannot be read");
const QString empty = QStringLiteral("is empty");

// Columns of the statistics query, in order.
enum Column {
    // Must stay in the order of the SELECT's columns, from d.rowid at 0 to c.Yards_mini at 18.
    ResultRow, DogName, ResultFilename, Placement, PointsText, Time, Qualify,
    CourseId, Date, Sanction, Level, Event, Judge, SctLarge, SctMidi, SctMini, YardsLarge, YardsMidi, YardsMini
};

int sctColumn(HeightClass heightClass)
{
    // Large and Midi get their own column; every other class falls to the mini column. readRuns
    // only calls this with a class other than Unknown.
    return heightClass == HeightClass::Large ? SctLarge : heightClass == HeightClass::Midi ? SctMidi : SctMini;
}

int yardsColumn(HeightClass heightClass)
{
    return heightClass == HeightClass::Large ? YardsLarge
           : heightClass == HeightClass::Midi ? YardsMidi
                                               : YardsMini;
}

QString keyOfText(const QString& text)
{
    // Filters and group keys compare this way, so " Masters " and "masters" are the same.
    return text.trimmed().toCaseFolded();
}

}

QString figureName(Figure figure)
{
    // A value outside the switch, such as Speed|Margin cast to Figure, falls through to "Every
    // figure", the same as AllFigures.
    switch (figure) {
    case Qualifying:
        return QStringLiteral("Qualifying");
    case Placements:
        return QStringLiteral("Placements");
    case Points:
        return QStringLiteral("Points");
    case Speed:
        return QStringLiteral("Yards per second");
    case Margin:
        return QStringLiteral("Margin under SCT");
    case ByDate:
        return QStringLiteral("By month and over time");
    case AllFigures:
        break;
    }
    return QStringLiteral("Every figure");
}

const QList<Figure>& everyFigure()
{
    // Each single figure in display order, built once, without AllFigures.
    static const QList<Figure> figures{Qualifying, Placements, Points, Speed, Margin, ByDate};
    return figures;
}

QString noCourseLevel()
{
    return QStringLiteral("(course not found)");
}

RunsOfDogs readRuns(QSqlDatabase db, const QList<Dog>& dogs, const std::function<bool()>& keepGoing)
{
    RunsOfDogs read;
    read.dogs = dogs;
    // With no dogs, the function is never registered and the query never runs.
    if (dogs.isEmpty())
        return read;
    const QString doing = QStringLiteral("The results could not be read");
    QHash<QString, int> dogOfKey;
    DogsAskedFor asked;
    for (int i = 0; i < dogs.size(); ++i) {
        const QString key = DogNames::keyOf(dogs[i].name);
        // Two dogs with the same key would leave only the later index in dogOfKey.
        dogOfKey.insert(key, i);
        asked.keys.insert(key);
        // Only all-ASCII keys go into asciiKeys; the others are reached only by the slow path.
        const bool ascii = std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            asked.asciiKeys.insert(key.toStdString());
    }
    // Must be declared before the query: locals are destroyed in reverse order, so the function is
    // removed only after the statement is finalized.
    const DogFunction isDog(db, asked);
    // A result belongs to the first course of its file name, as the results windows find it.
    Statement query(sqliteOf(db),
                    "SELECT d.rowid, d.Dog_name, d.Filename, d.Placement, d.Points, d.Time, d.Qualify, "
                    "c.CourseId, c.Date, c.Sanction, c.Lvl, c.Event, c.Judge, c.SCT_large, c.SCT_midi, "
                    "c.SCT_mini, c.Yards_large, c.Yards_midi, c.Yards_mini "
                    "FROM DogData d LEFT JOIN Courses c ON c.CourseId = "
                    "(SELECT CourseId FROM Courses WHERE Filename = d.Filename ORDER BY CourseId LIMIT 1) "
                    "WHERE kestrova_is_dog(d.Dog_name) ORDER BY d.rowid",
                    doing);

    // Rows come in rowid order, the order the results were typed. The subquery takes the smallest
    // CourseId among the courses with the row's Filename.
    while (query.next()) {
        // Asks keepGoing once every 1000 runs, when 999, 1999 and so on have been read. Stopping
        // throws, so nothing partial is returned.
        if (keepGoing && read.runs.size() % 1000 == 999 && !keepGoing())
            throw AppError(Stopped, QStringLiteral("Stopped."));
        Run run;
        run.resultRow = query.number(ResultRow);
        // Folded again here because the row carries the name as typed, not its key.
        run.dog = dogOfKey.value(DogNames::keyOf(query.text(DogName)));
        run.filename = query.text(ResultFilename);
        run.courseId = query.number(CourseId);
        // Every entry added while reading this run lands after this index. Together with
        // leftOutCount this marks the run's block, which summarise copies.
        run.firstLeftOut = read.leftOut.size();
        const int runIndex = read.runs.size();
        // runIndex is the index this run gets when it is appended at the end of the loop.
        auto leaveOut = [&](quint8 figures, const QString& field, const QString& value, const QString& why) {
            read.leftOut.append({runIndex, figures, field, value, why});
        };
        // Empty gets "is empty"; every other state that was not read gets "cannot be read".
        auto readingSaid = [](State state) { return state == State::Empty ? empty : unreadable; };

        const QString qualify = query.text(Qualify);
        run.outcome = FreeText::outcome(qualify);
        // Both an empty and an unreadable result leave the run out of Qualifying.
        if (!run.outcome.isRead())
            leaveOut(Qualifying, QStringLiteral("Qualify"), qualify, readingSaid(run.outcome.state));
        const QString placement = query.text(Placement);
        run.placement = FreeText::placement(placement);
        if (run.placement.state == State::Unreadable) // an empty placing is a run not placed
            leaveOut(Placements, QStringLiteral("Placement"), placement, unreadable);
        const QString points = query.text(PointsText);
        run.points = FreeText::number(points);
        if (run.points.state == State::Unreadable) // empty points are none
            leaveOut(Points, QStringLiteral("Points"), points, unreadable);

        const QString time = query.text(Time);
        const FreeText::Reading<double> seconds = FreeText::seconds(time);
        if (!seconds.isRead())
            leaveOut(Speed | Margin, QStringLiteral("Time"), time,
                     seconds.state == State::Empty ? empty : QStringLiteral("cannot be read, or is zero"));

        // Without a course there are no yards, standard course time or date. Speed, Margin and
        // ByDate all go, and date, sanction, level, event and judge stay unset.
        if (run.courseId == 0) {
            leaveOut(Speed | Margin | ByDate, QStringLiteral("Filename"), run.filename,
                     QStringLiteral("matches no course"));
        } else {
            const QString date = query.text(Date);
            run.date = FreeText::courseDate(date);
            if (!run.date.isRead())
                leaveOut(ByDate, QStringLiteral("Date"), date, readingSaid(run.date.state));
            run.sanction = query.text(Sanction).trimmed();
            run.level = query.text(Level).trimmed();
            run.event = query.text(Event).trimmed();
            run.judge = query.text(Judge).trimmed();

            // An unreadable date passes an invalid QDate. By Dog::classOn that gives Unknown only
            // when the dog has changed class, so the reason below tells apart an unset class from
            // an unknown date.
            const HeightClass heightClass = dogs[run.dog].classOn(run.date.isRead() ? run.date.value : QDate());
            if (heightClass == HeightClass::Unknown) {
                leaveOut(Speed | Margin, QStringLiteral("Height class"), QString(),
                         dogs[run.dog].changes.isEmpty()
                             ? QStringLiteral("is not set in the register of dogs")
                             : QStringLiteral("is not known, since the course's date cannot be read"));
            } else {
                const QString yardsText = query.text(yardsColumn(heightClass));
                const FreeText::Reading<double> yards = FreeText::number(yardsText);
                // Yards must be read and above 0 before dividing. Speed also needs the time: 180
                // yards in 40 seconds gives 4.5 yards per second. A run can collect both a Time
                // and a yards entry for Speed; leftOutOf counts it once.
                if (!yards.isRead() || yards.value <= 0)
                    leaveOut(Speed, HeightClasses::yardsColumn(heightClass), yardsText,
                             yards.state == State::Empty ? empty : QStringLiteral("cannot be read, or is zero"));
                else if (seconds.isRead())
                    run.yardsPerSecond = yards.value / seconds.value;
                // Positive when the dog was under the standard course time: an SCT of 45 and a
                // time of 40 give 5.
                const QString sctText = query.text(sctColumn(heightClass));
                const FreeText::Reading<double> sct = FreeText::seconds(sctText);
                if (!sct.isRead())
                    leaveOut(Margin, HeightClasses::sctColumn(heightClass), sctText, readingSaid(sct.state));
                else if (seconds.isRead())
                    run.marginUnderSct = sct.value - seconds.value;
            }
        }
        // How many entries this run added. This is 0 when everything was read, and the block is
        // then empty.
        run.leftOutCount = read.leftOut.size() - run.firstLeftOut;
        read.runs.append(run);
    }
    return read;
}

std::optional<double> Tally::qualifyingRate() const
{
    // The share among runs with a readable result only. For example 6 qualified of 8 gives 0.75;
    // with none readable there is no rate.
    if (withResult() == 0)
        return std::nullopt;
    return double(qualified) / withResult();
}

std::optional<double> Tally::meanSpeed() const
{
    // No run with a speed gives no mean, not 0.
    if (speedRuns == 0)
        return std::nullopt;
    return speedSum / speedRuns;
}

std::optional<double> Tally::meanMargin() const
{
    if (marginRuns == 0)
        return std::nullopt;
    return marginSum / marginRuns;
}

void Tally::add(const Run& run)
{
    // Every run counts here, even one whose fields could not be read.
    ++runs;
    if (run.outcome.isRead()) {
        // Any read outcome other than Qualified or NotQualified counts as eliminated.
        if (run.outcome.value == Outcome::Qualified)
            ++qualified;
        else if (run.outcome.value == Outcome::NotQualified)
            ++notQualified;
        else
            ++eliminated;
    }
    // Place 1 goes to placed[0]. Places above 4 count only in runs.
    if (run.placement.isRead() && run.placement.value <= 4)
        ++placed[run.placement.value - 1];
    if (run.points.isRead())
        points += run.points.value;
    if (run.yardsPerSecond) {
        ++speedRuns;
        speedSum += *run.yardsPerSecond;
        // bestSpeed starts at 0, so with no speed runs it stays 0.
        bestSpeed = std::max(bestSpeed, *run.yardsPerSecond);
    }
    if (run.marginUnderSct) {
        ++marginRuns;
        marginSum += *run.marginUnderSct;
    }
}

int Statistics::leftOutOf(Figure figure) const
{
    // A run may be missing from a figure for more than one reason; it counts once. Its entries
    // stand together.
    int runs = 0;
    int lastRun = -1;
    for (const LeftOut& entry : leftOut) {
        // Only a change of run adds one. For example run 7 with a Time entry (Speed|Margin) and a
        // yards entry (Speed) counts once for Speed.
        if ((entry.figures & figure) && entry.run != lastRun) {
            ++runs;
            lastRun = entry.run;
        }
    }
    return runs;
}

Statistics summarise(const RunsOfDogs& read, const Filter& filter)
{
    Statistics statistics;
    // Either bound alone turns on the date filter.
    const bool byDate = filter.from.isValid() || filter.to.isValid();
    // Pairs each filter, folded once here, with the Run field it is compared to through a pointer
    // to member.
    const struct
    {
        QString wanted;
        QString Run::*value;
    } courseFilters[] = {{keyOfText(filter.sanction), &Run::sanction},
                         {keyOfText(filter.level), &Run::level},
                         {keyOfText(filter.event), &Run::event},
                         {keyOfText(filter.judge), &Run::judge}};
    const bool byCourse = std::any_of(std::begin(courseFilters), std::end(courseFilters),
                                      [](const auto& courseFilter) { return !courseFilter.wanted.isEmpty(); });

    // Rows keyed by dog, then level and event as folded, in the spelling first met.
    struct Group
    {
        QString level, event;
        Tally tally;
    };
    // For each dog: folded level, then folded event, then its group. The maps keep rows in
    // folded-key order.
    QList<QMap<QString, QMap<QString, Group>>> levels(read.dogs.size());
    QList<Tally> dogTotals(read.dogs.size());
    QList<QMap<QDate, Tally>> months(read.dogs.size());
    QList<QList<std::pair<QDate, int>>> speedRuns(read.dogs.size());

    for (int index = 0; index < read.runs.size(); ++index) {
        const Run& run = read.runs[index];
        // A run the filter cannot place is left out of every figure, and said so.
        if (byCourse && run.courseId == 0) {
            statistics.leftOut.append({index, AllFigures, QStringLiteral("Filename"), run.filename,
                                       QStringLiteral("matches no course, so the filter cannot tell")});
            continue;
        }
        if (byDate && !run.date.isRead() && run.courseId != 0) {
            const LeftOut* dateEntry = nullptr;
            // Looks for the run's own Date entry to show the text found there. Without one the
            // value is empty.
            for (int i = run.firstLeftOut; i < run.firstLeftOut + run.leftOutCount; ++i)
                if (read.leftOut[i].field == QLatin1String("Date"))
                    dateEntry = &read.leftOut[i];
            statistics.leftOut.append({index, AllFigures, QStringLiteral("Date"), dateEntry ? dateEntry->value : QString(),
                                       QStringLiteral("cannot be read, so the date filter cannot tell")});
            continue;
        }
        if (byDate && run.courseId == 0) {
            statistics.leftOut.append({index, AllFigures, QStringLiteral("Filename"), run.filename,
                                       QStringLiteral("matches no course, so the date filter cannot tell")});
            continue;
        }
        // Both bounds are inclusive: a run on the from or to day is kept.
        if (byDate && ((filter.from.isValid() && run.date.value < filter.from)
                       || (filter.to.isValid() && run.date.value > filter.to)))
            continue;
        const bool courseMatches = std::all_of(std::begin(courseFilters), std::end(courseFilters), [&](const auto& f) {
            // Each filter that is set must equal the folded field exactly; empty filters pass.
            return f.wanted.isEmpty() || keyOfText(run.*f.value) == f.wanted;
        });
        if (!courseMatches)
            continue;

        // A run the filter takes brings its reading entries along, still together, as leftOutOf
        // needs.
        for (int i = run.firstLeftOut; i < run.firstLeftOut + run.leftOutCount; ++i)
            statistics.leftOut.append(read.leftOut[i]);

        // Runs without a course are grouped under noCourseLevel, with an empty event.
        const QString level = run.courseId == 0 ? noCourseLevel() : run.level;
        Group& group = levels[run.dog][keyOfText(level)][keyOfText(run.event)];
        // The first run met sets the spelling shown. For example "Masters" then "MASTERS" are
        // shown as "Masters".
        if (group.tally.runs == 0) {
            group.level = level;
            group.event = run.event;
        }
        group.tally.add(run);
        dogTotals[run.dog].add(run);
        // Only dated runs reach the months and the speed series. A month is keyed by its first
        // day, so 14 March and 2 March share one tally.
        if (run.date.isRead()) {
            const QDate month(run.date.value.year(), run.date.value.month(), 1);
            months[run.dog][month].add(run);
            if (run.yardsPerSecond)
                speedRuns[run.dog].append({run.date.value, index});
        }
    }

    // Every dog gets a list, empty when it has no dated speed.
    statistics.speeds.resize(read.dogs.size());
    for (int dog = 0; dog < read.dogs.size(); ++dog) {
        // For each level, its event rows come first, then the level's total, and the dog's total
        // row comes after all levels. The level row takes its label from the first event group in
        // folded order; that map is never empty, since a group exists only once a run was added.
        for (const QMap<QString, Group>& events : levels[dog]) {
            Tally levelTally;
            for (const Group& group : events) {
                statistics.table.append({dog, TableRow::Kind::LevelAndEvent, group.level, group.event, group.tally});
                const Tally& t = group.tally;
                levelTally.runs += t.runs;
                levelTally.qualified += t.qualified;
                levelTally.notQualified += t.notQualified;
                levelTally.eliminated += t.eliminated;
                for (int place = 0; place < 4; ++place)
                    levelTally.placed[place] += t.placed[place];
                levelTally.points += t.points;
                levelTally.speedRuns += t.speedRuns;
                levelTally.speedSum += t.speedSum;
                // Sums cannot give a best speed, so the maximum is taken.
                levelTally.bestSpeed = std::max(levelTally.bestSpeed, t.bestSpeed);
                levelTally.marginRuns += t.marginRuns;
                levelTally.marginSum += t.marginSum;
            }
            statistics.table.append({dog, TableRow::Kind::Level, events.first().level, QString(), levelTally});
        }
        statistics.table.append({dog, TableRow::Kind::Dog, QString(), QString(), dogTotals[dog]});

        // QMap keeps the months in date order.
        for (auto month = months[dog].cbegin(); month != months[dog].cend(); ++month)
            statistics.months.append({dog, month.key(), month.value()});

        // Runs of one day keep the order they were typed in.
        std::stable_sort(speedRuns[dog].begin(), speedRuns[dog].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // The rolling mean keeps a running sum. It adds each speed and, from the sixth on, takes
        // away the one RollingRuns back, then divides by how many are in the window. For example
        // speeds 4, 5 and 6 give means 4, 4.5 and 5.
        double windowSum = 0;
        QList<SpeedPoint>& points = statistics.speeds[dog];
        for (int i = 0; i < speedRuns[dog].size(); ++i) {
            const double speed = *read.runs[speedRuns[dog][i].second].yardsPerSecond;
            windowSum += speed;
            if (i >= RollingRuns)
                windowSum -= *read.runs[speedRuns[dog][i - RollingRuns].second].yardsPerSecond;
            // run is the index into read.runs, so callers can find the run's date and details.
            points.append({speedRuns[dog][i].second, speed, windowSum / std::min(i + 1, RollingRuns)});
        }
    }
    // Only the run lists of read are used to build the table, months and speeds; the database is
    // never touched here.
    return statistics;
}

}
