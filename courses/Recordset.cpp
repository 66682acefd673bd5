#include "courses/Recordset.h"

#include "courses/ReadingOnly.h"
#include "courses/SqliteConnection.h"
#include "courses/StatementText.h"
#include "courses/StatementWatch.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Failure numbers. Where the windows know an ADO number for a case, that number; for a failure
// SQLite reports, SQLite's own result code (1 SQL error, 8 read-only, 11 damaged, 26 not a database).
constexpr long ErrBadArgument = 3001;       // unknown bookmark
constexpr long ErrNoCurrentRecord = 3021;   // BOF, EOF or a deleted row
constexpr long ErrCannotUpdate = 3251;      // calculated column, row of several tables
constexpr long ErrNoSuchField = 3265;
constexpr long ErrClosed = 3704;            // also when there is no statement to run
constexpr long ErrNoConnection = 3709;      // database not open, or SQLite gave no code
constexpr long ErrRowChanged = -2147217864; // the row changed or went since it was read

AppError noCurrentRecord()
{
    return AppError(ErrNoCurrentRecord,
                    QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                   "Requested operation requires a current record."));
}

AppError rowChanged()
{
    return AppError(ErrRowChanged, QStringLiteral("Row cannot be located for updating. "
                                                  "Some values may have been changed since it was last read."));
}

AppError sqlFailure(const QSqlError& error)
{
    bool isNumber = false;
    long number = error.nativeErrorCode().toLong(&isNumber);
    if (!isNumber || number == 0)
        number = ErrNoConnection;
    QString description = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (description.trimmed().isEmpty())
        description = QStringLiteral("The database could not run the statement.");
    return AppError(number, description);
}

QString quotedName(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Exact: "05" against 5 counts as a change. A needless write is harmless, a missed one loses an edit.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.metaType() == b.metaType() && a == b;
}

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw sqlFailure(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw sqlFailure(query.lastError());
    return query;
}

