/*
 * Writes a file so that its name shows either the old contents or the whole new ones, except in
 * the in-place fallback. Bytes go to an unnamed O_TMPFILE in the target's folder or else to a
 * hidden named temporary; commit fsyncs it, links or renames it onto the target and fsyncs the
 * folder. open comes first; write, flush and temporaryPath act on its descriptor, and commit or
 * cancel, also run by the destructor, ends it. Only the first error is kept, and commit refuses
 * after any.
 */
#include "app/SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio> // renameat2
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Also the length removeLeftovers checks to recognise these names.
constexpr int suffixLength = 6;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString randomSuffix()
{
    // sizeof letters minus one leaves out the terminating null, so each character is one of the 62
    // shown.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < suffixLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

}

SafeFile::SafeFile(const QString& path, Existing existing)
    : m_existing(existing)
{
    QFileInfo target(path);
    // Replacing through a symbolic link writes the file it points to and keeps the link; a
    // dangling link, with an empty canonical path, is itself replaced.
    if (existing == Existing::Replace && target.isSymLink() && !target.canonicalFilePath().isEmpty())
        target = QFileInfo(target.canonicalFilePath());
    m_target = target.absoluteFilePath();
    // Temporaries live in this folder, so link and rename stay on one file system.
    m_folder = target.absolutePath();
    m_fileName = target.fileName();
}

SafeFile::~SafeFile()
{
    cancel();
}

QString SafeFile::temporaryPrefix(const QString& fileName)
{
    // For "Courses1.mdb" temporaries are ".Courses1.mdb.kestrova-" plus six characters.
    return QLatin1Char('.') + fileName + QStringLiteral(".kestrova-");
}

QString SafeFile::errorString() const
{
    return QString::fromLocal8Bit(std::strerror(m_error));
}

bool SafeFile::fail(int error)
{
    // Later failures still return false but keep the first error.
    if (m_error == 0)
        m_error = error;
    return false;
}

