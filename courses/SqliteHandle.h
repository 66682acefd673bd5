#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

struct sqlite3;

// The SQLite connection under a Qt connection, for what Qt does not offer (an authorizer, limits,
// progress calls); nullptr when the connection is not SQLite's or not open.
inline sqlite3* sqliteConnection(const QSqlDatabase& db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}
