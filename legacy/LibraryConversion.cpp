#include "legacy/LibraryConversion.h"

#include "app/AppError.h"
#include "app/SafeFile.h"
#include "courses/CourseDatabase.h"
#include "courses/SqliteConnection.h"
#include "dogs/SchemaUpgrade.h"
#include "legacy/KestrovaTableWriter.h"
#include "legacy/LegacyReader.h"
#include "legacy/SameFile.h"
#include "legacy/TableCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace LibraryConversion {

namespace {

constexpr long ErrNotLegacy = 3343;
constexpr long ErrRowsDiffer = 3021;
constexpr long ErrFile = 3051;
// The rows a reader gathers before it takes the connection to write them.
constexpr int BatchRows = 8 * KestrovaTableWriter::RowsPerStatement;
// How often the progress is told while the tables are read.
constexpr std::chrono::milliseconds progressInterval{10};

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

AppError notConverted(long number, const QString& library, const QString& why)
{
    return AppError(number, QStringLiteral("%1 was not converted: %2 It was left as it was.").arg(native(library), why));
}

QString connectionName()
{
    static std::atomic<int> count{0};
    return QStringLiteral("kestrova-conversion-%1").arg(++count);
}

// Runs the statement on the new library; throws AppError saying why it could not be written.
void exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw AppError(sqlite3_extended_errcode(db), QStringLiteral("the new library could not be written (%1).").arg(why));
    }
}

// The same, the failure saying that the library was not converted.
void exec(sqlite3* db, const char* sql, const QString& library)
{
    try {
        exec(db, sql);
    } catch (const AppError& failure) {
        throw notConverted(failure.number(), library, failure.description());
    }
}

