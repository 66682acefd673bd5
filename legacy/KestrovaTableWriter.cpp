/*
 * Copies rows read from an old library into a Kestrova SQLite table through prepared statements.
 * The constructor matches columns by name and refuses any mismatch. It prepares the single-row
 * insert and builds the texts of the many-row insert and the equality query, which are prepared
 * only when first needed. write inserts one row, first looking for an equal older row once
 * setSkipEqualRows(true) is on. writeAll inserts a whole batch, 32 rows per statement. Values are
 * bound from the row's bytes in place, so each row must stay valid until its statement has been
 * stepped.
 */
#include "legacy/KestrovaTableWriter.h"

#include "app/AppError.h"

#include <sqlite3.h>

#include <charconv>

namespace {

constexpr long ErrColumns = 3265; // the old engine's "item not found in this collection"
constexpr long ErrDataType = 3464; // the old engine's "data type mismatch in criteria expression"

// The SQLite extended error code becomes the AppError's number, and the connection's message
// becomes part of its text.
AppError sqliteFailure(sqlite3* db, const QString& table)
{
    return AppError(sqlite3_extended_errcode(db), QStringLiteral("A row could not be written to the table %1: %2.")
                                                      .arg(table, QString::fromUtf8(sqlite3_errmsg(db))));
}

sqlite3_stmt* prepare(sqlite3* db, const QString& sql, const QString& table)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        throw sqliteFailure(db, table);
    return statement;
}

}

KestrovaTableWriter::KestrovaTableWriter(sqlite3* db, const QString& table, const QStringList& columns,
                                         const LegacyReader::Table& source)
    : m_db(db)
    , m_table(table)
    , m_hasKey(table.compare(QLatin1String("Courses"), Qt::CaseInsensitive) == 0)
    , m_sourceCount(int(source.columns.size()))
    , m_sourceName(source.name)
{
    QStringList missing;
    // When the source has two columns that differ only in letter case, the last one is used.
    for (const QString& column : columns) {
        int found = -1;
        for (int i = 0; i < source.columns.size(); ++i) {
            if (source.columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            missing.append(column);
        m_sourceColumn.push_back(found);
        m_bytes.push_back(found >= 0 && source.columns.at(found).holdsBytes());
    }
    QStringList added;
    for (const LegacyReader::Column& column : source.columns) {
        if (!columns.contains(column.name, Qt::CaseInsensitive))
            added.append(column.name);
    }
    if (!missing.isEmpty() || !added.isEmpty()) {
        QStringList problems;
        if (!missing.isEmpty())
            problems.append(QStringLiteral("it has no column %1").arg(missing.join(QStringLiteral(", "))));
        if (!added.isEmpty())
            problems.append(QStringLiteral("its column %1 has no place in Kestrova's table")
                                .arg(added.join(QStringLiteral(", "))));
        throw AppError(ErrColumns, QStringLiteral("The table %1 is not laid out as Kestrova's %2: %3.")
                                       .arg(source.name, table, problems.join(QStringLiteral("; "))));
    }

    // The first table column is the key. It was found here, since a missing column throws above.
    if (m_hasKey)
        m_keyName = source.columns.at(m_sourceColumn.front()).name;

    QStringList quoted;
    QStringList equal;
    for (int i = 0; i < columns.size(); ++i) {
        quoted.append(QLatin1Char('"') + columns.at(i) + QLatin1Char('"'));
        // Compared as they are, letter case included; the file name's own index finds the candidates.
        if (columns.at(i) == QLatin1String("Filename"))
            equal.append(QStringLiteral("\"Filename\" IS ?%1").arg(i + 1));
        // With a key, the first column is not compared. For Courses with three columns the query
        // compares ?2 and ?3 and limits rowid by ?4.
        if (i > 0 || !m_hasKey)
            equal.append(QStringLiteral("\"%1\" IS ?%2 COLLATE BINARY").arg(columns.at(i)).arg(i + 1));
    }
    const QString insert = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES ").arg(table, quoted.join(QStringLiteral(", ")));
    const QString values = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    m_insert = prepare(db, insert + values, table);
    // Parameter numbers count on across the row groups, so row i of a statement starts at i times
    // the column count plus 1. This matches bind's firstParameter.
    m_insertManySql = insert + QStringList(RowsPerStatement, values).join(QLatin1Char(','));
    // Only the rows that were there before: rows the source holds twice come across as they are.
    m_findSql = QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 AND rowid <= ?%3 LIMIT 1")
                    .arg(table, equal.join(QStringLiteral(" AND ")))
                    .arg(columns.size() + 1);
}

KestrovaTableWriter::~KestrovaTableWriter()
{
    // sqlite3_finalize does nothing on a null pointer, so statements that were never prepared need
    // no check.
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_find);
    sqlite3_finalize(m_insertMany);
}

void KestrovaTableWriter::setSkipEqualRows(bool skip)
{
    m_skipEqual = skip;
    // m_find is prepared only once: turning skipping off and on again keeps the first rowid limit.
    if (!skip || m_find)
        return;
    m_find = prepare(m_db, m_findSql, m_table);
    // The last row before any of the source's: rows come after it (Courses' key counts up, never
    // reusing a number, and DogData's rows take the number after the last).
    sqlite3_stmt* last = prepare(m_db, QStringLiteral("SELECT max(rowid) FROM \"%1\"").arg(m_table), m_table);
    const int found = sqlite3_step(last);
    // An empty table gives NULL, which is read as 0, so no older row can match.
    const sqlite3_int64 lastRow = found == SQLITE_ROW ? sqlite3_column_int64(last, 0) : 0;
    sqlite3_finalize(last);
    if (found != SQLITE_ROW)
        throw sqliteFailure(m_db, m_table);
    // The limit is bound once. sqlite3_reset keeps bindings, so it stays while bind rewrites only
    // the column parameters. Rows this writer adds get higher rowids and are not matched.
    sqlite3_bind_int64(m_find, int(m_sourceColumn.size()) + 1, lastRow);
}

void KestrovaTableWriter::checkSize(const LegacyReader::Row& row) const
{
    // m_sourceColumn indexes into the row, so each row must carry exactly the source's column
    // count.
    if (row.size() != m_sourceCount)
        throw AppError(ErrColumns, QStringLiteral("A row of %1 has not as many values as columns.").arg(m_table));
}

void KestrovaTableWriter::bind(sqlite3_stmt* statement, int firstParameter, const LegacyReader::Row& row, bool withKey)
{
    for (size_t i = 0; i < m_sourceColumn.size(); ++i) {
        const int source = m_sourceColumn[i];
        const int parameter = firstParameter + int(i) + 1;
        // Skipping the key leaves that parameter as it was. write binds it to NULL when merging
        // Courses.
        if (i == 0 && m_hasKey && !withKey)
            continue;
        if (i == 0 && m_hasKey)
            checkKey(row, source);
        // SQLITE_STATIC makes SQLite read the bytes in place, so the row's data must outlive the
        // step.
        if (row.isNull(source))
            sqlite3_bind_null(statement, parameter);
        else if (m_bytes[i])
            sqlite3_bind_blob(statement, parameter, row.data(source), row.length(source), SQLITE_STATIC);
        else
            sqlite3_bind_text(statement, parameter, row.data(source), row.length(source), SQLITE_STATIC);
    }
}

void KestrovaTableWriter::step(sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE) {
        // The message is taken before the reset so that it tells of the failed step. The reset
        // lets the statement be used again after the throw.
        const AppError failure = sqliteFailure(m_db, m_table);
        sqlite3_reset(statement);
        throw failure;
    }
    sqlite3_reset(statement);
}

