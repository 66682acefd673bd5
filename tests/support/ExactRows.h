#pragma once

#include "history/HistorySchema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

// Every row of the tables the history follows, each value with its type and bytes: two dumps are
// equal only when the rows are equal byte for byte.
inline QStringList exactRows(const QSqlDatabase& db)
{
    QStringList rows;
    for (const QString& table : HistorySchema::trackedTables()) {
        QSqlQuery columns(db);
        if (!columns.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
            return {QStringLiteral("cannot read ") + table};
        QStringList parts{QStringLiteral("rowid")};
        while (columns.next())
            parts << QStringLiteral("typeof(\"%1\") || ':' || hex(\"%1\")").arg(columns.value(0).toString());
        if (parts.size() == 1)
            continue; // a table this library does not have
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(parts.join(QStringLiteral(" || '|' || ")), table)))
            return {QStringLiteral("cannot read ") + table};
        while (query.next())
            rows << table + QLatin1Char(':') + query.value(0).toString();
    }
    return rows;
}

// The same of the library file, through a connection of its own, as another program sees it.
inline QStringList exactRowsOfFile(const QString& path)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exact"));
        db.setDatabaseName(path);
        rows = db.open() ? exactRows(db) : QStringList{QStringLiteral("cannot open ") + path};
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("exact"));
    return rows;
}