void runUnchecked(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        qWarning("Recordset: %s failed: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

bool insideTransaction(const QSqlDatabase& db)
{
    sqlite3* connection = sqliteConnection(db);
    return connection && !sqlite3_get_autocommit(connection);
}

// All or nothing: a row spread over several tables is never half written. A write outside any
// transaction is its own; when it cannot be committed (another program reading the file keeps
// SQLite from writing to it), the whole of it is rolled back, since a connection left inside it
// would take every later write into a transaction that is never committed.
template <typename Write>
void inTransaction(const QSqlDatabase& db, Write&& write)
{
    const bool ownTransaction = !insideTransaction(db);
    run(db, QStringLiteral("SAVEPOINT recordset_write"));
    try {
        write();
        run(db, QStringLiteral("RELEASE recordset_write"));
    } catch (...) {
        if (!ownTransaction) {
            runUnchecked(db, QStringLiteral("ROLLBACK TO recordset_write"));
            runUnchecked(db, QStringLiteral("RELEASE recordset_write"));
        } else if (insideTransaction(db)) {
            runUnchecked(db, QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

AppError statementRefused()
{
    return AppError(Recordset::StatementRefused, QStringLiteral("The statement would do more than read, so it was "
                                                                "not run. Nothing was changed."));
}

AppError tooMuchToRead(const Recordset::Ceiling& ceiling)
{
    return AppError(Recordset::ReadingTooLarge,
                    QStringLiteral("The statement reads more than Kestrova holds at once (%L1 rows, %L2 MB in all, or "
                                   "%L3 MB in one value), so it was stopped and none of its rows are shown. Narrow it, "
                                   "for example with WHERE or LIMIT, and run it again.")
                        .arg(ceiling.rows)
                        .arg(ceiling.bytes >> 20)
                        .arg(ceiling.valueBytes >> 20));
}

// A statement that failed while its rows were read: stopped, grown past the ceiling, or SQLite's own failure.
AppError readingFailure(const QSqlError& error, const StatementWatch& watch, const Recordset::Ceiling& ceiling)
{
    if (watch.stopped())
        return AppError(Recordset::ReadingStopped,
                        QStringLiteral("The statement was stopped before all its rows were read, so none are shown."));
    if (error.nativeErrorCode() == QString::number(SQLITE_TOOBIG))
        return tooMuchToRead(ceiling);
    return sqlFailure(error);
}

// Why the rows after the first count could not be read, when the set keeps those.
QString cutShort(const AppError& error, qint64 count, const Recordset::Ceiling& ceiling)
{
    switch (error.number()) {
    case Recordset::ReadingStopped:
        return QStringLiteral("The reading was stopped after %L1 rows; only those are shown.").arg(count);
    case Recordset::ReadingTooLarge:
        return QStringLiteral("The statement reads more than Kestrova holds at once (%L1 rows, %L2 MB in all, or %L3 "
                              "MB in one value), so only its first %L4 rows are shown. Narrow it, for example with "
                              "WHERE or LIMIT, and run it again.")
            .arg(ceiling.rows)
            .arg(ceiling.bytes >> 20)
            .arg(ceiling.valueBytes >> 20)
            .arg(count);
    default:
        return QStringLiteral("Only the first %L1 rows could be read: %2").arg(count).arg(error.description());
    }
}

// Roughly what a row takes in memory as held here: its values and the texts and blobs they hold.
qint64 heldBytes(const QVector<QVariant>& values)
{
    constexpr qint64 sharedDataHeader = 32;
    constexpr qint64 rowItself = 80; // bookmark, rowid, the two lists of values, flags
    qint64 bytes = rowItself + sharedDataHeader + values.size() * qint64(sizeof(QVariant));
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::QString)
            bytes += sharedDataHeader + static_cast<const QString*>(value.constData())->size() * qint64(sizeof(QChar));
        else if (value.typeId() == QMetaType::QByteArray)
            bytes += sharedDataHeader + static_cast<const QByteArray*>(value.constData())->size();
    }
    return bytes;
}

}

Recordset::Recordset(QObject* parent)
    : QObject(parent)
{
}

void Recordset::setCeiling(const Ceiling& ceiling)
{
    m_ceiling = ceiling;
}

void Recordset::setRowsReadAtOnce(int rows)
{
    m_rowsReadAtOnce = qMax(0, rows);
}

void Recordset::setReadAsNeeded(bool asNeeded)
{
    m_readAsNeeded = asNeeded;
}

void Recordset::open(const QString& sql, const QSqlDatabase& db, const ReadingProgress& progress)
{
    if (m_open)
        writeCurrentRow(); // a failed write leaves the set as it was
    close();
    m_sql = sql;
    m_connectionName = db.connectionName();
    readRows(progress);
    m_open = true;
    standOnFirst();
    Q_EMIT moveComplete();
    if (!m_reading)
        Q_EMIT readingFinished();
}

bool Recordset::isOpen() const
{
    return m_open;
}

bool Recordset::allRowsRead() const
{
    return !m_reading;
}

void Recordset::readMoreRows(int rows, const ReadingProgress& progress)
{
    if (!m_reading || m_fetching)
        return;
    const QSqlDatabase db = database();
    QVector<Row> read;
    bool more = false;
    QString failure;
    m_fetching = true;
    if (!db.isOpen()) {
        failure = cutShort(AppError(ErrNoConnection, QStringLiteral("The course database is not open.")),
                           m_reading->rowsRead, m_ceiling);
    } else {
        const ReadingOnly readingOnly(db);
        std::function<bool()> carryOn;
        if (progress)
            carryOn = [&] { return progress(m_rows.size() + read.size()); };
        const StatementWatch watch(db, m_ceiling.valueBytes, carryOn);
        try {
            more = fetchRows(*m_reading, read, qMax(1, rows), watch);
        } catch (const AppError& error) {
            failure = cutShort(error, m_reading->rowsRead, m_ceiling);
        }
    }
    m_fetching = false;
    m_rows += read;
    if (more && failure.isEmpty())
        return;
    m_reading.reset();
    if (!failure.isEmpty())
        Q_EMIT readingCutShort(failure);
    Q_EMIT readingFinished();
}

void Recordset::readAllRows(const ReadingProgress& progress)
{
    constexpr int rowsAtATime = 1000;
    while (m_reading && !m_fetching)
        readMoreRows(rowsAtATime, progress);
}

int Recordset::rowsRead() const
{
    requireOpen();
    return m_rows.size();
}

bool Recordset::hasRows() const
{
    requireOpen();
    readRowsUpTo(1);
    return !m_rows.isEmpty();
}

// Reading on changes what the set holds only as the statement always had it, so it is done from
// the const readers too.
void Recordset::readRowsUpTo(int count) const
{
    auto* self = const_cast<Recordset*>(this);
    while (self->m_reading && !self->m_fetching && self->m_rows.size() < count)
        self->readMoreRows(count - self->m_rows.size());
}

int Recordset::recordCount() const
{
    requireOpen();
    if (m_reading)
        const_cast<Recordset*>(this)->readAllRows();
    return m_rows.size();
}

bool Recordset::bof() const
{
    requireOpen();
    return m_rows.isEmpty() || m_place == Place::BeforeFirst;
}

bool Recordset::eof() const
{
    requireOpen();
    return m_rows.isEmpty() || m_place == Place::AfterLast;
}

void Recordset::moveFirst()
{
    requireOpen();
    writeCurrentRow();
    standOnFirst();
    Q_EMIT moveComplete();
}

void Recordset::moveLast()
{
    requireOpen();
    writeCurrentRow();
    readAllRows();
    if (m_rows.isEmpty())
        standOn(Place::BeforeFirst);
    else
        standOn(Place::OnRow, m_rows.size() - 1);
    Q_EMIT moveComplete();
}

void Recordset::moveNext()
{
    requireOpen();
    switch (m_place) {
    case Place::OnRow:
        writeCurrentRow();
        readRowsUpTo(m_index + 2);
        if (m_index + 1 < m_rows.size())
            standOn(Place::OnRow, m_index + 1);
        else
            standOn(Place::AfterLast);
        break;
    case Place::BeforeFirst:
        if (m_rows.isEmpty())
            throw noCurrentRecord();
        standOn(Place::OnRow, 0);
        break;
    case Place::AfterLast:
        throw noCurrentRecord();
    case Place::AfterDelete:
        readRowsUpTo(m_index + 1);
        if (m_index < m_rows.size())
            standOn(Place::OnRow, m_index);
        else
            standOn(Place::AfterLast);
        break;
    }
    Q_EMIT moveComplete();
}

void Recordset::movePrevious()
{
    requireOpen();
    switch (m_place) {
    case Place::OnRow:
        writeCurrentRow();
        if (m_index > 0)
            standOn(Place::OnRow, m_index - 1);
        else
            standOn(Place::BeforeFirst);
        break;
    case Place::AfterLast:
        if (m_rows.isEmpty())
            throw noCurrentRecord();
        standOn(Place::OnRow, m_rows.size() - 1);
        break;
    case Place::BeforeFirst:
        throw noCurrentRecord();
    case Place::AfterDelete:
        if (m_index > 0)
            standOn(Place::OnRow, m_index - 1);
        else
            standOn(Place::BeforeFirst);
        break;
    }
    Q_EMIT moveComplete();
}

void Recordset::setAbsolutePosition(int position)
{
    requireOpen();
    readRowsUpTo(position);
    if (position < 1 || position > m_rows.size())
        throw AppError(ErrBadArgument, QStringLiteral("Arguments are of the wrong type, are out of acceptable "
                                                      "range, or are in conflict with one another."));
    writeCurrentRow();
    standOn(Place::OnRow, position - 1);
    Q_EMIT moveComplete();
}

int Recordset::absolutePosition() const
{
    requireOpen();
    switch (m_place) {
    case Place::OnRow:
        return m_index + 1;
    case Place::BeforeFirst:
        return m_rows.isEmpty() ? PositionUnknown : PositionBeforeFirst;
    case Place::AfterLast:
        return m_rows.isEmpty() ? PositionUnknown : PositionAfterLast;
    case Place::AfterDelete:
        break;
    }
    return PositionUnknown;
}

qint64 Recordset::bookmark() const
{
    requireOpen();
    return currentRow().bookmark;
}

void Recordset::setBookmark(qint64 bookmark)
{
    requireOpen();
    if (indexOfBookmark(bookmark) < 0)
        throw AppError(ErrBadArgument, QStringLiteral("Arguments are of the wrong type, are out of acceptable range, "
                                                      "or are in conflict with one another."));
    writeCurrentRow();
    standOn(Place::OnRow, indexOfBookmark(bookmark));
    Q_EMIT moveComplete();
}

void Recordset::addNew()
{
    requireOpen();
    writeCurrentRow();
    // The new row goes after every row of the statement, and is written with it done.
    readAllRows();
    m_placeBeforeAdd = m_place;
    m_indexBeforeAdd = m_index;
    Row row;
    row.bookmark = m_nextBookmark++;
    row.values.resize(m_columns.size());
    row.asRead = row.values;
    row.isNew = true;
    m_rows.append(row);
    standOn(Place::OnRow, m_rows.size() - 1);
    Q_EMIT moveComplete();
}

QStringList Recordset::fieldNames() const
{
    requireOpen();
    QStringList names;
    for (const Column& column : m_columns)
        names << column.name;
    return names;
}

bool Recordset::hasField(const QString& name) const
{
    requireOpen();
    return std::any_of(m_columns.cbegin(), m_columns.cend(), [&](const Column& column) {
        return column.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void Recordset::setFirstRowHandler(std::function<void(const QSqlRecord&)> handler)
{
    m_firstRowHandler = std::move(handler);
}

QVariant Recordset::fieldAt(int position, const QString& name) const
{
    requireOpen();
    return fieldAt(position, columnIndex(name));
}

QVariant Recordset::fieldAt(int position, int column) const
{
    requireOpen();
    readRowsUpTo(position);
    if (position < 1 || position > m_rows.size())
        throw noCurrentRecord();
    holdRow(position - 1);
    return m_rows.at(position - 1).values.at(column);
}

QVariant Recordset::field(const QString& name) const
{
    requireOpen();
    const int column = columnIndex(name);
    return currentRow().values.at(column);
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    requireOpen();
    const int column = columnIndex(name);
    Row& row = currentRow();
    if (sameValue(row.values.at(column), value))
        return;
    if (m_columns.at(column).tableColumn.isEmpty())
        throw AppError(ErrCannotUpdate, QStringLiteral("Field '%1' cannot be updated: the query calculates or renames "
                                                       "it, so it is not a column of a table.")
                                            .arg(name));
    row.values[column] = value;
}

bool Recordset::hasPendingChanges() const
{
    requireOpen();
    if (m_place != Place::OnRow)
        return false;
    const Row& row = m_rows.at(m_index);
    return row.isNew || !changedColumns(row).isEmpty();
}

bool Recordset::currentRowIsNew() const
{
    requireOpen();
    return m_place == Place::OnRow && m_rows.at(m_index).isNew;
}

void Recordset::updateBatch()
{
    requireOpen();
    writeCurrentRow();
}

void Recordset::cancelUpdate()
{
    requireOpen();
    if (m_place != Place::OnRow)
        return;
    Row& row = m_rows[m_index];
    if (!row.isNew) {
        row.values = row.asRead;
        return;
    }
    // An added row is always the last one: nothing else can be added while it is current.
    m_rows.removeLast();
    standOn(m_placeBeforeAdd, m_indexBeforeAdd);
    Q_EMIT moveComplete();
}

void Recordset::deleteCurrent()
{
    requireOpen();
    readAllRows();
    if (!currentRow().isNew)
        deleteRow(currentRow());
    m_rows.removeAt(m_index);
    standOn(Place::AfterDelete, m_index);
    Q_EMIT moveComplete();
}

void Recordset::requery(const ReadingProgress& progress)
{
    requireOpen();
    writeCurrentRow();
    try {
        readRows(progress);
    } catch (const AppError&) {
        close();
        throw;
    }
    standOnFirst();
    Q_EMIT moveComplete();
    if (!m_reading)
        Q_EMIT readingFinished();
}

QSqlDatabase Recordset::database() const
{
    // Found by name each time: a window that closes its database first gets an error, not a crash.
    return QSqlDatabase::database(m_connectionName, false);
}

void Recordset::requireOpen() const
{
    if (!m_open)
        throw AppError(ErrClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

const Recordset::Row& Recordset::currentRow() const
{
    if (m_place != Place::OnRow)
        throw noCurrentRecord();
    holdRow(m_index);
    return m_rows.at(m_index);
}

Recordset::Row& Recordset::currentRow()
{
    if (m_place != Place::OnRow)
        throw noCurrentRecord();
    holdRow(m_index);
    return m_rows[m_index];
}

int Recordset::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw AppError(ErrNoSuchField, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                  "requested name or ordinal."));
}

int Recordset::indexOfBookmark(qint64 bookmark) const
{
    const auto found = std::lower_bound(m_rows.cbegin(), m_rows.cend(), bookmark,
                                        [](const Row& row, qint64 wanted) { return row.bookmark < wanted; });
    if (found == m_rows.cend() || found->bookmark != bookmark)
        return -1;
    return int(found - m_rows.cbegin());
}

QStringList Recordset::baseTables() const
{
    QStringList tables;
    for (const Column& column : m_columns) {
        if (!column.table.isEmpty() && !tables.contains(column.table))
            tables << column.table;
    }
    return tables;
}

QVector<int> Recordset::changedColumns(const Row& row) const
{
    QVector<int> changed;
    // A row let go of had nothing pending: such a row is never let go of.
    if (!row.held)
        return changed;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!sameValue(row.values.at(i), row.asRead.at(i)))
            changed << i;
    }
    return changed;
}

// The rowid of the first row of the table holding the values the row was read with: a row is found
// again without a key. BINARY, so that 'abc' does not find 'ABC' in a NOCASE column.
QString Recordset::rowLocator(const QString& table, const Row& row, QVariantList& values) const
{
    QStringList conditions;
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& column = m_columns.at(i);
        if (column.table != table || column.tableColumn.isEmpty())
            continue;
        conditions << quotedName(column.tableColumn) + QStringLiteral(" IS ? COLLATE BINARY");
        values << row.asRead.at(i);
    }
    if (conditions.isEmpty())
        throw AppError(ErrCannotUpdate, QStringLiteral("The row cannot be found again in table '%1': the query shows "
                                                       "none of its columns by their own names.")
                                            .arg(table));
    return QStringLiteral("(SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
        .arg(quotedName(table), conditions.join(QStringLiteral(" AND ")));
}

void Recordset::readRows(const ReadingProgress& progress)
{
    m_reading.reset();
    m_heldRows.clear();
    m_keyedTable.clear();
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw AppError(ErrNoConnection, QStringLiteral("The course database is not open."));

    if (m_sql.trimmed().isEmpty())
        throw AppError(ErrClosed, QStringLiteral("There is no statement to run."));
    const QString statement = withoutEmptyTail(db, m_sql);
    const bool keyed = m_readAsNeeded && splitForReadingAsNeeded(statement);

    QSqlRecord record;
    QVector<Row> rows;
    auto reading = std::make_unique<Reading>(db);
    bool more = false;
    {
        // Whatever the text, it runs only if it reads, and only as far as the ceiling: it may
        // come straight from the user.
        const ReadingOnly readingOnly(db);
        std::function<bool()> carryOn;
        if (progress)
            carryOn = [&] { return progress(rows.size()); };
        const StatementWatch watch(db, m_ceiling.valueBytes, carryOn);
        QSqlQuery& query = reading->query;
        query.setForwardOnly(true);
        if (!query.prepare(keyed ? m_keysStatement : statement))
            throw readingOnly.refusedSomething() ? statementRefused()
                                                 : readingFailure(query.lastError(), watch, m_ceiling);
        switch (ReadingOnly::effectOf(query)) {
        case ReadingOnly::Effect::Nothing:
            throw AppError(ErrClosed, QStringLiteral("There is no statement to run."));
        case ReadingOnly::Effect::MoreThanReading:
            throw statementRefused();
        case ReadingOnly::Effect::ReadsRows:
            break;
        }
        if (!query.exec())
            throw readingFailure(query.lastError(), watch, m_ceiling);
        if (!keyed) {
            record = query.record();
            reading->columnCount = record.count();
        }
        more = fetchRows(*reading, rows, m_rowsReadAtOnce, watch);
    }
    if (!keyed)
        takeColumns(record, db);
    m_rows = std::move(rows);
    if (more)
        m_reading = std::move(reading);
}

void Recordset::takeColumns(const QSqlRecord& record, const QSqlDatabase& db)
{
    // Reading a table's columns is a PRAGMA of the driver's own: once the guard on the typed
    // statement is gone (the statement itself may still have rows to give).
    QVector<Column> columns;
    QHash<QString, QSqlRecord> tableRecords;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        Column column{field.name(), field.tableName(), QString()};
        if (!column.table.isEmpty()) {
            if (!tableRecords.contains(column.table))
                tableRecords.insert(column.table, db.record(column.table));
            // A renamed column ("Judge AS Referee") matches none and so stays read-only.
            const QSqlRecord& tableRecord = tableRecords[column.table];
            for (int c = 0; c < tableRecord.count(); ++c) {
                if (tableRecord.fieldName(c).compare(column.name, Qt::CaseInsensitive) == 0)
                    column.tableColumn = tableRecord.fieldName(c);
            }
        }
        columns << column;
    }
    m_columns = std::move(columns);
}

// "select <columns> from <table> <the rest>" reads the same rows, in the same order, as
// "select rowid from <table> <the rest>", and a row's values are "select <columns> from <table>
// where rowid = ...". Only where every column is one of that table's own: a calculated or renamed
// column could depend on other rows (an aggregate), and a join or grouping has no one rowid.
bool Recordset::splitForReadingAsNeeded(const QString& statement)
{
    m_keyedTable.clear();
    static const QRegularExpression shape(
        QStringLiteral("^\\s*select\\s+(.+?)\\s+from\\s+(\\w+)(\\s.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression severalRows(QStringLiteral("^distinct\\b|\\b(join|group\\s+by|union|having)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch parts = shape.match(statement);
    if (!parts.hasMatch() || severalRows.match(parts.captured(1)).hasMatch()
        || severalRows.match(parts.captured(3)).hasMatch())
        return false;
    const QString columnsText = parts.captured(1);
    const QString table = parts.captured(2);

    const QSqlDatabase db = database();
    QSqlRecord record;
    {
        const ReadingOnly readingOnly(db);
        QSqlQuery columns(db);
        columns.setForwardOnly(true);
        if (!columns.exec(QStringLiteral("select %1 from %2 where 0").arg(columnsText, table)))
            return false;
        record = columns.record();
    }
    takeColumns(record, db);
    if (m_columns.isEmpty())
        return false;
    for (const Column& column : std::as_const(m_columns)) {
        if (column.table.compare(table, Qt::CaseInsensitive) != 0 || column.tableColumn.isEmpty())
            return false;
    }
    m_keyedTable = table;
    m_keyedColumns = columnsText;
    m_keysStatement = QStringLiteral("select rowid from ") + table + parts.captured(3);
    return true;
}

void Recordset::holdRow(int index) const
{
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).held)
        return;
    auto* self = const_cast<Recordset*>(this);
    // The rows around it are read with it: the next move, or the next lines of a grid, want them.
    const int first = index - index % rowsReadTogether;
    const int last = qMin(int(m_rows.size()), first + rowsReadTogether);
    QHash<qint64, int> indexOfRowid;
    QStringList rowids;
    for (int i = first; i < last; ++i) {
        if (!m_rows.at(i).held) {
            indexOfRowid.insert(m_rows.at(i).rowid, i);
            rowids << QString::number(m_rows.at(i).rowid);
        }
    }
    // The rowids are numbers read from the library: spliced, they make one statement for them all.
    // The columns are the table's own, as checked when the statement was opened.
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select rowid, %1 from %2 where rowid in (%3)")
                        .arg(m_keyedColumns, m_keyedTable, rowids.join(QLatin1Char(',')))))
        throw sqlFailure(query.lastError());
    while (query.next()) {
        const int at = indexOfRowid.take(query.value(0).toLongLong());
        Row& row = self->m_rows[at];
        row.values.resize(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c)
            row.values[c] = query.value(c + 1);
        row.asRead = row.values;
        row.held = true;
        self->m_heldRows.push_back(row.bookmark);
    }
    if (query.lastError().isValid())
        throw sqlFailure(query.lastError());
    // Gone from the table since the statement listed it: shown empty, and a write to it finds
    // the row changed.
    for (int at : std::as_const(indexOfRowid)) {
        Row& row = self->m_rows[at];
        row.values = QVector<QVariant>(m_columns.size());
        row.asRead = row.values;
        row.held = true;
        self->m_heldRows.push_back(row.bookmark);
    }
    self->letGoOfRowsNotUsed();
}

void Recordset::letGoOfRowsNotUsed()
{
    // The oldest read first; the current row, and any with a change not yet written, are kept.
    for (size_t looked = m_heldRows.size(); m_heldRows.size() > size_t(mostRowsHeld) && looked > 0; --looked) {
        const qint64 bookmark = m_heldRows.front();
        m_heldRows.pop_front();
        const int index = indexOfBookmark(bookmark);
        if (index < 0)
            continue; // deleted
        Row& row = m_rows[index];
        const bool inUse = (m_place == Place::OnRow && index == m_index) || row.isNew || !changedColumns(row).isEmpty();
        if (inUse) {
            m_heldRows.push_back(bookmark);
            continue;
        }
        row.values = QVector<QVariant>();
        row.asRead = QVector<QVariant>();
        row.held = false;
    }
}

int Recordset::rowsHeld() const
{
    requireOpen();
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return row.held; }));
}

