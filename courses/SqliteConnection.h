#pragma once

class QSqlDatabase;
struct sqlite3;

// The SQLite connection behind a Qt one, for what Qt's driver does not offer (an authorizer,
// limits, progress calls, whether a transaction is still open after a failed commit); nullptr
// when the connection is not SQLite's or not open.
sqlite3* sqliteConnection(const QSqlDatabase& db);
