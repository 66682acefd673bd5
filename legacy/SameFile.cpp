/*
 * Two paths name the same file if they share device and inode. Otherwise, files of equal size are
 * compared block by block, a megabyte at a time.
 */
#include "legacy/SameFile.h"

#include <QFile>

#include <sys/stat.h>

bool isSameFile(const QString& candidate, const QString& file)
{
    struct stat kept {};
    struct stat original {};
    // lstat keeps a link from passing for the regular file it points at, while `file` itself is
    // followed with stat.
    if (::lstat(QFile::encodeName(candidate).constData(), &kept) != 0 || !S_ISREG(kept.st_mode)
        || ::stat(QFile::encodeName(file).constData(), &original) != 0)
        return false;
    if (kept.st_dev == original.st_dev && kept.st_ino == original.st_ino)
        return true;
    if (kept.st_size != original.st_size)
        return false;
    QFile a(candidate);
    QFile b(file);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 block = 1 << 20;
    for (;;) {
        const QByteArray left = a.read(block);
        const QByteArray right = b.read(block);
        if (left != right)
            return false;
        // Both reads empty means both files ended together. A failed read is also empty, so errors
        // are checked before the files are called the same.
        if (left.isEmpty())
            return a.error() == QFile::NoError && b.error() == QFile::NoError;
    }
}