bool Recordset::fetchRows(Reading& reading, QVector<Row>& rows, int limit, const StatementWatch& watch)
{
    QSqlQuery& query = reading.query;
    const bool keysOnly = !m_keyedTable.isEmpty();
    for (int read = 0; limit == 0 || read < limit; ++read) {
        if (!query.next()) {
            if (query.lastError().isValid())
                throw readingFailure(query.lastError(), watch, m_ceiling);
            return false;
        }
        Row row;
        row.bookmark = m_nextBookmark++;
        if (keysOnly) {
            // Only the key is held until the row is wanted, whatever the row holds: no ceiling.
            row.rowid = query.value(0).toLongLong();
            row.held = false;
            rows << std::move(row);
            ++reading.rowsRead;
            continue;
        }
        if (reading.rowsRead == 0 && m_firstRowHandler)
            m_firstRowHandler(query.record());
        row.values.reserve(reading.columnCount);
        for (int i = 0; i < reading.columnCount; ++i)
            row.values << query.value(i);
        row.asRead = row.values;
        reading.bytesHeld += heldBytes(row.values);
        if (reading.rowsRead >= m_ceiling.rows || reading.bytesHeld > m_ceiling.bytes)
            throw tooMuchToRead(m_ceiling);
        rows << std::move(row);
        ++reading.rowsRead;
    }
    return true;
}

