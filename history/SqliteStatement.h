#pragma once

#include "app/AppError.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// One prepared statement on a SQLite connection, for the history, which copies values exactly as
// SQLite holds them (a text that is not UTF-8 stays as it was), which Qt's driver cannot.
// Every failure throws AppError with SQLite's result code and what was being done.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3* connection, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* handle() const { return m_statement; }

    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, const QString& value);
    void bind(int index, const QByteArray& value); // as a blob; a null array binds NULL

    // Whether a row came; false when the statement is done.
    bool step();
    // Runs a statement that gives no rows, then makes it ready to run again.
    void run();
    void reset();

    bool isNull(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const; // a null value gives a null array

    // Runs statements that take no values (BEGIN, COMMIT...).
    static void exec(sqlite3* connection, const QString& sql);
    static AppError failure(sqlite3* connection, const QString& doing);

private:
    sqlite3* m_connection;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
};
