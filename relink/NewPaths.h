#pragma once

#include "relink/MovedFileSearch.h"

#include <QSqlDatabase>
#include <QVector>

// A course's file found at a new place, to be written in place of the path it was found for.
struct NewPath
{
    qint64 courseId = 0;
    QString course;
    StoredFile what = StoredFile::Picture;
    QString storedPath; // as it was when the search read it
    QString path;
    QString volume; // for a clip: the name of the volume it is on now
};

namespace NewPaths {

// The failure of a course whose path was changed by someone else since the search read it.
constexpr long ChangedSinceSearch = 3197; // the number handlers know for a row changed underneath

// Writes every new path in one transaction: all of them, or, when any cannot be written, none.
// Throws AppError saying why.
void write(QSqlDatabase& db, const QVector<NewPath>& paths);

}