void Recordset::close()
{
    m_reading.reset();
    m_heldRows.clear();
    m_keyedTable.clear();
    m_open = false;
    m_columns.clear();
    m_rows.clear();
    standOn(Place::BeforeFirst);
}

void Recordset::standOnFirst()
{
    if (m_rows.isEmpty())
        standOn(Place::BeforeFirst);
    else
        standOn(Place::OnRow, 0);
}

void Recordset::standOn(Place place, int index)
{
    m_place = place;
    m_index = index;
}

void Recordset::setWriteWrapper(WriteWrapper wrapper)
{
    m_writeWrapper = std::move(wrapper);
}

void Recordset::wrapWrite(const Write& write, const std::function<void()>& doWrite)
{
    if (m_writeWrapper)
        m_writeWrapper(write, doWrite);
    else
        doWrite();
}

void Recordset::writeCurrentRow()
{
    if (m_place != Place::OnRow)
        return;
    if (!m_rows.at(m_index).isNew && changedColumns(m_rows.at(m_index)).isEmpty())
        return;
    // Nothing is written while the statement is under way: a changed row could come round again.
    readAllRows();
    Q_EMIT willChangeRecord();

    Row& row = m_rows[m_index];
    QVector<QVariant> written = row.values;
    qint64 rowid = row.rowid;
    Write write;
    write.kind = row.isNew ? Write::Kind::Add : Write::Kind::Change;
    for (int i : changedColumns(row))
        write.columns << m_columns.at(i).name;
    wrapWrite(write, [&] {
        inTransaction(database(), [&] {
            if (row.isNew)
                written = insertRow(row, &rowid);
            else
                updateRow(row);
        });
    });
    row.values = written;
    row.asRead = written;
    row.isNew = false;
    row.rowid = rowid;
}

