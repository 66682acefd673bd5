/*
 * Sets a connection up to note the rows a recorded change touches: a history_pack SQL function
 * that packs a row's values into one blob, TEMP tables, and one insert, update and delete trigger
 * per tracked table found in main. Every trigger carries the same WHEN clause, so it writes only
 * while history_recording holds a row. valueColumns and packExpression decide which columns a pack
 * covers, and noteRow keeps the first values seen for each row key in history_captured.
 */
#include "history/HistoryCapture.h"

#include "history/HistorySchema.h"
#include "history/PackedRow.h"
#include "history/SqliteStatement.h"

#include <sqlite3.h>

namespace HistoryCapture {

namespace {

void packValues(sqlite3_context* context, int count, sqlite3_value** values)
{
    const QByteArray packed = PackedRow::pack(count, values);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since packed is freed when this function
    // returns.
    sqlite3_result_blob(context, packed.constData(), int(packed.size()), SQLITE_TRANSIENT);
}

QString quoted(const QString& name)
{
    // Embedded quotes are doubled, so ab"c becomes "ab""c" and can be used as an identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool tableExists(sqlite3* connection, const QString& table)
{
    // Only main's tables count; a TEMP table of the same name is not found here.
    SqliteStatement query(connection,
                          QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1"));
    query.bind(1, table);
    return query.step();
}

// Notes a row the first time a change touches it: later touches keep the first values.
QString noteRow(const QString& table, const QString& key, const QString& before)
{
    // Unqualified, as a trigger's writes must be: a TEMP trigger finds the connection's own table first.
    return QStringLiteral("INSERT INTO history_captured (TableName, RowKey, Before) SELECT '%1', %2, %3 "
                          "WHERE NOT EXISTS (SELECT 1 FROM history_captured WHERE TableName = '%1' AND RowKey = %2);")
        .arg(table, key, before);
}

}

bool isInstalled(sqlite3* connection)
{
    SqliteStatement query(connection,
                          QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = 'history_captured'"));
    return query.step();
}

QStringList valueColumns(sqlite3* connection, const QString& table)
{
    SqliteStatement columns(connection, QStringLiteral("PRAGMA main.table_info(%1)").arg(quoted(table)));
    QStringList names;
    QStringList keyTypes;
    QString keyName;
    while (columns.step()) {
        names << columns.text(1);
        // In table_info, column 5 is the column's place in the primary key (0 outside it) and
        // column 2 is its declared type.
        if (columns.integer(5) > 0) {
            keyTypes << columns.text(2);
            keyName = columns.text(1);
        }
    }
    // A single INTEGER PRIMARY KEY is the rowid itself.
    if (keyTypes.size() == 1 && keyTypes.first().compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0)
        names.removeAll(keyName);
    // A composite key, or a single key not declared INTEGER, stays among the values.
    return names;
}

QString packExpression(sqlite3* connection, const QString& table, const QString& prefix)
{
    QStringList values;
    for (const QString& column : valueColumns(connection, table))
        values << prefix + quoted(column);
    // Columns Name and Yards with prefix "OLD." give history_pack(OLD."Name", OLD."Yards").
    return QStringLiteral("history_pack(%1)").arg(values.join(QStringLiteral(", ")));
}

void install(sqlite3* connection)
{
    // A second call finds history_captured and returns before registering the function or creating
    // anything again.
    if (isInstalled(connection))
        return;
    // -1 lets history_pack take any number of arguments, one per value column.
    if (sqlite3_create_function_v2(connection, "history_pack", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &packValues, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw SqliteStatement::failure(connection, QStringLiteral("The history could not be set up"));
    // A row that INSERT OR REPLACE removes is noted too: its delete fires the delete trigger.
    SqliteStatement::exec(connection, QStringLiteral("PRAGMA recursive_triggers = ON"));
    QStringList statements{
        QStringLiteral("CREATE TEMP TABLE history_recording (Depth INTEGER)"),
        QStringLiteral("CREATE TEMP TABLE history_captured (Seq INTEGER PRIMARY KEY, TableName TEXT NOT NULL, "
                       "RowKey INTEGER NOT NULL, Before BLOB)"),
        // The pictures a change put aside, until its entry is written.
        QStringLiteral("CREATE TEMP TABLE history_kept (Seq INTEGER PRIMARY KEY, Original TEXT NOT NULL, "
                       "KeptBefore TEXT NOT NULL, KeptAfter TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX temp.history_captured_rows ON history_captured (TableName, RowKey)"),
    };
    const QString recording = QStringLiteral("WHEN EXISTS (SELECT 1 FROM temp.history_recording)");
    for (const QString& table : HistorySchema::trackedTables()) {
        // A tracked table the library lacks gets no triggers, so its changes are never noted.
        if (!tableExists(connection, table))
            continue;
        const QString on = QStringLiteral("main.") + quoted(table);
        const QString old = packExpression(connection, table, QStringLiteral("OLD."));
        // An insert notes the new rowid with a NULL Before, which marks it as added. An update
        // notes the old rowid with its old values and the new rowid as added; when the rowid is
        // unchanged, NOT EXISTS skips the second note.
        statements << QStringLiteral("CREATE TEMP TRIGGER history_%1_insert AFTER INSERT ON %2 %3 BEGIN %4 END")
                          .arg(table, on, recording, noteRow(table, QStringLiteral("NEW.rowid"), QStringLiteral("NULL")))
                   << QStringLiteral("CREATE TEMP TRIGGER history_%1_update AFTER UPDATE ON %2 %3 BEGIN %4 %5 END")
                          .arg(table, on, recording, noteRow(table, QStringLiteral("OLD.rowid"), old),
                               noteRow(table, QStringLiteral("NEW.rowid"), QStringLiteral("NULL")))
                   << QStringLiteral("CREATE TEMP TRIGGER history_%1_delete AFTER DELETE ON %2 %3 BEGIN %4 END")
                          .arg(table, on, recording, noteRow(table, QStringLiteral("OLD.rowid"), old));
    }
    SqliteStatement::exec(connection, QStringLiteral("SAVEPOINT history_install"));
    try {
        for (const QString& statement : statements)
            SqliteStatement::exec(connection, statement);
        SqliteStatement::exec(connection, QStringLiteral("RELEASE history_install"));
    } catch (const AppError&) {
        sqlite3_exec(connection, "ROLLBACK TO history_install; RELEASE history_install", nullptr, nullptr, nullptr);
        throw;
    }
}

}
