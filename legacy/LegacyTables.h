#pragma once

#include "app/SharedState.h"

#include <QString>

// The tables of the earlier program's library that hold the courses and the results: as the
// settings' lines 10 and 11 name them, "Courses" and "DogData" where a line is empty.
inline QString legacyCoursesTable()
{
    const QString name = shared.CourseDB.trimmed();
    return name.isEmpty() ? QStringLiteral("Courses") : name;
}

inline QString legacyResultsTable()
{
    const QString name = shared.PerfmDB.trimmed();
    return name.isEmpty() ? QStringLiteral("DogData") : name;
}
