/*
 * Reads and trims a library's history through prepared statements on a raw SQLite connection.
 * list, latestDone and oldestUndone only read HistoryEntries. drop deletes each entry's pictures,
 * rows and record, and returns the picture paths those entries kept. outdated chooses the entries
 * to drop, using the kept count and days from HistorySettings, or the schema defaults where a
 * setting is missing. No function here begins a transaction, so every write lands in the caller's.
 */
#include "history/HistoryEntries.h"

#include "history/HistorySchema.h"
#include "history/SqliteStatement.h"

namespace HistoryEntries {

namespace {

// A missing row and a NULL value both give the fallback.
int setting(sqlite3* connection, const QString& name, int fallback)
{
    SqliteStatement query(connection, QStringLiteral("SELECT Value FROM HistorySettings WHERE Name = ?1"));
    query.bind(1, name);
    return query.step() && !query.isNull(0) ? int(query.integer(0)) : fallback;
}

// Returns the first column of the first row; no row and NULL both become 0. A max or min over no
// matching entries yields a single NULL row, which therefore becomes the 0 that means "none".
qint64 single(SqliteStatement& query)
{
    return query.step() && !query.isNull(0) ? query.integer(0) : 0;
}

}

QVector<Entry> list(sqlite3* connection)
{
    // The correlated subquery counts each entry's HistoryRows. Descending EntryId puts the newest
    // first, because AUTOINCREMENT ids only grow.
    SqliteStatement query(connection,
                          QStringLiteral("SELECT e.EntryId, e.MadeAt, e.Window, e.Description, e.Undone, "
                                         "(SELECT count(*) FROM HistoryRows r WHERE r.EntryId = e.EntryId) "
                                         "FROM HistoryEntries e ORDER BY e.EntryId DESC"));
    QVector<Entry> entries;
    while (query.step()) {
        Entry entry;
        entry.id = query.integer(0);
        // A MadeAt that does not parse leaves madeAt invalid rather than failing the whole list.
        entry.madeAt = QDateTime::fromString(query.text(1), Qt::ISODateWithMs);
        entry.window = query.text(2);
        entry.description = query.text(3);
        entry.undone = query.integer(4) != 0;
        entry.rows = int(query.integer(5));
        entries << entry;
    }
    return entries;
}

qint64 latestDone(sqlite3* connection, const QString& window)
{
    SqliteStatement query(connection, QStringLiteral("SELECT max(EntryId) FROM HistoryEntries WHERE Undone = 0 "
                                                     "AND (?1 = '' OR Window = ?1)"));
    // An empty string is bound, so "?1 = ''" holds and the Window test is skipped.
    query.bind(1, window.isNull() ? QStringLiteral("") : window);
    return single(query);
}

qint64 oldestUndone(sqlite3* connection, const QString& window)
{
    SqliteStatement query(connection, QStringLiteral("SELECT min(EntryId) FROM HistoryEntries WHERE Undone = 1 "
                                                     "AND (?1 = '' OR Window = ?1)"));
    query.bind(1, window.isNull() ? QStringLiteral("") : window);
    return single(query);
}

QStringList drop(sqlite3* connection, const QVector<qint64>& entries)
{
    QStringList files;
    // Both kept paths are collected before the DELETEs, because afterwards they can no longer be
    // read.
    SqliteStatement pictures(connection,
                             QStringLiteral("SELECT KeptBefore, KeptAfter FROM HistoryPictures WHERE EntryId = ?1"));
    SqliteStatement dropPictures(connection, QStringLiteral("DELETE FROM HistoryPictures WHERE EntryId = ?1"));
    SqliteStatement dropRows(connection, QStringLiteral("DELETE FROM HistoryRows WHERE EntryId = ?1"));
    SqliteStatement dropEntry(connection, QStringLiteral("DELETE FROM HistoryEntries WHERE EntryId = ?1"));
    for (qint64 entry : entries) {
        pictures.bind(1, entry);
        while (pictures.step())
            files << pictures.text(0) << pictures.text(1);
        // reset lets the same prepared query be bound again for the next entry.
        pictures.reset();
        for (SqliteStatement* statement : {&dropPictures, &dropRows, &dropEntry}) {
            statement->bind(1, entry);
            statement->run();
        }
    }
    return files;
}

// Undone entries always go. A done entry goes only when it is outside the newest KeptEntries done
// ones and also older than KeptDays. With the defaults 1000 and 90 and 1500 done entries all older
// than 90 days, the 500 oldest are returned; if those 500 were younger, none would be.
QVector<qint64> outdated(sqlite3* connection)
{
    // Kept: the newest keptEntries entries, and every entry younger than keptDays.
    SqliteStatement query(connection,
                          QStringLiteral("SELECT EntryId FROM HistoryEntries WHERE Undone = 1 OR ("
                                         "EntryId NOT IN (SELECT EntryId FROM HistoryEntries WHERE Undone = 0 "
                                         "ORDER BY EntryId DESC LIMIT ?1) "
                                         "AND MadeAt < strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?2))"));
    query.bind(1, qint64(keptEntries(connection)));
    // With the default setting, the modifier is "-90 days".
    query.bind(2, QStringLiteral("-%1 days").arg(keptDays(connection)));
    QVector<qint64> entries;
    while (query.step())
        entries << query.integer(0);
    return entries;
}

int keptEntries(sqlite3* connection)
{
    return setting(connection, QStringLiteral("KeptEntries"), HistorySchema::DefaultKeptEntries);
}

int keptDays(sqlite3* connection)
{
    return setting(connection, QStringLiteral("KeptDays"), HistorySchema::DefaultKeptDays);
}

// Name is the primary key, so each run overwrites the earlier value. No range is checked here.
void setKept(sqlite3* connection, int entries, int days)
{
    SqliteStatement write(connection,
                          QStringLiteral("INSERT OR REPLACE INTO HistorySettings (Name, Value) VALUES (?1, ?2)"));
    write.bind(1, QStringLiteral("KeptEntries"));
    write.bind(2, qint64(entries));
    write.run();
    write.bind(1, QStringLiteral("KeptDays"));
    write.bind(2, qint64(days));
    write.run();
}

}
