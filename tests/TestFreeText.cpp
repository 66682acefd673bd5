/*
 * Drives the free-text readers for times, qualifying outcomes, placings, course dates and plain
 * numbers through data-driven tables, with one pair of slots per reader. Each *_data slot builds
 * rows of text, the State the reader must report and the value expected when it reads. The
 * matching slot fetches each row, calls the reader and compares the results. Rows that are Empty
 * or Unreadable carry a placeholder value that is never compared, because each checking slot
 * compares the value only when the expected state is Read.
 */
#include "dogs/FreeText.h"

#include <QtTest>

using FreeText::Outcome;
using FreeText::State;

// Registering State and Outcome with the meta-type system lets them serve as table columns for
// addColumn and QFETCH; without this, those columns would not compile.
Q_DECLARE_METATYPE(FreeText::State)
Q_DECLARE_METATYPE(FreeText::Outcome)

// Every spelling the reader accepts, and every kind of text it must refuse rather than guess.
class TestFreeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Time rows: a point or a comma marks decimals, and m:ss adds minutes, so '1:02.50' reads as 1
    // × 60 + 2.50 = 62.5 seconds. The seconds after a colon must be two digits below 60, which is
    // why '1:2' and '1:60' are refused. Zero, a sign, a unit, a third field, a thousands separator
    // or 'E' is also refused rather than guessed.
    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<State>("state");
        QTest::addColumn<double>("seconds");
        QTest::newRow("point") << "35.21" << State::Read << 35.21;
        QTest::newRow("comma") << "35,21" << State::Read << 35.21;
        QTest::newRow("whole seconds") << "35" << State::Read << 35.0;
        QTest::newRow("minutes") << "1:02.50" << State::Read << 62.5;
        QTest::newRow("minutes, comma") << "1:02,50" << State::Read << 62.5;
        QTest::newRow("minutes, whole") << "2:00" << State::Read << 120.0;
        QTest::newRow("blanks around") << "  41.9 " << State::Read << 41.9;
        QTest::newRow("empty") << "" << State::Empty << 0.0;
        QTest::newRow("only blanks") << "   " << State::Empty << 0.0;
        QTest::newRow("zero") << "0" << State::Unreadable << 0.0;
        QTest::newRow("zero with decimals") << "0.00" << State::Unreadable << 0.0;
        QTest::newRow("negative") << "-35.2" << State::Unreadable << 0.0;
        QTest::newRow("word") << "fast" << State::Unreadable << 0.0;
        QTest::newRow("unit after") << "35.21s" << State::Unreadable << 0.0;
        QTest::newRow("two separators") << "35.2.1" << State::Unreadable << 0.0;
        QTest::newRow("thousands and decimals") << "1,035.2" << State::Unreadable << 0.0;
        QTest::newRow("sixty seconds past a minute") << "1:60" << State::Unreadable << 0.0;
        QTest::newRow("one digit of seconds") << "1:2" << State::Unreadable << 0.0;
        QTest::newRow("hours") << "1:02:03" << State::Unreadable << 0.0;
        // Found by the fuzz target fuzz_free_text: minutes beyond a 32-bit count of seconds.
        QTest::newRow("minutes past 32 bits of seconds") << "618888810:02.0" << State::Read << 37133328602.0;
        // Beside the row above, where 618888810 × 60 + 2 = 37133328602 seconds is still read, a
        // minute count of twenty digits is refused rather than rounded.
        QTest::newRow("minutes past any count") << "99999999999999999999:05" << State::Unreadable << 0.0;
        QTest::newRow("eliminated as a time") << "E" << State::Unreadable << 0.0;
        // Only ASCII digits count, so digits of another script leave the text Unreadable.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("٣٥") << State::Unreadable << 0.0;
    }
    // The state is checked first, and the seconds are compared only for Read rows, so the 0.0
    // placeholders in refused rows never matter. QCOMPARE on doubles compares fuzzily, so 35.21
    // need not match bit for bit.
    void times()
    {
        QFETCH(QString, text);
        QFETCH(State, state);
        QFETCH(double, seconds);
        const auto reading = FreeText::seconds(text);
        QCOMPARE(reading.state, state);
        if (state == State::Read)
            QCOMPARE(reading.value, seconds);
    }

    // Outcome rows come from a table of accepted spellings, each used as its own row name so that
    // a failure names the exact text. Case is ignored, and surrounding blanks are dropped, as ' Q
    // ' shows. The refused list covers near misses such as a bare 'N' or 'Y', '00', '-1', an inner
    // blank and trailing punctuation.
    void outcomes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<State>("state");
        QTest::addColumn<Outcome>("outcome");
        const struct
        {
            const char* text;
            Outcome outcome;
        } spellings[] = {
            {"Q", Outcome::Qualified},       {"q", Outcome::Qualified},        {"Yes", Outcome::Qualified},
            {"YES", Outcome::Qualified},     {"yes", Outcome::Qualified},      {"1", Outcome::Qualified},
            {"NQ", Outcome::NotQualified},   {"nq", Outcome::NotQualified},    {"Nq", Outcome::NotQualified},
            {"No", Outcome::NotQualified},   {"NO", Outcome::NotQualified},    {"0", Outcome::NotQualified},
            {"E", Outcome::Eliminated},      {"e", Outcome::Eliminated},       {" Q ", Outcome::Qualified},
        };
        for (const auto& spelling : spellings)
            QTest::newRow(spelling.text) << QString::fromUtf8(spelling.text) << State::Read << spelling.outcome;
        // The empty row must report Empty rather than a default outcome; its Qualified value only
        // fills the column.
        QTest::newRow("empty") << "" << State::Empty << Outcome::Qualified;
        for (const char* refused : {"Qualified", "N", "Y", "2", "EL", "Q!", "Q Q", "yes.", "-1", "00"})
            QTest::newRow(refused) << QString::fromUtf8(refused) << State::Unreadable << Outcome::Qualified;
    }
    // As with times, the outcome is compared only when the row expects Read.
    void outcomes()
    {
        QFETCH(QString, text);
        QFETCH(State, state);
        QFETCH(Outcome, outcome);
        const auto reading = FreeText::outcome(text);
        QCOMPARE(reading.state, state);
        if (state == State::Read)
            QCOMPARE(reading.value, outcome);
    }

    // Placings accept a positive whole number, with or without an ordinal suffix in any case, but
    // the suffix must fit the number: 1 takes 'st', 2 'nd' and 3 'rd', yet 11 takes 'th', so
    // '11st' and '1nd' are refused. A blank before the suffix, a fraction, a sign, zero or a
    // spelled-out word is refused as well.
    void placements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("place");
        QTest::newRow("1") << "1" << State::Read << 1;
        QTest::newRow("4") << "4" << State::Read << 4;
        QTest::newRow("12") << "12" << State::Read << 12;
        QTest::newRow("1st") << "1st" << State::Read << 1;
        QTest::newRow("2nd") << "2nd" << State::Read << 2;
        QTest::newRow("3rd") << "3rd" << State::Read << 3;
        QTest::newRow("4th") << "4th" << State::Read << 4;
        QTest::newRow("11th") << "11th" << State::Read << 11;
        QTest::newRow("21st") << "21st" << State::Read << 21;
        QTest::newRow("capitals") << "1ST" << State::Read << 1;
        QTest::newRow("blanks around") << " 2nd " << State::Read << 2;
        QTest::newRow("empty") << "" << State::Empty << 0;
        QTest::newRow("zero") << "0" << State::Unreadable << 0;
        QTest::newRow("suffix that does not fit") << "1nd" << State::Unreadable << 0;
        QTest::newRow("11st") << "11st" << State::Unreadable << 0;
        QTest::newRow("word") << "first" << State::Unreadable << 0;
        QTest::newRow("decimal") << "1.5" << State::Unreadable << 0;
        QTest::newRow("negative") << "-1" << State::Unreadable << 0;
        QTest::newRow("a blank inside") << "1 st" << State::Unreadable << 0;
    }
    void placements()
    {
        QFETCH(QString, text);
        QFETCH(State, state);
        QFETCH(int, place);
        const auto reading = FreeText::placement(text);
        QCOMPARE(reading.state, state);
        if (state == State::Read)
            QCOMPARE(reading.value, place);
    }

    // Dates take three layouts, told apart by the separator: slashes mean month/day/year, dashes
    // mean a four-digit year first, then month and day, and points mean day.month.year. Two-digit
    // years split between 69 and 70, so '12/31/69' is 2069, '1/1/70' is 1970 and '1/1/00' is 2000.
    // Dates that do not exist, such as 29 February 2023 or month 13, are refused, as are mixed
    // separators, three-digit years and month names.
    void courseDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<State>("state");
        QTest::addColumn<QDate>("date");
        QTest::newRow("month/day/year") << "3/14/2024" << State::Read << QDate(2024, 3, 14);
        QTest::newRow("month/day/year, leading zeros") << "03/04/2024" << State::Read << QDate(2024, 3, 4);
        QTest::newRow("month/day/two-digit year") << "3/14/24" << State::Read << QDate(2024, 3, 14);
        QTest::newRow("two-digit year 69") << "12/31/69" << State::Read << QDate(2069, 12, 31);
        QTest::newRow("two-digit year 70") << "1/1/70" << State::Read << QDate(1970, 1, 1);
        QTest::newRow("two-digit year 99") << "1/1/99" << State::Read << QDate(1999, 1, 1);
        QTest::newRow("two-digit year 00") << "1/1/00" << State::Read << QDate(2000, 1, 1);
        QTest::newRow("year-month-day") << "2024-03-04" << State::Read << QDate(2024, 3, 4);
        QTest::newRow("year-month-day, short") << "2024-3-4" << State::Read << QDate(2024, 3, 4);
        QTest::newRow("day.month.year") << "04.03.2024" << State::Read << QDate(2024, 3, 4);
        QTest::newRow("day.month.two-digit year") << "4.3.24" << State::Read << QDate(2024, 3, 4);
        QTest::newRow("leap day") << "2/29/2024" << State::Read << QDate(2024, 2, 29);
        QTest::newRow("blanks around") << " 2024-03-04 " << State::Read << QDate(2024, 3, 4);
        QTest::newRow("empty") << "" << State::Empty << QDate();
        QTest::newRow("no leap day") << "2/29/2023" << State::Unreadable << QDate();
        QTest::newRow("day first with slashes") << "14/3/2024" << State::Unreadable << QDate();
        QTest::newRow("month thirteen") << "2024-13-01" << State::Unreadable << QDate();
        QTest::newRow("day zero") << "0.3.2024" << State::Unreadable << QDate();
        QTest::newRow("three-digit year") << "3/14/024" << State::Unreadable << QDate();
        QTest::newRow("month name") << "March 14, 2024" << State::Unreadable << QDate();
        QTest::newRow("separators mixed") << "3/14.2024" << State::Unreadable << QDate();
        QTest::newRow("year only") << "2024" << State::Unreadable << QDate();
        QTest::newRow("two-digit year first") << "24-03-04" << State::Unreadable << QDate();
    }
    void courseDates()
    {
        QFETCH(QString, text);
        QFETCH(State, state);
        QFETCH(QDate, date);
        const auto reading = FreeText::courseDate(text);
        QCOMPARE(reading.state, state);
        if (state == State::Read)
            QCOMPARE(reading.value, date);
    }

    // Unlike times and placings, plain numbers allow zero. They take a point or a comma for
    // decimals but need digits on both sides of it, so '165.' and ',5' are refused. Exponents,
    // ranges, units, signs and inner blanks are refused too.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<State>("state");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "165" << State::Read << 165.0;
        QTest::newRow("point") << "165.5" << State::Read << 165.5;
        QTest::newRow("comma") << "165,5" << State::Read << 165.5;
        QTest::newRow("zero") << "0" << State::Read << 0.0;
        QTest::newRow("blanks around") << " 12 " << State::Read << 12.0;
        QTest::newRow("empty") << "" << State::Empty << 0.0;
        QTest::newRow("unit") << "165 yds" << State::Unreadable << 0.0;
        QTest::newRow("negative") << "-5" << State::Unreadable << 0.0;
        QTest::newRow("exponent") << "1e3" << State::Unreadable << 0.0;
        QTest::newRow("range") << "160-170" << State::Unreadable << 0.0;
        QTest::newRow("word") << "n/a" << State::Unreadable << 0.0;
        QTest::newRow("separator last") << "165." << State::Unreadable << 0.0;
        QTest::newRow("separator first") << ",5" << State::Unreadable << 0.0;
        QTest::newRow("two separators side by side") << "165.,5" << State::Unreadable << 0.0;
        QTest::newRow("a blank inside") << "165 .5" << State::Unreadable << 0.0;
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("١٦٥") << State::Unreadable << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(State, state);
        QFETCH(double, value);
        const auto reading = FreeText::number(text);
        QCOMPARE(reading.state, state);
        if (state == State::Read)
            QCOMPARE(reading.value, value);
    }

    // Standard course times are read as times.
    void standardCourseTimeInMinutes()
    {
        // '1:05' reads as 1 × 60 + 5 = 65 seconds, through the same m:ss path the times table
        // uses.
        QCOMPARE(FreeText::seconds(QStringLiteral("1:05")).value, 65.0);
    }
};

// A core application is enough here, since the readers are called directly, with no windows.
QTEST_GUILESS_MAIN(TestFreeText)
#include "TestFreeText.moc"
