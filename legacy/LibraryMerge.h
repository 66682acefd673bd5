#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Brings the courses and results of another library into Kestrova's library: a file of the
// earlier Windows program (read through the Jet reader's child process) or another Kestrova
// library. A row equal in every column to one the library held before the import is skipped and
// counted (a course's own number aside: each library numbers its courses itself, and a course that
// comes takes the next number here); rows the file holds twice both come. A table that gives other
// than as many rows as it counts is refused with the whole file. All of it is written in one transaction: a merge that is stopped, fails or is
// killed leaves the library as it was.
namespace LibraryMerge {

// Rows read so far and the rows of both tables. Returning false stops the merge.
using Progress = std::function<bool(qint64 done, qint64 total)>;

constexpr long Stopped = 18;

struct TableReport
{
    qint64 came = 0;
    qint64 skipped = 0;
    qint64 unreadable = 0;
    QStringList why; // for each row that could not be read
};

struct Report
{
    TableReport courses;
    TableReport results;
    // For the handler: how many rows came, were skipped and could not be read, and why.
    QString text() const;
};

// Brings source into the library of the program folder, brought to the current schema version
// first. Throws AppError saying why nothing was merged.
Report merge(const QString& source, const QString& coursesTable, const QString& resultsTable,
             const Progress& progress = {});

}