qint64 countRows(sqlite3* db, const char* table)
{
    sqlite3_stmt* statement = nullptr;
    qint64 count = -1;
    if (sqlite3_prepare_v2(db, (QByteArray("SELECT count(*) FROM ") + table).constData(), -1, &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

// Steps of SQLite's virtual machine between two words to the progress while the new file is
// checked: a few milliseconds of work.
constexpr int checkStepsPerProgress = 100000;

// PRAGMA integrity_check of the whole new file: "ok", or what is wrong with it. The progress is
// told as the check goes; when it says to stop, so does the check, and `stopped` is set.
QString integrity(sqlite3* db, const Progress& progress, bool& stopped)
{
    struct Check
    {
        const Progress& progress;
        bool& stopped;
    } check{progress, stopped};
    if (progress)
        sqlite3_progress_handler(
            db, checkStepsPerProgress,
            [](void* state) {
                auto* check = static_cast<Check*>(state);
                if (!check->stopped && !check->progress(Stage::Checking, 0, 0))
                    check->stopped = true;
                return check->stopped ? 1 : 0; // not 0 interrupts the check
            },
            &check);
    QStringList problems;
    const int code = sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* found, int, char** values, char**) {
            static_cast<QStringList*>(found)->append(QString::fromUtf8(values[0] ? values[0] : ""));
            return 0;
        },
        &problems, nullptr);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (code != SQLITE_OK && !stopped)
        problems.append(QString::fromUtf8(sqlite3_errstr(code)));
    return problems.join(QStringLiteral("; "));
}

// The connection to the new library, closed and removed however the conversion ends.
class NewLibrary
{
public:
    explicit NewLibrary(const QString& path) : m_name(connectionName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            throw AppError(ErrFile, db.lastError().text());
    }
    ~NewLibrary()
    {
        {
            QSqlDatabase db = database();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Keeps the original under its new name as well, without writing it: a second name for the same
// file where the file system has them, otherwise a copy written whole before it has its name.
void keepOriginal(const QString& library, const QString& kept)
{
    if (isSameFile(kept, library))
        return;
    if (::link(QFile::encodeName(library).constData(), QFile::encodeName(kept).constData()) == 0)
        return;
    const int linkError = errno;
    if (linkError == EEXIST)
        throw notConverted(ErrFile, library, QStringLiteral("%1 appeared meanwhile.").arg(native(kept)));
    QFile original(library);
    SafeFile copy(kept, SafeFile::Existing::Refuse);
    if (!original.open(QIODevice::ReadOnly) || !copy.open())
        throw notConverted(ErrFile, library,
                           QStringLiteral("the original could not be kept as %1 (%2).")
                               .arg(native(kept), QString::fromLocal8Bit(std::strerror(copy.error() ? copy.error() : linkError))));
    while (!original.atEnd()) {
        const QByteArray block = original.read(1 << 20);
        if (block.isEmpty() && original.error() != QFile::NoError)
            break;
        if (!copy.write(block))
            break;
    }
    if (original.error() != QFile::NoError || !copy.commit())
        throw notConverted(ErrFile, library,
                           QStringLiteral("the original could not be kept as %1 (%2).").arg(native(kept), copy.errorString()));
}

AppError moreRowsThanCounted(const QString& table, qint64 counted)
{
    return AppError(ErrRowsDiffer, QStringLiteral("its table for %1 holds %2 rows, but more were read.").arg(table).arg(counted));
}

// One of the two tables, read by its own reader child while the other is read by another.
struct TableRead
{
    QString legacyTable;
    QString kestrovaTable;
    QStringList columns;
    const char* index = nullptr; // made again once the table's rows are in
    std::atomic<qint64> expected{0};
    std::atomic<qint64> written{0};
    qint64 sent = -1;
    QStringList badRows;
    std::exception_ptr failure;
};

// What the two readers share: the one connection to the new file, used by one at a time.
struct SharedWrite
{
    sqlite3* connection = nullptr;
    std::mutex mutex;
    std::atomic<bool> stop{false};
};

// Reads one table into the new file; run in a thread of its own. A failure is kept in the table's
// read, not thrown, and stops the other reader as well.
void readTable(const QString& library, TableRead& read, SharedWrite& shared)
{
    std::unique_ptr<KestrovaTableWriter> writer;
    // Rows are gathered outside the lock and written many at a time.
    RowBatch pending;
    const auto writePending = [&] {
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            writer->writeAll(pending);
        }
        read.written += pending.rowCount();
        pending.clear();
    };
    const auto stopIfAsked = [&] {
        if (shared.stop)
            throw AppError(LegacyReader::Stopped, QStringLiteral("The reading was stopped."));
    };
    LegacyReader::Handlers handlers;
    handlers.table = [&](const LegacyReader::Table& table) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        writer = std::make_unique<KestrovaTableWriter>(shared.connection, read.kestrovaTable, read.columns, table);
        read.expected = table.rowCount;
    };
    qint64 rowsRead = 0;
    handlers.row = [&](const LegacyReader::Row& row) {
        stopIfAsked();
        // A damaged page may count more rows than the table holds: what it gives beyond is not written.
        if (++rowsRead > read.expected)
            throw moreRowsThanCounted(read.kestrovaTable, read.expected);
        pending.add(row);
        if (pending.rowCount() == BatchRows)
            writePending();
    };
    handlers.badRow = [&](qint64 number, const QString& why) {
        if (++rowsRead > read.expected)
            throw moreRowsThanCounted(read.kestrovaTable, read.expected);
        read.badRows.append(QStringLiteral("row %1 of %2: %3").arg(number).arg(read.kestrovaTable, why));
    };
    handlers.tableEnd = [&](qint64 rows) {
        read.sent = rows;
        writePending();
        std::lock_guard<std::mutex> lock(shared.mutex);
        writer.reset();
        // While the other table may still be read.
        exec(shared.connection, read.index);
    };
    handlers.keepGoing = [&] {
        stopIfAsked();
        return true;
    };
    try {
        LegacyReader::read(library, {read.legacyTable}, handlers);
    } catch (...) {
        read.failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(shared.mutex);
    writer.reset();
    if (read.failure)
        shared.stop = true;
}

// The two readers' threads, stopped and waited for however the conversion leaves them.
struct Readers
{
    explicit Readers(SharedWrite& shared) : shared(shared) {}
    ~Readers()
    {
        shared.stop = true;
        for (std::future<void>& thread : threads)
            if (thread.valid())
                thread.wait();
    }
    SharedWrite& shared;
    std::future<void> threads[2];
};

}

QString keptOriginalPath(const QString& library, LegacyFormat::Kind kind)
{
    const QFileInfo info(library);
    const QString base = info.completeBaseName() + QStringLiteral("_original_") + LegacyFormat::shortName(kind);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString path = info.dir().filePath(base + suffix);
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n) {
        // Kept already by a conversion that ended before the new library took the name.
        if (isSameFile(path, library))
            return path;
        path = info.dir().filePath(base + QStringLiteral("_%1").arg(n) + suffix);
    }
    return path;
}

Result convert(const QString& library, const QString& coursesTable, const QString& resultsTable,
               const Progress& progress)
{
    const LegacyFormat::Kind kind = LegacyFormat::of(library);
    if (kind == LegacyFormat::Kind::None)
        throw notConverted(ErrNotLegacy, library, QStringLiteral("it is not a database of the earlier program."));
    const auto keepGoing = [&](Stage stage, qint64 done, qint64 total) {
        if (progress && !progress(stage, done, total))
            throw AppError(Stopped, QStringLiteral("The conversion was stopped. %1 was left as it was.").arg(native(library)));
    };
    // Both tables are read at once, and the first reader to fail stops the other: every table the
    // file lacks is named here, before either begins.
    try {
        TableCheck::requireTables(library, {coursesTable, resultsTable},
                                  [&] { return !progress || progress(Stage::Reading, 0, 0); });
    } catch (const AppError& failure) {
        if (failure.number() == LegacyReader::Stopped)
            throw AppError(Stopped, QStringLiteral("The conversion was stopped. %1 was left as it was.").arg(native(library)));
        throw notConverted(failure.number(), library, failure.description());
    }

    SafeFile part(library, SafeFile::Existing::Replace);
    part.setCompanionSuffixes({QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")});
    QString partPath;
    if (!part.open() || (partPath = part.temporaryPath()).isEmpty())
        throw notConverted(ErrFile, library, QStringLiteral("no new file can be made in its folder (%1).").arg(part.errorString()));

    Result result;
    {
        NewLibrary newLibrary(partPath);
        QSqlDatabase db = newLibrary.database();
        CourseDatabase::createSchema(db, partPath);
        SchemaUpgrade::upgrade(db, partPath); // empty yet: no copy is made before
        sqlite3* connection = sqliteConnection(db);
        // The new file is thrown away on any failure and flushed to disk before it takes the
        // library's name: it needs no journal of its own nor a flush at each step.
        exec(connection, "PRAGMA journal_mode = OFF", library);
        exec(connection, "PRAGMA synchronous = OFF", library);
        exec(connection, "BEGIN", library);
        // The file-name indexes are made again once the rows are in: sorted at once, not row by row.
        exec(connection, "DROP INDEX CoursesByFilename", library);
        exec(connection, "DROP INDEX DogDataByFilename", library);

        // Both tables are read at once, each by its own reader child, into the one connection.
        TableRead tables[2];
        tables[0].legacyTable = coursesTable;
        tables[0].kestrovaTable = QStringLiteral("Courses");
        tables[0].columns = CourseDatabase::courseColumns();
        tables[0].index = "CREATE INDEX CoursesByFilename ON Courses (Filename)";
        tables[1].legacyTable = resultsTable;
        tables[1].kestrovaTable = QStringLiteral("DogData");
        tables[1].columns = CourseDatabase::dogColumns();
        tables[1].index = "CREATE INDEX DogDataByFilename ON DogData (Filename)";
        SharedWrite shared;
        shared.connection = connection;
        bool stopped = false;
        {
            Readers readers(shared);
            for (int i = 0; i < 2; ++i)
                readers.threads[i] = std::async(std::launch::async, [&library, &tables, &shared, i] {
                    readTable(library, tables[i], shared);
                });
            // The progress (a window's, often) is only ever called on this thread.
            // It is told at least once for each table, however soon the reading ends.
            for (std::future<void>& thread : readers.threads) {
                do {
                    if (!stopped && progress
                        && !progress(Stage::Reading, tables[0].written + tables[1].written,
                                     tables[0].expected + tables[1].expected)) {
                        stopped = true;
                        shared.stop = true;
                    }
                } while (thread.wait_for(progressInterval) != std::future_status::ready);
            }
        }
        const AppError stop(Stopped, QStringLiteral("The conversion was stopped. %1 was left as it was.").arg(native(library)));
        // The first table's failure before the second's, as when they were read one after the other;
        // a reader stopped because the other failed is no failure of its own.
        for (const TableRead& read : tables) {
            if (!read.failure)
                continue;
            try {
                std::rethrow_exception(read.failure);
            } catch (const AppError& failure) {
                if (failure.number() != Stopped && failure.number() != LegacyReader::Stopped)
                    throw notConverted(failure.number(), library, failure.description());
            }
        }
        if (stopped || tables[0].failure || tables[1].failure)
            throw stop;

        keepGoing(Stage::Checking, 0, 0);
        for (const TableRead& read : tables) {
            if (!read.badRows.isEmpty())
                throw notConverted(ErrRowsDiffer, library,
                                   QStringLiteral("some rows could not be read whole (%1).").arg(read.badRows.join(QStringLiteral("; "))));
            const qint64 stored = countRows(connection, read.kestrovaTable == QLatin1String("Courses") ? "Courses" : "DogData");
            if (read.written != read.expected || read.sent != read.expected || stored != read.expected)
                throw notConverted(ErrRowsDiffer, library,
                                   QStringLiteral("its table for %1 holds %2 rows, but %3 were read.")
                                       .arg(read.kestrovaTable)
                                       .arg(read.expected)
                                       .arg(stored));
        }
        // The register of dogs is left empty: the Dogs window takes up the dogs of the results when
        // it opens, as after any import.
        exec(connection, "COMMIT", library);
        // The new file goes to disk while it is checked, which only reads it.
        std::future<bool> flushed = std::async(std::launch::async, [&part] { return part.flush(); });
        const QString check = integrity(connection, progress, stopped);
        if (!flushed.get())
            throw notConverted(ErrFile, library, QStringLiteral("the new library could not be written (%1).").arg(part.errorString()));
        if (stopped)
            throw stop;
        if (check != QLatin1String("ok"))
            throw notConverted(ErrFile, library, QStringLiteral("the new library did not pass its check (%1).").arg(check));
        result.courses = tables[0].written;
        result.results = tables[1].written;
    }

    keepGoing(Stage::PuttingInPlace, 0, 0);
    result.keptOriginal = keptOriginalPath(library, kind);
    keepOriginal(library, result.keptOriginal);
    if (progress)
        progress(Stage::PuttingInPlace, 0, 0); // between keeping the original and the new name
    if (!part.commit()) {
        QFile::remove(result.keptOriginal);
        throw notConverted(ErrFile, library, QStringLiteral("the new library could not take its name (%1).").arg(part.errorString()));
    }
    return result;
}

}
