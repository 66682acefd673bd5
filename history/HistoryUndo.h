#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Undoing and redoing entries of the history. Each is one transaction: every row of the entry is
// put back, or none is. A row that is no longer as the entry left it (another program, or an
// older Kestrova keeping no history, changed it since) is never overwritten: the whole undo is
// refused with a message naming the row and the field.
namespace HistoryUndo {

// The failure of an undo refused because a row changed since.
constexpr long ChangedSince = -2147217864;
// The failure of an undo refused because the history cannot be used (later version, damaged).
constexpr long HistoryUnusable = 3343;

struct Outcome
{
    qint64 entry = 0;
    QString description;
    // A course the entry changed, to be shown (0 when it changed no course).
    qint64 courseId = 0;
    // The rowid of a result the entry changed, to be shown (0 when it changed no result).
    qint64 resultKey = 0;
    // Pictures the entry should have brought back but which were removed meanwhile.
    QStringList picturesGone;
};

// Throws AppError saying why when the entry cannot be undone (or redone), nothing changed then.
Outcome undo(const QSqlDatabase& db, qint64 entry);
Outcome redo(const QSqlDatabase& db, qint64 entry);
// Undoes the latest change made from a window, or redoes the change of that window undone last:
// what Ctrl+Z and Ctrl+Shift+Z do there. An outcome of entry 0 when there is none. Throws
// AppError saying why when the history cannot be used or the change cannot be undone.
Outcome stepOfWindow(const QSqlDatabase& db, const QString& window, bool redo);
// Undoes the entry and every newer one not undone yet, newest first, all or none.
Outcome undoBackTo(const QSqlDatabase& db, qint64 entry);

}
