#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The values a library already holds for the fields whose words a map repeats (judges, levels,
// events, clubs ...): what is read off a map is matched against them, so that a name is proposed
// as the library spells it. Its dates tell the spelling dates are proposed in.
struct LibraryVocabulary
{
    // The text columns matched against, each with its distinct values, most used first.
    static const QStringList& columns();

    QHash<QString, QStringList> values; // column -> values
    QStringList dates;                  // the library's dates, as typed

    // Reads them from the library's Courses table; an empty vocabulary when that fails.
    static LibraryVocabulary fromDatabase(const QSqlDatabase& database);
};
