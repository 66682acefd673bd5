#include "history/HistorySchema.h"

#include "history/SqliteStatement.h"

#include <QMap>

namespace HistorySchema {

namespace {

// The columns each history table must have; a table missing one is damaged.
const QMap<QString, QStringList>& expectedColumns()
{
    // Built once on first use. Only these names are checked, so extra columns in a library pass.
    static const QMap<QString, QStringList> columns{
        {QStringLiteral("HistoryEntries"),
         {QStringLiteral("EntryId"), QStringLiteral("MadeAt"), QStringLiteral("Window"), QStringLiteral("Description"),
          QStringLiteral("Undone")}},
        {QStringLiteral("HistoryRows"),
         {QStringLiteral("EntryId"), QStringLiteral("Seq"), QStringLiteral("TableName"), QStringLiteral("RowKey"),
          QStringLiteral("Before"), QStringLiteral("After"), QStringLiteral("AfterForm")}},
        {QStringLiteral("HistoryPictures"),
         {QStringLiteral("EntryId"), QStringLiteral("Seq"), QStringLiteral("Original"), QStringLiteral("KeptBefore"),
          QStringLiteral("KeptAfter")}},
        {QStringLiteral("HistorySettings"), {QStringLiteral("Name"), QStringLiteral("Value")}},
    };
    return columns;
}

}

QStringList statements()
{
    // AUTOINCREMENT makes EntryId rise and never be reused. Newest-first ordering and the "EntryId
    // >= ?1" range in HistoryUndo depend on that. Rows and pictures are keyed by (EntryId, Seq),
    // so an entry's records are read back in the order they were written.
    return {
        QStringLiteral("CREATE TABLE HistoryEntries (EntryId INTEGER PRIMARY KEY AUTOINCREMENT, MadeAt TEXT NOT NULL, "
                       "Window TEXT NOT NULL, Description TEXT NOT NULL, Undone INTEGER NOT NULL DEFAULT 0)"),
        // AfterForm says what After holds: 0 the row's values; 1 for a row the change added, a
        // fingerprint of them while the row itself is in the library (an import of thousands of
        // courses is not copied a second time); 2 for a changed row, only the values that differ
        // from Before.
        QStringLiteral("CREATE TABLE HistoryRows (EntryId INTEGER NOT NULL, Seq INTEGER NOT NULL, "
                       "TableName TEXT NOT NULL, RowKey INTEGER NOT NULL, Before BLOB, After BLOB, "
                       "AfterForm INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (EntryId, Seq)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE HistoryPictures (EntryId INTEGER NOT NULL, Seq INTEGER NOT NULL, "
                       "Original TEXT NOT NULL, KeptBefore TEXT NOT NULL, KeptAfter TEXT NOT NULL, "
                       "PRIMARY KEY (EntryId, Seq)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE HistorySettings (Name TEXT PRIMARY KEY, Value INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO HistorySettings (Name, Value) VALUES ('KeptEntries', %1), ('KeptDays', %2)")
            .arg(DefaultKeptEntries)
            .arg(DefaultKeptDays),
    };
}

QStringList trackedTables()
{
    // HistoryUndo's rowsOf treats a history row that names any other table as damage.
    return {QStringLiteral("Courses"), QStringLiteral("DogData"), QStringLiteral("Dogs"),
            QStringLiteral("DogClassChanges")};
}

QString problem(sqlite3* connection)
{
    // A closed library is reported as a message, not thrown.
    if (!connection)
        return QStringLiteral("The library is not open.");
    try {
        SqliteStatement version(connection, QStringLiteral("PRAGMA user_version"));
        // A statement returning no row counts as version 0, which falls into the "not brought up"
        // case.
        const int found = version.step() ? int(version.integer(0)) : 0;
        // Version is checked before columns, so a later library is never called damaged.
        if (found > Version)
            return QStringLiteral("The library was made by a later Kestrova (its version is %1; this Kestrova knows "
                                  "versions up to %2), so its history is left to that Kestrova.")
                .arg(found)
                .arg(Version);
        if (found < Version)
            return QStringLiteral("The library keeps no history yet: it could not be brought up to version %1.")
                .arg(Version);
        const auto& expected = expectedColumns();
        for (auto table = expected.cbegin(); table != expected.cend(); ++table) {
            // The table name comes from the map's own keys. For a missing table, table_info
            // returns no rows, so the first expected column is reported as lacking.
            SqliteStatement columns(connection, QStringLiteral("PRAGMA main.table_info(%1)").arg(table.key()));
            QStringList names;
            while (columns.step())
                names << columns.text(1);
            for (const QString& name : table.value()) {
                // SQLite column names are case-insensitive, so the comparison is too.
                if (!names.contains(name, Qt::CaseInsensitive))
                    return QStringLiteral("The library's history is damaged (its table %1 lacks %2), so no change "
                                          "can be undone or redone. The courses and results can be used as before.")
                        .arg(table.key(), name);
            }
        }
    } catch (const AppError& failure) {
        // Turns a read failure into a reason, so callers of problem get text and never an
        // exception.
        return QStringLiteral("The library's history cannot be read: %1").arg(failure.description());
    }
    // An empty string means the history can be used.
    return QString();
}

}
