/*
 * Merges another library into the current one inside a single write transaction that holds one
 * history entry. The source is either a Kestrova SQLite file, read by readKestrovaLibrary, or a
 * database of the earlier program, read by LegacyReader::read. Both drive the same handlers, which
 * write each row through a KestrovaTableWriter that skips rows equal to ones already held. The
 * handlers also count the rows that came, were skipped or could not be read, and check those
 * counts against the table's own row count. Once both tables are in, the register of dogs is
 * filled from the results. Any failure rolls everything back and is thrown as an AppError that
 * starts with "Nothing of".
 */
#include "legacy/LibraryMerge.h"

#include "app/AppError.h"
#include "courses/CourseDatabase.h"
#include "courses/SqliteConnection.h"
#include "dogs/DogRegister.h"
#include "dogs/SchemaUpgrade.h"
#include "history/HistoryChange.h"
#include "legacy/KestrovaTableWriter.h"
#include "legacy/LegacyFormat.h"
#include "legacy/LegacyReader.h"
#include "legacy/TableCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <optional>

#include <QScopeGuard>

namespace LibraryMerge {

namespace {

constexpr long ErrNotLibrary = 3343;
constexpr long ErrSameFile = 3045;
constexpr long ErrRowsDiffer = 3021;
// The progress is called when done reaches a multiple of this, so once every 2000 rows rather than
// for each one.
constexpr qint64 rowsPerProgress = 2000;

// These are the first 16 bytes of every SQLite 3 file, the closing zero included.
const QByteArray sqliteHeader("SQLite format 3\0", 16);

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

AppError nothingMerged(long number, const QString& source, const QString& why)
{
    return AppError(number, QStringLiteral("Nothing of %1 was imported: %2 The library was left as it was.")
                                .arg(native(source), why));
}

AppError stopped()
{
    return AppError(Stopped, QStringLiteral("The import was stopped. The library was left as it was."));
}

// A file that cannot be opened, or that is shorter than 16 bytes, is not taken as a Kestrova
// library, so the merge then tries the earlier program's format.
bool isKestrovaLibrary(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == sqliteHeader;
}

// The failure is already worded by nothingMerged, so the catch in merge rethrows it unchanged,
// recognising it by its "Nothing of" opening.
void exec(sqlite3* db, const char* sql, const QString& source)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw nothingMerged(sqlite3_extended_errcode(db), source, QStringLiteral("the library could not be written (%1).").arg(why));
    }
}

// Reads the two tables of another Kestrova library, through the same handlers as the reader's.
void readKestrovaLibrary(const QString& source, const LegacyReader::Handlers& handlers)
{
    sqlite3* db = nullptr;
    // The guard closes the handle on every way out, also when the open fails; sqlite3_close_v2
    // does nothing with a null handle.
    const auto closing = qScopeGuard([&] { sqlite3_close_v2(db); });
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw AppError(ErrNotLibrary, QStringLiteral("it cannot be opened (%1).").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    for (const char* table : {"Courses", "DogData"}) {
        sqlite3_stmt* statement = nullptr;
        // Ordering by rowid gives the rows in the order they were stored.
        const QByteArray sql = QByteArray("SELECT * FROM ") + table + " ORDER BY rowid";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(statement);
            throw AppError(ErrNotLibrary, QStringLiteral("it is not a Kestrova library (%1).").arg(why));
        }
        // The guard is set only after a successful prepare; the failure path above finalizes the
        // statement itself.
        const auto finalizing = qScopeGuard([&] { sqlite3_finalize(statement); });
        LegacyReader::Table read;
        read.name = QString::fromLatin1(table);
        const int columns = sqlite3_column_count(statement);
        for (int i = 0; i < columns; ++i)
            read.columns.append({QString::fromUtf8(sqlite3_column_name(statement, i)), 10});
        sqlite3_stmt* count = nullptr;
        // The handlers check the rows read against this count. Where the count cannot be taken,
        // rowCount keeps its default.
        if (sqlite3_prepare_v2(db, (QByteArray("SELECT count(*) FROM ") + table).constData(), -1, &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            read.rowCount = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        handlers.table(read);
        LegacyReader::Row row;
        qint64 rows = 0;
        int code;
        // Every value is read as text. A NULL value has no text, so it is appended as a null
        // pointer with -1 in place of a length.
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            row.clear();
            for (int i = 0; i < columns; ++i) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row.append(text, text ? sqlite3_column_bytes(statement, i) : -1);
            }
            handlers.row(row);
            ++rows;
        }
        // Any end other than SQLITE_DONE, for example a damaged page, fails the import before
        // tableEnd is called.
        if (code != SQLITE_DONE)
            throw AppError(sqlite3_extended_errcode(db),
                           QStringLiteral("its table %1 could not be read (%2).").arg(read.name, QString::fromUtf8(sqlite3_errmsg(db))));
        // tableEnd receives the number of rows actually stepped, and merge compares it with the
        // count taken before.
        handlers.tableEnd(rows);
    }
}

