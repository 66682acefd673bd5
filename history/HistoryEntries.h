#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

struct sqlite3;

// The entries of a library's history as a list, and the dropping of old ones.
namespace HistoryEntries {

struct Entry
{
    qint64 id = 0;
    QDateTime madeAt; // UTC
    QString window;
    QString description;
    int rows = 0;
    bool undone = false;
};

// Every entry, newest first. Throws AppError.
QVector<Entry> list(sqlite3* connection);

// The newest entry of a window not undone (to undo), or its oldest undone one (to redo); 0 when
// there is none. An empty window means any window.
qint64 latestDone(sqlite3* connection, const QString& window = QString());
qint64 oldestUndone(sqlite3* connection, const QString& window = QString());

// Removes the entries with their rows; the picture files they kept are returned, to be removed
// once the transaction doing this is committed. Runs inside the caller's transaction.
QStringList drop(sqlite3* connection, const QVector<qint64>& entries);

// The entries dropped when a change is made: every undone one (redo is lost once something new
// is done), and those beyond both the kept count and the kept days.
QVector<qint64> outdated(sqlite3* connection);

// The kept count and days (HistorySettings), or the defaults where the table has none.
int keptEntries(sqlite3* connection);
int keptDays(sqlite3* connection);
void setKept(sqlite3* connection, int entries, int days);

}
