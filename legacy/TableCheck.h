#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a file of the earlier program holds, asked of the Jet reader before its tables are read.
namespace TableCheck {

// Throws AppError naming every one of the tables (without regard to case) the file lacks, in the
// order given, and the tables it has; or saying why its tables cannot be listed. keepGoing is
// asked now and then: false stops the reader (AppError LegacyReader::Stopped).
void requireTables(const QString& file, const QStringList& names, const std::function<bool()>& keepGoing = {});

// The number of rows the file counts in the table, without reading them. Throws AppError, as above.
qint64 rowCount(const QString& file, const QString& table, const std::function<bool()>& keepGoing = {});

}
