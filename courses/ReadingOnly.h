#pragma once

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;

// Lets a connection compile only statements that read, for as long as it lives: SQLite refuses
// every write, every PRAGMA, ATTACH and DETACH while preparing them ("not authorized"). The record
// set opens every query under it, since some are typed by the user.
class ReadingOnly
{
public:
    explicit ReadingOnly(const QSqlDatabase& db);
    ~ReadingOnly();
    ReadingOnly(const ReadingOnly&) = delete;
    ReadingOnly& operator=(const ReadingOnly&) = delete;

    // Whether something was refused meanwhile: a statement that then failed to prepare is no read,
    // rather than mistyped.
    bool refusedSomething() const { return m_refused; }

    // What a prepared statement would do if run. SQLite never asks about VACUUM, so the
    // statement itself is looked at too.
    enum class Effect { Nothing, ReadsRows, MoreThanReading };
    static Effect effectOf(const QSqlQuery& prepared);

private:
    static int allow(void* self, int action, const char* first, const char* second, const char* database,
                     const char* trigger);

    sqlite3* m_connection = nullptr;
    bool m_refused = false;
};
