#include "courses/DatabaseBackup.h"

#include "app/AppError.h"
#include "app/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace DatabaseBackup {

namespace {

// Failure numbers: the file system's as handlers know them; SQLite's own result code otherwise.
constexpr long ErrFileNotFound = 53;
constexpr long ErrDiskFull = 61;
constexpr long ErrPermissionDenied = 70;
constexpr long ErrPathFileAccess = 75;
constexpr long ErrPathNotFound = 76;

// A megabyte a step, whether copied as bytes or as SQLite's usual pages: the progress bar moves
// and a Stop is seen soon.
constexpr int bytesPerStep = 1 << 20;
constexpr int pagesPerStep = 256;
constexpr std::chrono::milliseconds lockRetry(50);
// Virtual machine steps between two progress calls while the copy is checked.
constexpr int checkStepsPerProgress = 100000;
const char* const mapped = "PRAGMA mmap_size = 1073741824";

const QString notMade = QStringLiteral("The backup was not made: ");
const QString earlierKept = QStringLiteral(" Any earlier backup was left as it was.");

AppError failure(long number, const QString& why)
{
    return AppError(number, notMade + why + earlierKept);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// A failure of the file system while making or replacing the backup file.
AppError fileFailure(int error, const QString& folder)
{
    if (isDiskFull(error))
        return failure(ErrDiskFull, QStringLiteral("the disk holding %1 is full.").arg(native(folder)));
    if (error == EACCES || error == EPERM || error == EROFS)
        return failure(ErrPermissionDenied,
                       QStringLiteral("Kestrova may not write in the folder %1.").arg(native(folder)));
    if (error == ENOENT || error == ENOTDIR)
        return failure(ErrPathNotFound, QStringLiteral("the folder %1 does not exist.").arg(native(folder)));
    return failure(ErrPathFileAccess, QStringLiteral("the backup file could not be written in %1 (%2).")
                                          .arg(native(folder), QString::fromLocal8Bit(std::strerror(error))));
}

// Whether the file carries the mark that it may not be changed (chattr +i or +a): then not even
// its owner may put another file in its place.
bool markedUnchangeable(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel writes an int where the request declares a long: room for the long.
    int attributes[2] = {0, 0};
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, attributes) == 0;
    ::close(fd);
    return known && (attributes[0] & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// A failure to put the new backup in the place of the earlier one, which is named: the folder may
// well be writable.
AppError replaceFailure(int error, const QString& target)
{
    if (error == EISDIR)
        return failure(ErrPathFileAccess, QStringLiteral("%1 is a folder, so the backup cannot take its place. Move or "
                                                         "rename that folder, then back up again.")
                                              .arg(native(target)));
    if (error != EPERM && error != EACCES)
        return fileFailure(error, QFileInfo(target).absolutePath());
    const QString earlier = QStringLiteral("the earlier backup %1 could not be replaced").arg(native(target));
    if (markedUnchangeable(target))
        return failure(ErrPermissionDenied, earlier + QStringLiteral(": it is marked as a file that may not be changed "
                                                                     "or removed (its immutable or append-only "
                                                                     "attribute is set). Clear the mark (chattr -i, "
                                                                     "chattr -a) or move the file elsewhere, then "
                                                                     "back up again."));
    return failure(ErrPermissionDenied,
                   earlier + QStringLiteral(" (%1).").arg(QString::fromLocal8Bit(std::strerror(error))));
}

// A failure SQLite reported on one of the two connections.
AppError sqliteFailure(sqlite3* db, int code, const QString& source, const QString& folder)
{
    const int primary = code & 0xFF;
    const int error = db ? sqlite3_system_errno(db) : 0;
    if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && isDiskFull(error)))
        return fileFailure(ENOSPC, folder);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return failure(code, QStringLiteral("the database %1 is busy with a long change. Try again when it is done.")
                                 .arg(native(source)));
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return failure(code, QStringLiteral("%1 is damaged or is not a Kestrova database.").arg(native(source)));
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return failure(code, QStringLiteral("the database %1 could not be copied (%2).").arg(native(source), detail));
}

// Closes a connection whichever way the backup ends.
struct Connection
{
    sqlite3* db = nullptr;
    ~Connection() { close(); }
    void close()
    {
        sqlite3_close_v2(db);
        db = nullptr;
    }
};

// The backup's new file, written through SafeFile: under a temporary name beside the backup until
// it replaces it, given up when the backup fails, and removed the next time if a killed backup
// left it, with the log and index SQLite keeps beside it while it checks a copy in WAL mode. The
// name is there from the start, for SQLite to open the copy by.
class PartFile
{
public:
    explicit PartFile(const QString& target)
        : m_file(target, SafeFile::Existing::Replace)
        , m_target(target)
        , m_folder(QFileInfo(target).absolutePath())
    {
        m_file.setCompanionSuffixes({QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")});
        if (!m_file.open() || (m_path = m_file.temporaryPath()).isEmpty())
            throw m_file.error() == EISDIR ? replaceFailure(EISDIR, m_target) : fileFailure(m_file.error(), m_folder);
    }

    const QString& path() const { return m_path; }
    const QString& folder() const { return m_folder; }

    void write(const char* bytes, int length)
    {
        if (!m_file.write(QByteArray::fromRawData(bytes, length)))
            throw fileFailure(m_file.error(), m_folder);
    }

    // The errno of a failed flush, or 0. Safe on another thread while the copy is read.
    int flushError() { return m_file.flush() ? 0 : m_file.error(); }

    // Flushed, put in the backup's place in one step, and its new name made to last.
    void replaceBackup()
    {
        if (!m_file.commit())
            throw replaceFailure(m_file.error(), m_target);
    }

private:
    SafeFile m_file;
    QString m_target;
    QString m_folder;
    QString m_path;
};

void execute(sqlite3* db, const char* sql, const QString& source, const QString& folder)
{
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        throw sqliteFailure(db, code, source, folder);
}

AppError stopped()
{
    return AppError(Stopped, QStringLiteral("The backup was stopped.") + earlierKept);
}

bool busy(int code)
{
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Thrown where the database holds a change another program left unfinished when it was killed
// (its journal beside the database): a connection that may only read cannot undo it.
struct UnfinishedChange
{
};

// Begins a read transaction: while it is held no change can reach the file. A change being written
// now is waited for, up to a point.
void beginReading(sqlite3* db, const QString& source, const QString& folder, const Options& options)
{
    execute(db, "BEGIN", source, folder);
    const auto waitingSince = std::chrono::steady_clock::now();
    for (;;) {
        const int code = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            return;
        if (sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK)
            throw UnfinishedChange();
        if (!busy(code) || std::chrono::steady_clock::now() - waitingSince > options.lockWait)
            throw sqliteFailure(db, code, source, folder);
        if (options.progress && !options.progress(Stage::Copying, 0, 0))
            throw stopped();
        std::this_thread::sleep_for(lockRetry);
    }
}

bool inWalMode(sqlite3* db, const QString& source, const QString& folder)
{
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    const bool wal = code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW
        && qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        throw sqliteFailure(db, code, source, folder);
    return wal;
}

// The database file's bytes as they stand, read through SQLite's own open file: a descriptor of
// ours on the file would, once closed, drop every lock this process holds on it.
void copyBytes(sqlite3* from, PartFile& part, const QString& source, const Options& options)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(from, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        throw sqliteFailure(from, SQLITE_CANTOPEN, source, part.folder());
    sqlite3_int64 size = 0;
    int code = file->pMethods->xFileSize(file, &size);
    if (code != SQLITE_OK)
        throw sqliteFailure(nullptr, code, source, part.folder());

    std::vector<char> buffer(bytesPerStep);
    const int steps = int((size + bytesPerStep - 1) / bytesPerStep);
    for (int step = 0; step < steps; ++step) {
        const sqlite3_int64 offset = sqlite3_int64(step) * bytesPerStep;
        const int length = int(std::min<sqlite3_int64>(bytesPerStep, size - offset));
        code = file->pMethods->xRead(file, buffer.data(), length, offset);
        if (code != SQLITE_OK)
            throw sqliteFailure(nullptr, code, source, part.folder());
        part.write(buffer.data(), length);
        if (options.progress && !options.progress(Stage::Copying, step + 1, steps))
            throw stopped();
    }
}

// Never created here, and read only: copying changes nothing in the database.
void openForReading(Connection& from, const QString& source, const QString& folder, const Options& options)
{
    const int code = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY, nullptr);
    if (code != SQLITE_OK)
        throw sqliteFailure(from.db, code, source, folder);
    beginReading(from.db, source, folder, options);
}

// Undoes a change another program left unfinished, as every connection that may write does on its
// first read: the database goes back to its last committed state, which is what is copied.
void undoUnfinishedChange(const QString& source, const QString& folder, const Options& options)
{
    Connection writer;
    int code = sqlite3_open_v2(QFile::encodeName(source).constData(), &writer.db, SQLITE_OPEN_READWRITE, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(writer.db, int(options.lockWait.count()));
        code = sqlite3_exec(writer.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (code == SQLITE_OK)
        return;
    const int primary = code & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL || primary == SQLITE_NOTADB
        || primary == SQLITE_CORRUPT)
        throw sqliteFailure(writer.db, code, source, folder);
    const QString unfinished = QStringLiteral("the database %1 holds a change that another program left unfinished "
                                              "when it stopped, ")
                                   .arg(native(source));
    const int error = writer.db ? sqlite3_system_errno(writer.db) : 0;
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || error == EACCES
        || error == EPERM || error == EROFS)
        throw failure(code, unfinished + QStringLiteral("and only a program that may write to the database and its "
                                                        "folder can undo it. Give this user leave to write to them, "
                                                        "or back up as the user who owns the database."));
    const QString detail = writer.db ? QString::fromUtf8(sqlite3_errmsg(writer.db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw failure(code, unfinished + QStringLiteral("and undoing it failed (%1).").arg(detail));
}

// SQLite's online backup, page by page: in WAL mode the file alone lacks the changes not yet
// moved into it from its log.
void copyPages(sqlite3* from, sqlite3* to, const QString& source, const QString& folder, const Options& options)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw sqliteFailure(to, sqlite3_errcode(to), source, folder);

    int code = SQLITE_OK;
    bool stopping = false;
    while (!stopping) {
        // Every step reads within the read transaction begun before: the copy holds one committed state.
        code = sqlite3_backup_step(backup, pagesPerStep);
        if (code != SQLITE_OK)
            break;
        const int total = sqlite3_backup_pagecount(backup);
        const int done = total - sqlite3_backup_remaining(backup);
        stopping = options.progress && !options.progress(Stage::Copying, done, total);
    }
    // Finishing reports the step's failure again on the destination, with the system's error.
    const int finished = sqlite3_backup_finish(backup);
    if (stopping)
        throw stopped();
    if (code != SQLITE_DONE)
        throw sqliteFailure(to, code, source, folder);
    if (finished != SQLITE_OK)
        throw sqliteFailure(to, finished, source, folder);
}

int reportChecking(void* options)
{
    const Progress& progress = static_cast<const Options*>(options)->progress;
    return progress(Stage::Checking, 0, 0) ? 0 : 1; // not 0 interrupts the check
}

// The copy must read back whole: PRAGMA integrity_check answers a single "ok".
void check(sqlite3* db, const QString& source, const QString& folder, const Options& options)
{
    if (options.progress)
        sqlite3_progress_handler(db, checkStepsPerProgress, &reportChecking, const_cast<Options*>(&options));
    QStringList problems;
    char* message = nullptr;
    const int code = sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* found, int, char** values, char**) {
            static_cast<QStringList*>(found)->append(QString::fromUtf8(values[0] ? values[0] : ""));
            return 0;
        },
        &problems, &message);
    sqlite3_free(message);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (code == SQLITE_INTERRUPT)
        throw stopped();
    if (code != SQLITE_OK)
        throw sqliteFailure(db, code, source, folder);
    if (problems != QStringList{QStringLiteral("ok")})
        throw failure(SQLITE_CORRUPT, QStringLiteral("the copy did not pass its check (%1), so the database %2 may "
                                                     "itself be damaged.")
                                          .arg(problems.value(0), native(source)));
}

// In WAL mode the database is its file and its log: SQLite's online backup copies both, page by page.
void copyLoggedDatabase(Connection& from, PartFile& part, const QString& source, const Options& options)
{
    const QString& folder = part.folder();
    Connection copied;
    const int code = sqlite3_open_v2(QFile::encodeName(part.path()).constData(), &copied.db, SQLITE_OPEN_READWRITE,
                                     nullptr);
    if (code != SQLITE_OK)
        throw sqliteFailure(copied.db, code, source, folder);
    // The copy is a scratch file until it is renamed: no journal, and one flush at the end.
    execute(copied.db, "PRAGMA journal_mode = OFF", source, folder);
    execute(copied.db, "PRAGMA synchronous = OFF", source, folder);
    copyPages(from.db, copied.db, source, folder, options);
    from.close();
    execute(copied.db, mapped, source, folder);
    check(copied.db, source, folder, options);
}

// Otherwise the file holds every committed change, and the read transaction keeps the others out
// of it: its bytes are the database, and copying them is the fastest way.
void copyDatabaseFile(Connection& from, PartFile& part, const QString& source, const Options& options)
{
    const QString& folder = part.folder();
    copyBytes(from.db, part, source, options);
    from.close();
    // The copy goes to disk while it is checked, which only reads it.
    std::future<int> flushed = std::async(std::launch::async, [&part] { return part.flushError(); });
    Connection copied;
    const int code = sqlite3_open_v2(QFile::encodeName(part.path()).constData(), &copied.db, SQLITE_OPEN_READONLY,
                                     nullptr);
    if (code != SQLITE_OK)
        throw sqliteFailure(copied.db, code, source, folder);
    execute(copied.db, mapped, source, folder);
    check(copied.db, source, folder, options);
    if (const int error = flushed.get())
        throw fileFailure(error, folder);
}

}

void copy(const QString& source, const QString& target, const Options& options)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile())
        throw failure(ErrFileNotFound, QStringLiteral("there is no database at %1.").arg(native(source)));

    PartFile part(target);
    const QString& folder = part.folder();

    Connection from;
    try {
        openForReading(from, source, folder, options);
    } catch (const UnfinishedChange&) {
        from.close();
        undoUnfinishedChange(source, folder, options);
        openForReading(from, source, folder, options);
    }

    if (inWalMode(from.db, source, folder))
        copyLoggedDatabase(from, part, source, options);
    else
        copyDatabaseFile(from, part, source, options);
    part.replaceBackup();
}

}