void KestrovaTableWriter::checkKey(const LegacyReader::Row& row, int source) const
{
    // Courses are numbered by whole numbers, which SQLite keeps as the row's own number: any other
    // value comes from a damaged page or a column of another type, not from the writing.
    if (row.isNull(source))
        return;
    const char* first = row.data(source);
    const char* end = first + row.length(source);
    long long number = 0;
    const std::from_chars_result read = std::from_chars(first, end, number);
    // Accepts "42" or "-7". Refuses empty text, "+7", " 7" and "4.0", as well as numbers beyond
    // long long, which from_chars reports as out of range.
    if (row.length(source) > 0 && read.ec == std::errc() && read.ptr == end)
        return;
    // A value that cannot be read is shown cut to 80 characters.
    const QString value = row.length(source) == 0 ? QStringLiteral("an empty text")
                                                  : QStringLiteral("\"%1\"").arg(QString::fromUtf8(row.bytes(source)).left(80));
    throw AppError(ErrDataType, QStringLiteral("its table %1 holds %2 in the column %3, where each course has a whole number.")
                                    .arg(m_sourceName, value, m_keyName));
}

bool KestrovaTableWriter::write(const LegacyReader::Row& row)
{
    checkSize(row);
    if (m_skipEqual) {
        bind(m_find, 0, row, false);
        // The find statement is reset at once, so it can be used again even when the step failed.
        const int found = sqlite3_step(m_find);
        sqlite3_reset(m_find);
        if (found == SQLITE_ROW)
            return false;
        if (found != SQLITE_DONE)
            throw sqliteFailure(m_db, m_table);
    }
    // A merged course takes the next number of the library it comes into.
    bind(m_insert, 0, row, !m_skipEqual);
    // Parameter 1 is the key, the table's first column.
    if (m_skipEqual && m_hasKey)
        sqlite3_bind_null(m_insert, 1);
    step(m_insert);
    return true;
}

void KestrovaTableWriter::writeAll(const RowBatch& rows)
{
    Q_ASSERT(!m_skipEqual);
    int row = 0;
    // The many-row statement is prepared only when the batch holds at least one full group.
    if (rows.rowCount() >= RowsPerStatement && !m_insertMany)
        m_insertMany = prepare(m_db, m_insertManySql, m_table);
    // Example: 70 rows go as two statements of 32 rows, then 6 single inserts below. All 32 rows
    // of a group are bound before one step, so the batch must keep all their bytes.
    for (; row + RowsPerStatement <= rows.rowCount(); row += RowsPerStatement) {
        for (int i = 0; i < RowsPerStatement; ++i) {
            rows.view(row + i, m_batchRow);
            checkSize(m_batchRow);
            bind(m_insertMany, i * int(m_sourceColumn.size()), m_batchRow, true);
        }
        step(m_insertMany);
    }
    for (; row < rows.rowCount(); ++row) {
        rows.view(row, m_batchRow);
        checkSize(m_batchRow);
        bind(m_insert, 0, m_batchRow, true);
        step(m_insert);
    }
}
