/*
 * Wraps one prepared SQLite statement through the C API: values are bound by index, step moves
 * through result rows, and the column readers read the current row. run and reset make a statement
 * ready to run again, and exec runs plain SQL with no values. Every failure is turned into an
 * AppError by failure, which reads the connection's error state, so it must be called before
 * anything else changes that state.
 */
#include "history/SqliteStatement.h"

SqliteStatement::SqliteStatement(sqlite3* connection, const QString& sql)
    : m_connection(connection), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(connection, utf8.constData(), int(utf8.size()), &m_statement, nullptr) != SQLITE_OK) {
        // The error is built before finalize so that it still describes the failed prepare;
        // finalize then releases any partial statement.
        const AppError error = failure(connection, QStringLiteral("The history statement could not be prepared"));
        sqlite3_finalize(m_statement);
        throw error;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

void SqliteStatement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT is needed because utf8 goes away when the method returns.
    sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int index, const QByteArray& value)
{
    // A null array binds NULL, while an empty non-null one binds a zero-length blob.
    if (value.isNull())
        sqlite3_bind_null(m_statement, index);
    else
        sqlite3_bind_blob(m_statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // The error is read before the reset, which lets the statement run again after a failure.
    const AppError error = failure(m_connection, QStringLiteral("The history could not be read or written"));
    sqlite3_reset(m_statement);
    throw error;
}

void SqliteStatement::run()
{
    // Rows are drained and discarded; the reset also clears the bindings, so each run binds its
    // values again.
    while (step()) {
    }
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

QByteArray SqliteStatement::blob(int column) const
{
    if (isNull(column))
        return QByteArray();
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    // A zero-length blob gives a non-null empty array, keeping NULL and empty apart as bind does.
    return size == 0 ? QByteArray("", 0) : QByteArray(bytes, size);
}

void SqliteStatement::exec(sqlite3* connection, const QString& sql)
{
    if (sqlite3_exec(connection, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw failure(connection, QStringLiteral("The history could not be read or written"));
}

AppError SqliteStatement::failure(sqlite3* connection, const QString& doing)
{
    // Only the primary code, the low byte of the extended one, is kept; a 0 is replaced by a fixed
    // code.
    const int code = sqlite3_extended_errcode(connection) & 0xff;
    return AppError(code == 0 ? 3709 : code,
                    QStringLiteral("%1 (%2).").arg(doing, QString::fromUtf8(sqlite3_errmsg(connection))));
}
