#pragma once

#include "app/AppError.h"

#include <QSqlError>
#include <QSqlQuery>

// The failure SQLite reported, numbered by its result code, in words for the window.
inline AppError sqlFailure(const QSqlError& error, const QString& doing)
{
    bool isNumber = false;
    long number = error.nativeErrorCode().toLong(&isNumber);
    if (!isNumber || number == 0)
        number = 3709; // no code given: the number of a failed database step
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return AppError(number, QStringLiteral("%1 (%2).").arg(doing, detail));
}

// Runs a prepared statement, or a statement given as text.
inline void execOrThrow(QSqlQuery& query, const QString& doing)
{
    if (!query.exec())
        throw sqlFailure(query.lastError(), doing);
}
inline void execOrThrow(QSqlQuery& query, const QString& sql, const QString& doing)
{
    if (!query.exec(sql))
        throw sqlFailure(query.lastError(), doing);
}
inline void prepareOrThrow(QSqlQuery& query, const QString& sql, const QString& doing)
{
    if (!query.prepare(sql))
        throw sqlFailure(query.lastError(), doing);
}
