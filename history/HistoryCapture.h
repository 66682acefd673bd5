#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// What a connection notes of the rows a change touches, for the history entry made in the same
// transaction. Triggers of the connection's own (TEMP, so the library's schema is not altered and
// another program sees nothing of them) note each touched row's key and, the first time it is
// touched, its values before; they note nothing unless a change is being recorded.
namespace HistoryCapture {

// Sets the connection up; once is enough, again does nothing. Throws AppError.
void install(sqlite3* connection);
bool isInstalled(sqlite3* connection);

// The columns of a table whose values a history row keeps, in the library's order; the rowid
// (CourseId in Courses) is the row's key and not among them.
QStringList valueColumns(sqlite3* connection, const QString& table);

// The expression that packs a row's values: "history_pack(c1, c2...)" over prefix ("OLD.", "").
QString packExpression(sqlite3* connection, const QString& table, const QString& prefix);

}
