#pragma once

#include <functional>

class QSqlDatabase;
struct sqlite3;

// Watches a statement on a connection for as long as it lives: SQLite asks whether to go on every
// thousand steps of its own work (so that a statement that goes on without giving a row can
// be stopped too), and no text or blob the statement makes may grow beyond a size. Both are
// taken off the connection again at the end.
class StatementWatch
{
public:
    // carryOn may be empty: then only the size is watched.
    StatementWatch(const QSqlDatabase& db, int largestValueBytes, std::function<bool()> carryOn);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    // Whether carryOn said no, which makes the statement fail as interrupted.
    bool stopped() const { return m_stopped; }

private:
    static int onProgress(void* self);

    sqlite3* m_connection = nullptr;
    int m_largestValueBefore = -1;
    std::function<bool()> m_carryOn;
    bool m_stopped = false;
};
