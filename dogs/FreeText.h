#pragma once

#include <QDate>
#include <QString>

// Results and course figures are typed by hand as free text. This is the one place that reads
// them; what it cannot read for certain it says so, and never guesses.
//
// Spellings accepted (blanks around a value are ignored; letters in any case):
//   time, standard course time   "35.21", "35,21", "35", "1:02.50", "1:02,50", "1:02"
//                                (seconds, or minutes:seconds; above zero)
//   qualifying result            qualified: "Q", "Yes", "1"; not qualified: "NQ", "No", "0";
//                                eliminated: "E"
//   placement                    "1", "2", ...; "1st", "2nd", "3rd", "4th", ... (the suffix must fit)
//   course date                  month/day/year "3/14/2024"; year-month-day "2024-03-14";
//                                day.month.year "14.03.2024"; a two-digit year 00-69 is 2000-2069,
//                                70-99 is 1970-1999
//   yards, points                a number at or above zero: "165", "165.5", "165,5"
namespace FreeText {

enum class State { Read, Empty, Unreadable };

template <typename Value>
struct Reading
{
    State state = State::Empty;
    Value value{};

    bool isRead() const { return state == State::Read; }
};

enum class Outcome { Qualified, NotQualified, Eliminated };

Reading<double> seconds(const QString& text);
Reading<Outcome> outcome(const QString& text);
Reading<int> placement(const QString& text);
Reading<QDate> courseDate(const QString& text);
Reading<double> number(const QString& text);

}
