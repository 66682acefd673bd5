#pragma once

#include <QString>

// Every SQL text the windows open. A spliced value has its single quotes doubled, so that a
// value holding a quote gives a valid statement that finds what it says; LIKE wildcards in it
// keep their meaning. A NUL character, which no statement can hold, is dropped.
namespace CourseSql {

// The start-up course query, kept in DefaultCourseSQL.
QString defaultCourseQuery();

// The results on one course, for the performance windows.
QString resultsForCourse(const QString& filename);

// Every result, ordered by dog ("Track").
QString allResultsByDog();

// The course a result belongs to.
QString courseOfResult(const QString& filename);

// Courses matching two fields. The connector is " AND " or " OR ", spaces included; the column
// names are the window's own list items and are spliced as they stand.
QString fieldSearch(const QString& firstColumn, const QString& firstKeyword, const QString& connector,
                    const QString& secondColumn, const QString& secondKeyword);

// Courses whose notes hold a phrase.
QString notesSearch(const QString& phrase);

// Results of dogs whose name holds a text.
QString dogSearch(const QString& name);

// A value as it stands between single quotes in a statement.
QString quoted(const QString& value);

}
