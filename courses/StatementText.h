#pragma once

#include <QString>

class QSqlDatabase;

// Qt's driver refuses a text that holds anything after its first statement, even a comment. What
// follows the first statement is dropped when SQLite finds nothing in it to run (blanks,
// semicolons, comments); a text with a second statement, or one SQLite cannot read, comes back
// whole, to be refused as it stands.
QString withoutEmptyTail(const QSqlDatabase& db, const QString& sql);