QVector<QVariant> Recordset::insertRow(const Row& row, qint64* rowid)
{
    const QVector<int> changed = changedColumns(row);
    QStringList tables;
    for (int i : changed) {
        if (!tables.contains(m_columns.at(i).table))
            tables << m_columns.at(i).table;
    }
    if (tables.isEmpty())
        tables = baseTables(); // nothing set: an empty row of the one table shown
    if (tables.size() != 1)
        throw AppError(ErrCannotUpdate, QStringLiteral("The new row cannot be added: it must belong to exactly one "
                                                       "table, and it has columns of %1.")
                                            .arg(tables.isEmpty() ? QStringLiteral("none")
                                                                  : tables.join(QStringLiteral(", "))));
    const QString table = tables.first();

    QStringList names;
    QStringList marks;
    QVariantList values;
    for (int i : changed) {
        names << quotedName(m_columns.at(i).tableColumn);
        marks << QStringLiteral("?");
        values << row.values.at(i);
    }
    const QString insertSql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedName(table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quotedName(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const QVariant inserted = run(database(), insertSql, values).lastInsertId();
    *rowid = inserted.toLongLong();

    // Read back what the database made of the row: the new CourseId, defaults, stored text.
    QStringList readNames;
    QVector<int> readColumns;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).table == table && !m_columns.at(i).tableColumn.isEmpty()) {
            readNames << quotedName(m_columns.at(i).tableColumn);
            readColumns << i;
        }
    }
    QVector<QVariant> written = row.values;
    if (readNames.isEmpty())
        return written;
    QSqlQuery readBack = run(database(),
                             QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                 .arg(readNames.join(QStringLiteral(", ")), quotedName(table)),
                             {inserted});
    if (!readBack.next())
        throw AppError(ErrCannotUpdate, QStringLiteral("The new row of table '%1' cannot be read back.").arg(table));
    for (int k = 0; k < readColumns.size(); ++k)
        written[readColumns.at(k)] = readBack.value(k);
    return written;
}

