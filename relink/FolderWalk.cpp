/*
 * Walks a folder and every folder below it, using a stack of byte paths rather than recursion.
 * Each folder that opens is reported to visitor.enter, then each regular file in it, or link to
 * one, is reported to take. The stop flag is checked between folders, and filesSeen grows by each
 * folder's count once that folder is closed. Folders that fail to open, or fail partway through
 * listing, are returned as decoded names.
 */
#include "relink/FolderWalk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace FolderWalk {

namespace {

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The kind of an entry, asked of the file system only when the listing does not say.
unsigned char kindOf(int folder, const dirent* entry)
{
    // Some file systems report DT_UNKNOWN. The entry is then examined without following links,
    // relative to the open folder, so a link to a folder comes back as DT_LNK and is never pushed
    // as a folder.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type;
    struct stat status;
    if (fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    if (S_ISDIR(status.st_mode))
        return DT_DIR;
    if (S_ISREG(status.st_mode))
        return DT_REG;
    return S_ISLNK(status.st_mode) ? DT_LNK : DT_UNKNOWN;
}

QByteArray inside(const QByteArray& folder, const char* name)
{
    QByteArray path = folder;
    // Avoids a doubled slash under a root such as "/": "/" and "etc" give "/etc".
    if (!path.endsWith('/'))
        path += '/';
    return path + name;
}

}

QStringList walk(const QString& root, Visitor& visitor, Control& control)
{
    QStringList unreadable;
    // Paths stay as file-system bytes, so names that are not valid text reach the visitor
    // unchanged.
    std::vector<QByteArray> pending{QFile::encodeName(root)};
    while (!pending.empty() && !control.stop.load(std::memory_order_relaxed)) {
        // Taking from the back makes the walk depth-first.
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        DIR* listing = opendir(folder.constData());
        if (!listing) {
            unreadable << QFile::decodeName(folder);
            continue;
        }
        const int folderHandle = dirfd(listing);
        visitor.enter(folder);
        qint64 files = 0;
        for (;;) {
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart. A folder whose listing fails midway is reported unreadable after some of its
            // files were already taken.
            errno = 0;
            const dirent* entry = readdir(listing);
            if (!entry) {
                if (errno != 0)
                    unreadable << QFile::decodeName(folder);
                break;
            }
            if (isDotOrDotDot(entry->d_name))
                continue;
            const unsigned char kind = kindOf(folderHandle, entry);
            if (kind == DT_DIR) {
                pending.push_back(inside(folder, entry->d_name));
                continue;
            }
            if (kind != DT_REG && kind != DT_LNK)
                continue;
            // Counted before the link check, so the progress count includes links that are broken
            // or point at folders.
            ++files;
            struct stat target;
            // Flags of 0 follow the link. Only links whose target is a regular file are taken.
            if (kind == DT_LNK && (fstatat(folderHandle, entry->d_name, &target, 0) != 0 || !S_ISREG(target.st_mode)))
                continue;
            visitor.take(entry->d_name, std::strlen(entry->d_name));
        }
        closedir(listing);
        // Relaxed ordering, since the count is only shown as progress.
        control.filesSeen.fetch_add(files, std::memory_order_relaxed);
    }
    return unreadable;
}

}
