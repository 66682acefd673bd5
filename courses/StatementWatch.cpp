/*
 * Installs a length ceiling and, when carryOn is given, a progress handler on the SQLite
 * connection for the watch's lifetime; the destructor takes both off again. Without an SQLite
 * connection nothing is installed.
 */
#include "courses/StatementWatch.h"

#include "courses/SqliteConnection.h"

#include <sqlite3.h>

namespace {

// Steps of SQLite's virtual machine between two questions: a few microseconds of work.
constexpr int stepsPerQuestion = 1000;

}

StatementWatch::StatementWatch(const QSqlDatabase& db, int largestValueBytes, std::function<bool()> carryOn)
    : m_connection(sqliteConnection(db)), m_carryOn(std::move(carryOn))
{
    if (!m_connection)
        return;
    // sqlite3_limit returns the limit it replaces, kept here for the destructor to put back.
    m_largestValueBefore = sqlite3_limit(m_connection, SQLITE_LIMIT_LENGTH, largestValueBytes);
    if (m_carryOn)
        sqlite3_progress_handler(m_connection, stepsPerQuestion, &StatementWatch::onProgress, this);
}

StatementWatch::~StatementWatch()
{
    if (!m_connection)
        return;
    sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
    sqlite3_limit(m_connection, SQLITE_LIMIT_LENGTH, m_largestValueBefore);
}

int StatementWatch::onProgress(void* self)
{
    auto* watch = static_cast<StatementWatch*>(self);
    // Once stopped, carryOn is never asked again and every later call keeps interrupting.
    if (!watch->m_stopped && !watch->m_carryOn())
        watch->m_stopped = true;
    return watch->m_stopped ? 1 : 0; // not 0 interrupts the statement
}
