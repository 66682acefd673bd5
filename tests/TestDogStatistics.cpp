/*
 * Tests the dog statistics by reading runs from a fixture library and comparing the summaries with
 * figures worked out by hand. init runs before each test: it makes a temporary program folder and
 * writes the library from the version-one tables plus the fixture. Opening the library through
 * CourseDatabase fills the dog register, and init then gives some dogs a height class. Each test
 * calls readRuns for chosen dogs, then summarise with a Filter, and checks the table rows, monthly
 * tallies, speed points or left-out list. The CSV writer of StatisticsTables is checked
 * separately, on a two-row table.
 */
#include "app/AppError.h"
#include "courses/CourseDatabase.h"
#include "dogs/DogRegister.h"
#include "dogs/DogStatistics.h"
#include "dogs/StatisticsTables.h"
#include "support/SqlTextLibrary.h"
#include "support/TempProgramFolder.h"

#include <QSqlQuery>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace DogStatistics;

namespace {

// A figure as the table shows it: a number, or none (-1) when no run gives one.
double shown(const std::optional<double>& value)
{
    // An absent figure becomes -1, so that optional means fit in the same QList<double> as the
    // counts they are compared with.
    return value ? *value : -1;
}

bool near(double a, double b)
{
    // A tolerance is needed because expected means such as (3.0 + 150 / 55.5) / 2 are not exact in
    // binary floating point.
    return std::abs(a - b) < 1e-6;
}

QString describe(const Tally& t)
{
    // Used only in failure messages, so that a wrong figure is shown next to every other count of
    // its tally.
    return QStringLiteral("runs %1 Q %2 NQ %3 E %4 placed %5/%6/%7/%8 points %9 speed %10 best %11 margin %12")
        .arg(t.runs)
        .arg(t.qualified)
        .arg(t.notQualified)
        .arg(t.eliminated)
        .arg(t.placed[0])
        .arg(t.placed[1])
        .arg(t.placed[2])
        .arg(t.placed[3])
        .arg(t.points)
        .arg(shown(t.meanSpeed()))
        .arg(t.bestSpeed)
        .arg(shown(t.meanMargin()));
}

}

