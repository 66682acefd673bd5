#pragma once

#include <QFile>
#include <QMetaType>
#include <QString>

#include <sys/stat.h>

// Files that are no ordinary files, under a picture's name: a FIFO, whose opening waits for a
// writer that never comes, and a link to /dev/zero, which never ends.
enum class SpecialFile { Fifo, LinkToZeroDevice };
Q_DECLARE_METATYPE(SpecialFile)

inline bool makeSpecialFile(SpecialFile kind, const QString& path)
{
    if (kind == SpecialFile::Fifo)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return QFile::link(QStringLiteral("/dev/zero"), path);
}
