/*
 * Asks the Jet reader about a file before its tables are read. requireTables compares the file's
 * table list with the names wanted. rowCount starts a read of one table and stops it at the
 * table's first frame, which carries the count.
 */
#include "legacy/TableCheck.h"

#include "app/AppError.h"
#include "legacy/LegacyReader.h"

namespace TableCheck {

namespace {

// The reader's own number for a file it cannot read as asked.
constexpr long ErrCannotRead = 3343;

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

}

void requireTables(const QString& file, const QStringList& names, const std::function<bool()>& keepGoing)
{
    const QStringList present = LegacyReader::tables(file, keepGoing);
    QStringList missing;
    for (const QString& name : names) {
        if (!present.contains(name, Qt::CaseInsensitive))
            missing.append(name);
    }
    if (missing.isEmpty())
        return;
    // For example, with Courses and Results both missing: no table named "Courses" and none named
    // "Results".
    QString lacking = QStringLiteral("no table named %1").arg(quoted(missing.first()));
    for (qsizetype i = 1; i < missing.size(); ++i)
        lacking += QStringLiteral(" and none named %1").arg(quoted(missing.at(i)));
    const QString have = present.isEmpty() ? QStringLiteral("none") : present.join(QStringLiteral(", "));
    throw AppError(ErrCannotRead, QStringLiteral("it has %1 (its tables: %2).").arg(lacking, have));
}

qint64 rowCount(const QString& file, const QString& table, const std::function<bool()>& keepGoing)
{
    // The table's first record gives its count: the reader is ended there, before its rows.
    constexpr long counted = -1;
    qint64 rows = 0;
    LegacyReader::Handlers handlers;
    handlers.keepGoing = keepGoing;
    handlers.table = [&](const LegacyReader::Table& read) {
        rows = read.rowCount;
        throw AppError(counted, QString());
    };
    try {
        LegacyReader::read(file, {table}, handlers);
    } catch (const AppError& failure) {
        if (failure.number() != counted)
            throw;
    }
    return rows;
}

}
