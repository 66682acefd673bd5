#include "courses/ReadingOnly.h"

#include "courses/SqliteConnection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sqlite3.h>

namespace {

// The SQLite object a Qt handle holds, or nullptr when it holds none of that type.
template <typename Handle>
Handle* sqliteObject(const QVariant& handle, const char* typeName)
{
    if (qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle* const*>(handle.constData());
}

}

int ReadingOnly::allow(void* self, int action, const char* /*first*/, const char* second,
                       const char* /*database*/, const char* /*trigger*/)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // A library loaded from a path would run code that is not SQL; a full-text tokenizer is a
        // bare pointer in the program's memory, both to read and to set.
        if (qstricmp(second, "load_extension") != 0 && qstricmp(second, "fts3_tokenizer") != 0)
            return SQLITE_OK;
        break;
    default:
        break;
    }
    static_cast<ReadingOnly*>(self)->m_refused = true;
    return SQLITE_DENY;
}

ReadingOnly::ReadingOnly(const QSqlDatabase& db)
{
    m_connection = sqliteConnection(db);
    if (m_connection)
        sqlite3_set_authorizer(m_connection, &ReadingOnly::allow, this);
}

ReadingOnly::~ReadingOnly()
{
    if (m_connection)
        sqlite3_set_authorizer(m_connection, nullptr, nullptr);
}

ReadingOnly::Effect ReadingOnly::effectOf(const QSqlQuery& prepared)
{
    const QVariant handle = prepared.result() ? prepared.result()->handle() : QVariant();
    // Not a SQLite statement: nothing can be said of it, so it is not run.
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return Effect::MoreThanReading;
    sqlite3_stmt* statement = sqliteObject<sqlite3_stmt>(handle, "sqlite3_stmt*");
    if (!statement)
        return Effect::Nothing; // blanks or a comment
    if (!sqlite3_stmt_readonly(statement) || sqlite3_column_count(statement) == 0)
        return Effect::MoreThanReading;
    return Effect::ReadsRows;
}
