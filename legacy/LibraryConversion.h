#pragma once

#include "legacy/LegacyFormat.h"

#include <QString>

#include <functional>

// Converts a library of the earlier Windows program (a Jet 3, Jet 4 or ACE file) into a Kestrova
// library in its place. The two tables are read at once, each through a Jet reader child process of
// its own, into a new library under a temporary name beside it; that is checked (as many rows in
// each table as the file holds, PRAGMA integrity_check) and brought to the current schema version,
// with an empty register of dogs that the Dogs window fills from the results when it opens. The
// original file is kept beside under a name that says what it is, and only then does the new
// library take its name, in one step. The original is never written. Stopped, failed or killed at
// any point, the library is the original file as it was.
namespace LibraryConversion {

enum class Stage { Reading, Checking, PuttingInPlace };

// Called between steps with the rows read so far and the rows of the table being read (0 and 0
// once reading is over). Returning false stops the conversion, until the library is put in place.
using Progress = std::function<bool(Stage stage, qint64 done, qint64 total)>;

// The failure number of a conversion stopped through its progress.
constexpr long Stopped = 18;

struct Result
{
    QString keptOriginal; // where the original file is now kept
    qint64 courses = 0;
    qint64 results = 0;
};

// Beside the library, where its original is kept: a kept copy there already that is the same file
// (a second name of it, or the same bytes), otherwise a name no file has yet:
// "Courses1_original_jet4.mdb", then "..._2.mdb"...
QString keptOriginalPath(const QString& library, LegacyFormat::Kind kind);

// Reads the tables named coursesTable and resultsTable (the settings' lines 10 and 11). Throws
// AppError saying why the library was not converted; every file is then as it was.
Result convert(const QString& library, const QString& coursesTable, const QString& resultsTable,
               const Progress& progress = {});

}