// The rows another Kestrova library holds in its table; 0 where they cannot be counted (reading it
// says why).
qint64 kestrovaRowCount(const QString& source, const char* table)
{
    sqlite3* db = nullptr;
    qint64 rows = 0;
    sqlite3_stmt* count = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, (QByteArray("SELECT count(*) FROM ") + table).constData(), -1, &count, nullptr) == SQLITE_OK
        && sqlite3_step(count) == SQLITE_ROW)
        rows = sqlite3_column_int64(count, 0);
    // Both calls are harmless on a null handle, so they run however far the opening got.
    sqlite3_finalize(count);
    sqlite3_close_v2(db);
    return rows;
}

// For example, came 5, skipped 2 and unreadable 0 give "Courses: 5 imported, 2 skipped as already
// in the library, 0 could not be read."
QString tableLine(const QString& what, const TableReport& table)
{
    return QStringLiteral("%1: %2 imported, %3 skipped as already in the library, %4 could not be read.")
        .arg(what)
        .arg(table.came)
        .arg(table.skipped)
        .arg(table.unreadable);
}

}

QString Report::text() const
{
    // The two summary lines come first, then the reason for each unreadable row, the courses'
    // before the results'.
    QStringList lines{tableLine(QStringLiteral("Courses"), courses), tableLine(QStringLiteral("Results"), results)};
    for (const QString& why : courses.why + results.why)
        lines.append(why);
    return lines.join(QLatin1Char('\n'));
}

