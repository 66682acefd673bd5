/*
 * Saves the chosen paths in one SQLite transaction, together with a history entry. Each update
 * matches both CourseId and the path the search read, so one row changed since then fails the
 * whole write. write opens the transaction, records the history, runs writeAll, commits the
 * history and then the database. Any failure ends the history change, rolls back and rethrows.
 */
#include "relink/NewPaths.h"

#include "courses/SqliteConnection.h"
#include "dogs/SqlFailure.h"
#include "history/HistoryChange.h"

#include <QSqlQuery>

#include <sqlite3.h>

#include <optional>

namespace NewPaths {

namespace {

// Every failure message starts with this.
const QString doing = QStringLiteral("The new paths could not be saved, so every course was left as it was");

// A commit SQLite could not make (another program reading the file) leaves the transaction open;
// it is closed here, so that the connection takes no later change into it.
void rollBack(QSqlDatabase& db)
{
    db.rollback();
    sqlite3* connection = sqliteConnection(db);
    // While autocommit is off, the transaction is still open after Qt's rollback.
    if (connection && !sqlite3_get_autocommit(connection))
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

QString updateFor(StoredFile what)
{
    const QString column = MovedFileSearch::columnOf(what);
    // A clip moved to another volume is known by that volume's name from now on, as the video window stores it.
    const QString volume = what == StoredFile::Clip ? QStringLiteral(", VideoVolume = ?") : QString();
    // For a clip: "UPDATE Courses SET VideoPath = ?, VideoVolume = ? WHERE CourseId = ? AND
    // VideoPath IS ?". IS compares text as = does, and it also matches NULL to NULL.
    return QStringLiteral("UPDATE Courses SET %1 = ?%2 WHERE CourseId = ? AND %1 IS ?").arg(column, volume);
}

void writeAll(QSqlDatabase& db, const QVector<NewPath>& paths)
{
    // One statement for each kind of file, found by the enum's value (0 to 2), prepared once and
    // reused for every path.
    QSqlQuery updates[3] = {QSqlQuery(db), QSqlQuery(db), QSqlQuery(db)};
    for (StoredFile what : {StoredFile::Picture, StoredFile::SourceFile, StoredFile::Clip})
        prepareOrThrow(updates[int(what)], updateFor(what), doing);
    for (const NewPath& path : paths) {
        QSqlQuery& update = updates[int(path.what)];
        int place = 0;
        // Values are bound in the order of the placeholders: path, volume for a clip only,
        // courseId, storedPath.
        update.bindValue(place++, path.path);
        if (path.what == StoredFile::Clip)
            update.bindValue(place++, path.volume);
        update.bindValue(place++, path.courseId);
        update.bindValue(place++, path.storedPath);
        execOrThrow(update, doing);
        // This is read before finish(). Zero rows means the course is gone, or its path is no
        // longer the one the search read.
        const int changed = update.numRowsAffected();
        update.finish();
        if (changed != 1)
            throw AppError(ChangedSinceSearch,
                           QStringLiteral("The course \"%1\" was changed or deleted since the search, so no new path "
                                          "was saved and every course was left as it was. Search again.")
                               .arg(path.course));
    }
}

}

void write(QSqlDatabase& db, const QVector<NewPath>& paths)
{
    if (!db.transaction())
        throw sqlFailure(db.lastError(), doing);
    // Held in an optional so the history change can be ended before the rollback.
    std::optional<HistoryChange> change;
    try {
        change.emplace(db, QStringLiteral("Find Moved Files"),
                       paths.size() == 1 ? QStringLiteral("New path saved for %1").arg(paths.first().course)
                                         : QStringLiteral("New paths saved for %L1 files").arg(paths.size()));
        writeAll(db, paths);
        // The history is committed inside the same transaction, before the database commits.
        change->commit();
        if (!db.commit())
            throw sqlFailure(db.lastError(), doing);
    } catch (...) {
        change.reset();
        rollBack(db);
        throw;
    }
}

}
