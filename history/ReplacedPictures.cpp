/*
 * Finds and handles the files of pictures put aside in the "Replaced pictures" folder: freeNames
 * picks a before and after pair of unused names from a UTC time stamp and a count, move renames a
 * file into place, making its folder first, and remove deletes files, ignoring those already gone.
 */
#include "history/ReplacedPictures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ReplacedPictures {

QString folderIn(const QString& imageFolder)
{
    return QDir(imageFolder).filePath(QStringLiteral("Replaced pictures"));
}

KeptNames freeNames(const QString& imageFolder, const QString& original)
{
    const QDir folder(folderIn(imageFolder));
    const QString name = QFileInfo(original).fileName();
    // The time makes names readable in the folder; the count keeps two within a millisecond apart.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    // Counts up from 1 until both names are free, so the pair shares one stamp and count, as in
    // "...-1 before photo.jpg".
    for (int count = 1;; ++count) {
        const KeptNames names{folder.filePath(QStringLiteral("%1-%2 before %3").arg(stamp).arg(count).arg(name)),
                              folder.filePath(QStringLiteral("%1-%2 after %3").arg(stamp).arg(count).arg(name))};
        if (!QFileInfo::exists(names.before) && !QFileInfo::exists(names.after))
            return names;
    }
}

bool move(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(from))
        return false;
    // The result of mkpath is not checked; a folder that cannot be made shows up as a failed
    // rename.
    QDir().mkpath(QFileInfo(to).path());
    return QFile::rename(from, to);
}

void remove(const QStringList& paths)
{
    // A path that no longer exists is passed over.
    for (const QString& path : paths)
        QFile::remove(path);
}

}