// The fixture's figures worked out by hand (tests/fixtures/dog-statistics.sql).
class TestDogStatistics : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // cleanup resets this before m_folder, so the database is closed before its folder is removed.
    std::unique_ptr<CourseDatabase> m_library;
    QList<Dog> m_dogs;

    // qFatal ends the whole test run rather than failing one test, so every name asked for must be
    // in the register that init read.
    Dog dogNamed(const QString& name) const
    {
        for (const Dog& dog : m_dogs)
            if (dog.name == name)
                return dog;
        qFatal("no dog %s", qPrintable(name));
    }

    // Returns the first matching row in table order. Level "*" takes the dog's total row and
    // ignores event. Event "*" takes the level's row. Otherwise it takes the row for that level
    // and event. For example, (0, "Novice", "*") finds the Novice row of the first dog read.
    // Callers must check for nullptr.
    const TableRow* rowOf(const Statistics& statistics, int dog, const QString& level, const QString& event)
    {
        for (const TableRow& row : statistics.table) {
            if (row.dog != dog)
                continue;
            if (level == QLatin1String("*") && row.kind == TableRow::Kind::Dog)
                return &row;
            if (event == QLatin1String("*") && row.kind == TableRow::Kind::Level && row.level == level)
                return &row;
            if (row.kind == TableRow::Kind::LevelAndEvent && row.level == level && row.event == event)
                return &row;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // A fresh folder for each test, so every test starts from an untouched copy of the
        // fixture.
        m_folder = std::make_unique<TempProgramFolder>();
        writeLibraryFromSql(CourseDatabase::filePath(), versionOneTables() + fixtureText("dog-statistics.sql"));
        m_library = std::make_unique<CourseDatabase>();
        m_library->open(); // upgraded: the register holds every dog of the results
        // The dogs are read, changed as copies and written back with update. The loop takes each
        // Dog by value, so m_dogs is read again afterwards to hold what was stored.
        DogRegister dogs(m_library->database());
        m_dogs = dogs.dogs();
        for (Dog dog : m_dogs) {
            if (dog.name == QLatin1String("Rex"))
                dog.heightClass = HeightClass::Large;
            if (dog.name == QLatin1String("Bella")) {
                dog.heightClass = HeightClass::Midi;
                // Bella is midi until 2024-04-01 and mini from then on. classChangeOnTheRunsDay
                // depends on this.
                dog.changes = {{QDate(2024, 4, 1), HeightClass::Mini}};
            }
            // startsWith gives both dogs whose names share this beginning the Large class.
            if (dog.name.startsWith(QLatin1String("O'Brien")))
                dog.heightClass = HeightClass::Large;
            dogs.update(dog);
        }
        m_dogs = dogs.dogs();
    }
    void cleanup()
    {
        m_library.reset();
        m_folder.reset();
    }

    void registerHoldsEachDogOnce()
    {
        QStringList names;
        for (const Dog& dog : m_dogs)
            names << dog.name;
        // Each dog of the results appears once, in name order.
        QCOMPARE(names, (QStringList{"Bella", "Ghost", "O'Brien 100% _Dog", "O'Brien 100X _Dog", "Rex"}));
    }

    void table_data()
    {
        QTest::addColumn<QString>("filterLevel");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("judge");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("event");
        // runs, Q, NQ, E, 1st, 2nd, 3rd, 4th, points, speed runs, mean speed, best speed, margin runs, mean margin
        QTest::addColumn<QList<double>>("figures");
        // A default-constructed, null QDate, passed in the rows that set no start date.
        const QDate open;
        // Runs whose course is not found have a row of their own. This one has no speed, so the
        // speed runs count is 0 and the mean speed is shown as -1.
        QTest::newRow("no course") << "" << open << "" << noCourseLevel() << ""
                                   << QList<double>{1, 1, 0, 0, 1, 0, 0, 0, 7, 0, -1, 0, 0, -1};
        QTest::newRow("novice jumpers") << "" << open << "" << "Novice" << "Jumpers"
                                        << QList<double>{1, 1, 0, 0, 0, 1, 0, 0, 5, 1, 4.0, 4.0, 1, 10};
        // Two speed runs, 3.0 and 150 / 55.5 ≈ 2.703, give a mean of ≈ 2.85. The window test shows
        // the same figure.
        QTest::newRow("novice standard") << "" << open << "" << "Novice" << "Standard"
                                         << QList<double>{3, 1, 0, 1, 1, 0, 0, 1, 10, 2, (3.0 + 150 / 55.5) / 2, 3.0, 2, 7.25};
        // This row is the sum of the two rows above: 1 + 3 runs, 5 + 10 points. Margins are 10
        // from jumpers and 2 × 7.25 from standard, so 24.5 over 3 runs ≈ 8.17.
        QTest::newRow("novice, all events")
            << "" << open << "" << "Novice" << "*"
            << QList<double>{4, 2, 0, 1, 1, 1, 0, 1, 15, 3, (3.0 + 4.0 + 150 / 55.5) / 3, 4.0, 3, 24.5 / 3};
        // "Open" and " open " are one level, under the spelling met first.
        QTest::newRow("open standard") << "" << open << "" << "Open" << "Standard"
                                       << QList<double>{3, 1, 2, 0, 0, 0, 1, 0, 2, 1, 2.75, 2.75, 2, 0.25};
        // With level "*", rowOf ignores the event, so this is the dog's total. Points are 7 + 15 +
        // 2 = 24. Margins are 24.5 from novice plus 2 × 0.25 from open, so 25 over 5 runs = 5.0.
        QTest::newRow("all of Rex") << "" << open << "" << "*" << ""
                                    << QList<double>{8, 4, 2, 1, 2, 1, 1, 1, 24, 4, (3.0 + 4.0 + 2.75 + 150 / 55.5) / 4,
                                                     4.0, 5, 5.0};
        // Spaces and capitals in the level filter give the same figures as the Novice level row.
        QTest::newRow("level filter, any case")
            << " NOVICE" << open << "" << "*" << ""
            << QList<double>{4, 2, 0, 1, 1, 1, 0, 1, 15, 3, (3.0 + 4.0 + 150 / 55.5) / 3, 4.0, 3, 24.5 / 3};
        // From 2024-04-01 only the open standard runs remain, so the figures match that row.
        QTest::newRow("from April") << "" << QDate(2024, 4, 1) << "" << "*" << ""
                                    << QList<double>{3, 1, 2, 0, 0, 0, 1, 0, 2, 1, 2.75, 2.75, 2, 0.25};
        // The judge is given in lower case. The margins 10, -5 and 4.5 average 9.5 / 3 ≈ 3.17.
        QTest::newRow("judge Smith") << "" << open << "smith" << "*" << ""
                                     << QList<double>{5, 1, 2, 1, 1, 0, 0, 1, 10, 3, (3.0 + 2.75 + 150 / 55.5) / 3, 3.0,
                                                      3, (10 - 5 + 4.5) / 3.0};
    }
    void table()
    {
        QFETCH(QString, filterLevel);
        QFETCH(QDate, from);
        QFETCH(QString, judge);
        QFETCH(QString, level);
        QFETCH(QString, event);
        QFETCH(QList<double>, figures);

        // All 8 runs are read, unreadable ones included, so the filters and the left-out list have
        // them to work on.
        const RunsOfDogs read = readRuns(m_library->database(), {dogNamed(QStringLiteral("Rex"))});
        QCOMPARE(read.runs.size(), 8);
        Filter filter;
        filter.level = filterLevel;
        filter.from = from;
        filter.judge = judge;
        const Statistics statistics = summarise(read, filter);
        // Dog index 0, the only dog read.
        const TableRow* row = rowOf(statistics, 0, level, event);
        QVERIFY2(row, "no such row");
        const Tally& t = row->tally;
        // Same order as the columns described above figures.
        const QList<double> found{double(t.runs),      double(t.qualified),  double(t.notQualified),
                                  double(t.eliminated), double(t.placed[0]), double(t.placed[1]),
                                  double(t.placed[2]),  double(t.placed[3]), t.points,
                                  double(t.speedRuns),  shown(t.meanSpeed()), t.bestSpeed,
                                  double(t.marginRuns), shown(t.meanMargin())};
        for (int i = 0; i < figures.size(); ++i)
            QVERIFY2(near(found[i], figures[i]),
                     qPrintable(QStringLiteral("figure %1: %2 (%3)").arg(i).arg(found[i]).arg(describe(t))));
        // The rate is qualified runs over runs with a result, or none when no run has one. For
        // example, all of Rex is 4 of 7 ≈ 0.571, shown as 57.1 in the window.
        const double rate = t.withResult() ? double(t.qualified) / t.withResult() : -1;
        QVERIFY(near(shown(t.qualifyingRate()), rate));
    }

    // Each run that could not be read is listed once for every figure it is missing from.
    void leftOutRuns()
    {
        // One run can be listed under several figures. x.jpg is listed for its qualify, points and
        // date fields.
        const RunsOfDogs read = readRuns(m_library->database(), {dogNamed(QStringLiteral("Rex"))});
        const Statistics all = summarise(read, Filter{});
        QCOMPARE(all.leftOutOf(Qualifying), 1);
        QCOMPARE(all.leftOutOf(Placements), 0);
        QCOMPARE(all.leftOutOf(Points), 1);
        QCOMPARE(all.leftOutOf(Speed), 4);
        QCOMPARE(all.leftOutOf(Margin), 3);
        QCOMPARE(all.leftOutOf(ByDate), 2);

        QStringList said;
        // entry.run indexes read.runs. Each entry carries the field, its raw text and the reason.
        for (const LeftOut& entry : all.leftOut)
            said << QStringLiteral("%1 %2 \"%3\" %4").arg(read.runs[entry.run].filename, entry.field, entry.value, entry.why);
        QCOMPARE(said, (QStringList{
                           "o2.jpg Yards_large \"\" is empty",
                           "missing.jpg Filename \"missing.jpg\" matches no course",
                           "n1.jpg Time \"0\" cannot be read, or is zero",
                           "x.jpg Qualify \"maybe\" cannot be read",
                           "x.jpg Points \"abc\" cannot be read",
                           "x.jpg Date \"sometime\" cannot be read",
                           "o1.jpg Time \"\" is empty",
                       }));
        // Every speed is either counted or listed.
        const TableRow* total = rowOf(all, 0, QStringLiteral("*"), QString());
        // Every run is counted or listed for speed (4 + 4) and for margin (5 + 3).
        QCOMPARE(total->tally.speedRuns + all.leftOutOf(Speed), 8);
        QCOMPARE(total->tally.marginRuns + all.leftOutOf(Margin), 8);

        // A filter that cannot place a run leaves it out of every figure, and says so.
        Filter fromApril;
        fromApril.from = QDate(2024, 4, 1);
        // With a start date, a run whose date cannot be known is left out of every figure. This
        // holds for a course not found and for an unreadable date.
        const Statistics april = summarise(read, fromApril);
        QStringList cannotTell;
        for (const LeftOut& entry : april.leftOut)
            if (entry.figures == AllFigures)
                cannotTell << read.runs[entry.run].filename + QLatin1Char(' ') + entry.field;
        QCOMPARE(cannotTell, (QStringList{"missing.jpg Filename", "x.jpg Date"}));
    }

    void months()
    {
        // Only six runs fall in a month; the other two are the ByDate entries counted in
        // leftOutRuns. March qualifies 2 of 3 and April 1 of 3.
        const Statistics statistics = summarise(readRuns(m_library->database(), {dogNamed(QStringLiteral("Rex"))}), {});
        QCOMPARE(statistics.months.size(), 2);
        QCOMPARE(statistics.months[0].month, QDate(2024, 3, 1));
        QCOMPARE(statistics.months[0].tally.runs, 3);
        QVERIFY(near(*statistics.months[0].tally.qualifyingRate(), 2.0 / 3));
        QCOMPARE(statistics.months[1].month, QDate(2024, 4, 1));
        QCOMPARE(statistics.months[1].tally.runs, 3);
        QVERIFY(near(*statistics.months[1].tally.qualifyingRate(), 1.0 / 3));
    }

    void speedsOverTime()
    {
        const RunsOfDogs read = readRuns(m_library->database(), {dogNamed(QStringLiteral("Rex"))});
        const Statistics statistics = summarise(read, {});
        const QList<SpeedPoint>& points = statistics.speeds[0];
        QCOMPARE(points.size(), 3); // the run of the unreadable date has a speed, but no place in time
        const double speeds[] = {3.0, 4.0, 2.75};
        // Each value is the mean of the speeds so far: 3, (3 + 4) / 2 = 3.5, (3 + 4 + 2.75) / 3 =
        // 3.25.
        const double means[] = {3.0, 3.5, 3.25};
        const QDate days[] = {QDate(2024, 3, 5), QDate(2024, 3, 19), QDate(2024, 4, 2)};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(near(points[i].yardsPerSecond, speeds[i]));
            QVERIFY(near(points[i].rollingMean, means[i]));
            // The points are in date order. Each one leads back to its run through read.runs.
            QCOMPARE(read.runs[points[i].run].date.value, days[i]);
        }
    }

    // Runs after the change of class are judged by the new class's figures.
    void classChangeOnTheRunsDay()
    {
        // The first run is judged as midi: 140 / 52 ≈ 2.69. The second falls on or after the
        // change and is judged as mini: 150 / 64 ≈ 2.34. The margins 13 and 1 average 7.
        const Statistics statistics = summarise(readRuns(m_library->database(), {dogNamed(QStringLiteral("Bella"))}), {});
        const QList<SpeedPoint>& points = statistics.speeds[0];
        QCOMPARE(points.size(), 2);
        QVERIFY(near(points[0].yardsPerSecond, 140 / 52.0)); // midi on 2024-03-05
        QVERIFY(near(points[1].yardsPerSecond, 150 / 64.0)); // mini from 2024-04-01
        const TableRow* total = rowOf(statistics, 0, QStringLiteral("*"), QString());
        QVERIFY(near(*total->tally.meanMargin(), (13 + 1) / 2.0));
    }

    void dogWithoutClassIsListed()
    {
        // A dog without a class loses only the figures that need one, Speed and Margin. Its
        // qualifying runs are still counted.
        const Statistics statistics = summarise(readRuns(m_library->database(), {dogNamed(QStringLiteral("Ghost"))}), {});
        QCOMPARE(statistics.leftOut.size(), 1);
        QCOMPARE(statistics.leftOut[0].field, QStringLiteral("Height class"));
        QCOMPARE(statistics.leftOut[0].figures, quint8(Speed | Margin));
        QCOMPARE(statistics.table.last().tally.qualified, 1);
    }

    // Quotes, percent signs and underscores in a name are the name, not patterns.
    void nameWithQuotesAndWildcards()
    {
        // Another dog's name differs only where this one has "%". A single run read shows the name
        // is matched as written and not as a pattern.
        const RunsOfDogs read = readRuns(m_library->database(), {dogNamed(QStringLiteral("O'Brien 100% _Dog"))});
        QCOMPARE(read.runs.size(), 1);
        QCOMPARE(summarise(read, {}).table.last().tally.qualified, 1);
    }

    void severalDogsSideBySide()
    {
        const Statistics statistics = summarise(
            readRuns(m_library->database(), {dogNamed(QStringLiteral("Rex")), dogNamed(QStringLiteral("Bella"))}), {});
        // The dog index follows the order of the list given to readRuns.
        QCOMPARE(rowOf(statistics, 0, QStringLiteral("*"), QString())->tally.runs, 8);
        QCOMPARE(rowOf(statistics, 1, QStringLiteral("*"), QString())->tally.runs, 2);
        // One list of speed points per dog.
        QCOMPARE(statistics.speeds.size(), 2);
    }

    // No run readable: every figure empty, every run listed, nothing changed in the library.
    void noResultReadable()
    {
        QSqlQuery query(m_library->database());
        // 2000 identical rows go in one transaction through one prepared statement. Every field
        // holds "?", which no figure can read.
        QVERIFY(query.exec(QStringLiteral("BEGIN")));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO DogData (Dog_name, Filename, Placement, Points, Time, Qualify) "
                                             "VALUES ('Mud', 'nowhere.jpg', '?', '?', '?', '?')")));
        for (int i = 0; i < 2000; ++i)
            QVERIFY(query.exec());
        QVERIFY(query.exec(QStringLiteral("COMMIT")));
        DogRegister dogs(m_library->database());
        // Only Mud is new to the register, so one dog is added.
        QCOMPARE(dogs.addDogsOfResults(), 1);
        Dog mud;
        for (const Dog& dog : dogs.dogs())
            if (dog.name == QLatin1String("Mud"))
                mud = dog;
        const Statistics statistics = summarise(readRuns(m_library->database(), {mud}), {});
        const Tally& total = statistics.table.last().tally;
        QCOMPARE(total.runs, 2000);
        QCOMPARE(total.withResult(), 0);
        QVERIFY(!total.qualifyingRate());
        QVERIFY(!total.meanSpeed());
        // With nothing readable, each of the 2000 runs is listed under every figure.
        for (Figure figure : everyFigure())
            QCOMPARE(statistics.leftOutOf(figure), 2000);
    }

    void stoppedReading()
    {
        QSqlQuery query(m_library->database());
        // A recursive CTE adds 3000 more runs for Rex, so the reading goes on long enough to be
        // asked more than once.
        QVERIFY(query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                          "INSERT INTO DogData (Dog_name, Time) SELECT 'Rex', '30' FROM n")));
        int asked = 0;
        try {
            // The callback returns false on its second call. readRuns must then throw AppError
            // with Stopped, and asked equal to 2 shows it asks no further.
            readRuns(m_library->database(), {dogNamed(QStringLiteral("Rex"))}, [&] { return ++asked < 2; });
            QFAIL("the reading was not stopped");
        } catch (const AppError& error) {
            QCOMPARE(error.number(), Stopped);
        }
        QCOMPARE(asked, 2);
    }
    // Levels, events and dog names are the handler's own text: in the saved table, one that a
    // spreadsheet would run as a formula is shown as text, and a plain number stays a number.
    void savedTableShowsFormulasAsText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        // A value starting with "=" gets a leading apostrophe. Because it holds quotes, the cell
        // is also quoted with its inner quotes doubled.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("at sign") << "@SUM(A1:A9)" << QByteArray("'@SUM(A1:A9)");
        QTest::newRow("plus") << "+cmd|' /C calc'!A0" << QByteArray("'+cmd|' /C calc'!A0");
        QTest::newRow("tab") << "\t=1" << QByteArray("'\t=1");
        // A leading "-" followed by a plain number is left as a number, without the apostrophe.
        QTest::newRow("negative number") << "-3.25" << QByteArray("-3.25");
        // A comma makes the cell quoted.
        QTest::newRow("comma") << "Jumpers, open" << QByteArray("\"Jumpers, open\"");
        QTest::newRow("plain") << "Novice" << QByteArray("Novice");
    }
    void savedTableShowsFormulasAsText()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        // csv takes rows of cells and ends each line with CRLF.
        const QByteArray text = StatisticsTables::csv({{"Dog", "Level"}, {"Rex", value}});
        QCOMPARE(text, "Dog,Level\r\nRex," + written + "\r\n");
    }
};

// No widgets are used, so no GUI application is created.
QTEST_GUILESS_MAIN(TestDogStatistics)
#include "TestDogStatistics.moc"