Report merge(const QString& source, const QString& coursesTable, const QString& resultsTable,
             const Progress& progress)
{
    const QString library = CourseDatabase::filePath();
    // Comparing canonical paths makes a symbolic link to the library, or a relative path to it,
    // count as the library itself.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(library).canonicalFilePath())
        throw nothingMerged(ErrSameFile, source, QStringLiteral("it is the library itself."));
    const bool fromKestrova = isKestrovaLibrary(source);
    if (!fromKestrova && LegacyFormat::of(source) == LegacyFormat::Kind::None)
        throw nothingMerged(ErrNotLibrary, source,
                            QStringLiteral("it is neither a Kestrova library nor a database of the earlier program."));
    // The progress is one bar over both tables: the results' rows are counted before the courses
    // are read.
    qint64 resultsRows = 0;
    try {
        const auto keepGoing = [&] { return !progress || progress(0, 0); };
        if (fromKestrova) {
            resultsRows = kestrovaRowCount(source, "DogData");
        } else {
            // For the earlier format, both tables are checked before any row is written, so a
            // missing one is named at once; keepGoing lets Stop end the check.
            TableCheck::requireTables(source, {coursesTable, resultsTable}, keepGoing);
            resultsRows = TableCheck::rowCount(source, resultsTable, keepGoing);
        }
    } catch (const AppError& failure) {
        // A stop asked for during the check comes back as LegacyReader::Stopped and is turned into
        // the import's own stopped failure.
        if (failure.number() == LegacyReader::Stopped)
            throw stopped();
        throw nothingMerged(failure.number(), source, failure.description());
    }

    CourseDatabase target;
    try {
        target.open();
    } catch (const AppError& failure) {
        throw nothingMerged(failure.number(), source, failure.description());
    }
    QSqlDatabase db = target.database();
    try {
        // The library must already be at the current schema version; it is not upgraded here.
        SchemaUpgrade::requireCurrent(db, library);
    } catch (const AppError& failure) {
        throw nothingMerged(failure.number(), source, failure.description());
    }
    sqlite3* connection = sqliteConnection(db);
    // Another connection's lock is waited for up to 10 seconds before BEGIN IMMEDIATE fails as
    // busy.
    sqlite3_busy_timeout(connection, 10000);
    // BEGIN IMMEDIATE takes the write lock at once, so no other connection writes to the library
    // until COMMIT or ROLLBACK. It runs before the try, so a failure here has nothing to roll
    // back.
    exec(connection, "BEGIN IMMEDIATE", source);
    // The whole import is one history entry, however many rows it brings.
    std::optional<HistoryChange> change;

    Report report;
    TableReport* tables[2] = {&report.courses, &report.results};
    const QStringList columns[2] = {CourseDatabase::courseColumns(), CourseDatabase::dogColumns()};
    const QString names[2] = {QStringLiteral("Courses"), QStringLiteral("DogData")};
    // The table handler raises this to 0 for the courses and 1 for the results, matching the order
    // of the tables given to the reader. It then indexes tables, columns and names.
    int current = -1;
    qint64 done = 0;
    qint64 total = 0;
    qint64 expected = 0; // the rows of the table being read, as the file counts them
    std::unique_ptr<KestrovaTableWriter> writer;
    const auto keepGoing = [&] { return !progress || progress(done, total); };
    LegacyReader::Handlers handlers;
    handlers.table = [&](const LegacyReader::Table& table) {
        ++current;
        expected = table.rowCount;
        // Worked case: with 300 course rows and resultsRows 1200, the total at the courses is 0 +
        // 300 + 1200 = 1500. At the results, done is 300, so the total is 300 + 1200 = 1500 again
        // and the bar does not jump.
        total = done + table.rowCount + (current == 0 ? resultsRows : 0);
        writer = std::make_unique<KestrovaTableWriter>(connection, names[current], columns[current], table);
        // A row equal to one the library already holds is not written; write then returns false
        // and the row counts as skipped.
        writer->setSkipEqualRows(true);
    };
    // A damaged page may count more rows than the table holds: what it gives beyond is not written.
    const auto countRead = [&] {
        // This runs before the row is counted. With expected 3, the fourth row finds 3 already
        // counted and throws.
        const TableReport& read = *tables[current];
        if (read.came + read.skipped + read.unreadable >= expected)
            throw AppError(ErrRowsDiffer, QStringLiteral("its table for %1 holds %2 rows, but more were read.")
                                              .arg(names[current])
                                              .arg(expected));
    };
    handlers.row = [&](const LegacyReader::Row& row) {
        countRead();
        if (writer->write(row))
            ++tables[current]->came;
        else
            ++tables[current]->skipped;
        // Unreadable rows also raise done, but only a good row can trigger the progress call.
        if (++done % rowsPerProgress == 0 && !keepGoing())
            throw stopped();
    };
    handlers.badRow = [&](qint64 number, const QString& why) {
        countRead();
        ++tables[current]->unreadable;
        ++done;
        tables[current]->why.append(QStringLiteral("Row %1 of %2 could not be read: %3.").arg(number).arg(names[current], why));
    };
    handlers.tableEnd = [&](qint64 sent) {
        // The writer is let go at each table's end, before the counts are checked.
        writer.reset();
        // A damaged page may give rows the table does not hold, or hide some it does.
        const TableReport& read = *tables[current];
        const qint64 rows = read.came + read.skipped + read.unreadable;
        // Both the rows handled and the reader's own count must equal the file's count. For
        // example, expected 100 with 98 of each reports "holds 100 rows, but 98 were read."
        if (rows != expected || sent != expected)
            throw AppError(ErrRowsDiffer, QStringLiteral("its table for %1 holds %2 rows, but %3 were read.")
                                              .arg(names[current])
                                              .arg(expected)
                                              .arg(qMax(rows, sent)));
    };
    handlers.keepGoing = keepGoing;

    try {
        // The change is made inside the try, so on any failure the catch resets it without its
        // commit having been called.
        change.emplace(db, QStringLiteral("Import Library"), QString());
        if (fromKestrova)
            readKestrovaLibrary(source, handlers);
        else
            LegacyReader::read(source, {coursesTable, resultsTable}, handlers);
        // This runs after both tables, inside the same transaction, so the new dogs are undone
        // with the rows if a later step fails.
        DogRegister::insertDogsOfResults(db, QStringLiteral("The register of dogs could not be filled"));
        // This is the last point where Stop is heeded; the progress is called with 0 and 0, so it
        // shows no count.
        if (progress && !progress(0, 0))
            throw stopped();
        change->setDescription(QStringLiteral("Imported %L1 courses and %L2 results from %3")
                                   .arg(report.courses.came)
                                   .arg(report.results.came)
                                   .arg(QFileInfo(source).fileName()));
        // The history entry is committed before the transaction, so both end in the same COMMIT.
        change->commit();
        exec(connection, "COMMIT", source);
    } catch (const AppError& failure) {
        writer.reset();
        change.reset();
        // The writer and the history change are let go first; then the ROLLBACK, whose result is
        // not checked, undoes everything written since BEGIN IMMEDIATE.
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
        if (failure.number() == Stopped || failure.number() == LegacyReader::Stopped)
            throw stopped();
        // Failures already worded by nothingMerged, such as a failed COMMIT, are rethrown as they
        // are; any other failure is wrapped.
        if (failure.description().startsWith(QStringLiteral("Nothing of")))
            throw;
        throw nothingMerged(failure.number(), source, failure.description());
    }
    return report;
}

}