void Recordset::updateRow(const Row& row)
{
    const QVector<int> changed = changedColumns(row);
    QStringList tables;
    for (int i : changed) {
        if (!tables.contains(m_columns.at(i).table))
            tables << m_columns.at(i).table;
    }
    for (const QString& table : tables) {
        QStringList assignments;
        QVariantList values;
        for (int i : changed) {
            if (m_columns.at(i).table != table)
                continue;
            assignments << quotedName(m_columns.at(i).tableColumn) + QStringLiteral(" = ?");
            values << row.values.at(i);
        }
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ")
                                .arg(quotedName(table), assignments.join(QStringLiteral(", ")))
            + rowLocator(table, row, values);
        if (run(database(), sql, values).numRowsAffected() == 0)
            throw rowChanged();
    }
}

void Recordset::deleteRow(const Row& row)
{
    // Refused for a join: removing a course together with a dog's result is never what a click means.
    const QStringList tables = baseTables();
    if (tables.size() != 1)
        throw AppError(ErrCannotUpdate, QStringLiteral("The row cannot be deleted here: it comes from %1 tables.")
                                            .arg(tables.isEmpty() ? QStringLiteral("no") : QString::number(tables.size())));
    QVariantList values;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ").arg(quotedName(tables.first()))
        + rowLocator(tables.first(), row, values);
    Q_EMIT willChangeRecord();
    wrapWrite(Write{Write::Kind::Delete, {}}, [&] {
        inTransaction(database(), [&] {
            if (run(database(), sql, values).numRowsAffected() == 0)
                throw rowChanged();
        });
    });
}