bool SafeFile::open()
{
    // Leftover temporaries of this file name are removed first.
    removeLeftovers();
    struct stat old {};
    // True only when the target exists now; old then holds its mode for fchmod below.
    const bool replacing = m_existing == Existing::Replace && ::stat(native(m_target).constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return fail(EISDIR);

    // Unnamed first; a named temporary only when that fails.
    m_fd = createUnnamed();
    if (m_fd < 0)
        m_fd = createNamed();
    if (m_fd < 0) {
        // Saved before the fallback open can change errno; a failing fallback reports this error.
        const int cannotCreate = errno;
        // The fallback needs it enabled and an existing regular file being replaced.
        if (!(m_inPlaceFallback && replacing && S_ISREG(old.st_mode)))
            return fail(cannotCreate);
        // O_TRUNC empties the target at once, and without O_CREAT this never makes a new file.
        m_fd = ::open(native(m_target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (m_fd < 0)
            return fail(cannotCreate);
        m_inPlace = true;
        return true;
    }
    if (replacing)
        ::fchmod(m_fd, old.st_mode & 07777);
    return true;
}

// Made with the usual mode for a new file, so that the umask decides who may read it. It is
// linked in place through /proc, without which it could not be.
int SafeFile::createUnnamed()
{
    // Checked once per process.
    static const bool linkable = QFileInfo(QStringLiteral("/proc/self/fd")).isDir();
    if (!linkable)
        return -1;
    // Fails where the kernel or file system lacks O_TMPFILE, and then createNamed is tried.
    return ::open(native(m_folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

int SafeFile::createNamed()
{
    // O_EXCL fails with EEXIST on a taken name, which tries another suffix; any other error stops
    // at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = m_folder + QLatin1Char('/') + temporaryPrefix(m_fileName) + randomSuffix();
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_temporary = path;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool SafeFile::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return fail(EBADF);
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // A write may be partial: the loop goes on where the last stopped and retries after a
        // signal.
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is reported as ENOSPC, so the loop cannot spin.
        if (written <= 0)
            return fail(written < 0 ? errno : ENOSPC);
        data += written;
        left -= written;
    }
    return true;
}

QString SafeFile::temporaryPath()
{
    // Empty in place or with no open file; an unnamed file is given a name here first.
    if (m_fd < 0 || m_inPlace)
        return QString();
    if (m_temporary.isEmpty() && !giveName())
        return QString();
    return m_temporary;
}

bool SafeFile::flush()
{
    if (m_fd < 0)
        return fail(EBADF);
    return ::fsync(m_fd) == 0 || fail(errno);
}

bool SafeFile::commit()
{
    // No open file or any earlier error discards the temporary and fails.
    if (m_fd < 0 || m_error != 0) {
        cancel();
        return fail(EBADF);
    }
    // In place the file already is the target, so only the flush is needed.
    if (!flush() || (!m_inPlace && !putInPlace())) {
        cancel();
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    // Cleared so that cancel, run by the destructor, unlinks nothing.
    m_temporary.clear();
    // The new name is in the folder's own data: flushed too, it survives a power cut.
    const int folder = ::open(native(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// A file without a name is linked in place; one with a name is renamed. Neither ever replaces a
// file when that is refused.
bool SafeFile::putInPlace()
{
    const QByteArray target = native(m_target);
    if (m_temporary.isEmpty()) {
        if (m_existing == Existing::Refuse) {
            // linkat through /proc names the unnamed file and fails with EEXIST on a taken name,
            // so nothing is replaced.
            const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(m_fd);
            return ::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0
                || fail(errno);
        }
        // Replacing needs rename, which takes a name, so the unnamed file gets a temporary one.
        if (!giveName())
            return false;
    }
    const QByteArray temporary = native(m_temporary);
    // rename puts the new file over the target in one step.
    if (m_existing == Existing::Replace)
        return ::rename(temporary.constData(), target.constData()) == 0 || fail(errno);
    // link fails on an existing name; on success the temporary name is dropped.
    if (::link(temporary.constData(), target.constData()) == 0) {
        ::unlink(temporary.constData());
        m_temporary.clear();
        return true;
    }
    if (errno == EEXIST)
        return fail(EEXIST);
    // A file system without hard links.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS mean RENAME_NOREPLACE is not supported here; other errors are final.
    if (errno != EINVAL && errno != ENOSYS)
        return fail(errno);
    // A dangling link counts as an existing name before the plain rename.
    if (QFileInfo::exists(m_target) || QFileInfo(m_target).isSymLink())
        return fail(EEXIST);
    return ::rename(temporary.constData(), target.constData()) == 0 || fail(errno);
}

// A file without a name cannot be renamed over another: it takes a temporary name first.
bool SafeFile::giveName()
{
    const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(m_fd);
    // Up to 100 random names; EEXIST tries another, any other error stops.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = m_folder + QLatin1Char('/') + temporaryPrefix(m_fileName) + randomSuffix();
        if (::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, native(path).constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = path;
            return true;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

void SafeFile::cancel()
{
    // Each step resets its field, so a second call does nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(native(m_temporary).constData());
        m_temporary.clear();
    }
}

// Only names this class makes are touched: the prefix, then six letters or digits, then perhaps
// one of the companions' endings.
void SafeFile::removeLeftovers() const
{
    const QString prefix = temporaryPrefix(m_fileName);
    auto ours = [&](const QString& name) {
        // With prefix ".x.kestrova-", ".x.kestrova-a1B2c3" leaves "a1B2c3", six ASCII letters or
        // digits, and is removed.
        QStringView suffix = QStringView(name).mid(prefix.size());
        for (const QString& companion : m_companionSuffixes) {
            // Only the first matching companion ending is removed.
            if (suffix.endsWith(companion)) {
                suffix.chop(companion.size());
                break;
            }
        }
        return name.startsWith(prefix) && suffix.size() == suffixLength
            && std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
    };
    // NoSymLinks: a link with such a name is never listed, so never removed.
    QDirIterator entries(m_folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (entries.hasNext()) {
        entries.next();
        if (ours(entries.fileName()))
            ::unlink(native(entries.filePath()).constData());
    }
}
