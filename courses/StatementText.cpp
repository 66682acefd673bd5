#include "courses/StatementText.h"

#include "courses/ReadingOnly.h"
#include "courses/SqliteConnection.h"

#include <sqlite3.h>

namespace {

// Compiles the first statement of text (nothing is run) and tells where it ends; false when
// SQLite cannot read it. statementFound says whether there was a statement at all.
bool firstStatementEnd(sqlite3* connection, const char16_t* text, const char16_t* end, const char16_t** statementEnd,
                       bool* statementFound)
{
    sqlite3_stmt* statement = nullptr;
    const void* tail = nullptr;
    const int code = sqlite3_prepare16_v2(connection, text, int((end - text) * sizeof(char16_t)), &statement, &tail);
    *statementFound = statement != nullptr;
    sqlite3_finalize(statement);
    *statementEnd = tail ? static_cast<const char16_t*>(tail) : end;
    return code == SQLITE_OK;
}

}

QString withoutEmptyTail(const QSqlDatabase& db, const QString& sql)
{
    sqlite3* connection = sqliteConnection(db);
    if (!connection)
        return sql;
    // Compiling alone can act: some PRAGMAs take effect as they are compiled. What the guard
    // refuses here is refused again when the text is prepared to run.
    const ReadingOnly guard(db);
    const auto* start = reinterpret_cast<const char16_t*>(sql.utf16());
    const char16_t* end = start + sql.size();

    const char16_t* firstEnd = nullptr;
    bool found = false;
    if (!firstStatementEnd(connection, start, end, &firstEnd, &found) || !found || firstEnd == end)
        return sql;
    const char16_t* restEnd = nullptr;
    if (!firstStatementEnd(connection, firstEnd, end, &restEnd, &found) || found || restEnd != end)
        return sql;
    return sql.left(firstEnd - start);
}
