/*
 * Finds the mounted volume that holds a path, and finds a clip again when its labelled volume has
 * come back at another folder. Paths and volume roots are both resolved through symbolic links as
 * far as they exist, then compared folder by whole folder. The volumes come from volumeSource() on
 * each call unless a list is passed in. A volume that is not there is reported by throwing
 * AppError with noDisk.
 */
#include "video/ClipDisk.h"

#include "app/AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ClipDisk {

const QString localDisk = QStringLiteral("Local Disk");

namespace {

// The path with symbolic links resolved as far as it exists: a volume is matched on the folders
// the path really runs through.
QString resolved(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    // Walks up to the nearest folder that exists, gathering the missing tail: for /mnt/x/y with
    // only /mnt present, existing ends as /mnt and rest as x/y.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : QLatin1Char('/') + rest);
        existing = QFileInfo(existing).path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (rest.isEmpty())
        return canonical;
    // A canonical path of / already ends in a slash, so none is added: /x/y, not //x/y.
    return canonical.endsWith(QLatin1Char('/')) ? canonical + rest : canonical + QLatin1Char('/') + rest;
}

bool liesIn(const QString& path, const QString& root)
{
    // Whole folder names only: /media/disk2 does not lie in /media/disk, and every path lies in /.
    return root == QLatin1String("/") || path == root || path.startsWith(root + QLatin1Char('/'));
}

// A real label, as opposed to the name of a volume without one.
bool isLabel(const QString& name)
{
    return !name.isEmpty() && name != localDisk;
}

}

Volume driveOf(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        throw AppError(noDisk, QStringLiteral("Device unavailable"));
    const QString inside = resolved(path);
    Volume deepest;
    int deepestLength = -1;
    for (const Volume& volume : volumeSource().mountedVolumes()) {
        const QString root = resolved(volume.root);
        // Strictly longer, so of two volumes with the same root the first listed is kept.
        if (liesIn(inside, root) && root.length() > deepestLength) {
            deepest = volume;
            deepestLength = root.length();
        }
    }
    if (deepestLength < 0)
        throw AppError(noDisk, QStringLiteral("Device unavailable"));
    return deepest;
}

QString volumeName(const Volume& volume)
{
    return volume.label.isEmpty() ? localDisk : volume.label;
}

bool carries(const Volume& volume, const QString& name)
{
    return volume.label == name || volumeName(volume) == name;
}

QString existingFileName(const QString& path, const QString& clipVolume)
{
    const QFileInfo clip(path);
    if (QDir::isAbsolutePath(path) && clip.isFile())
        return clip.fileName();
    // A clip stored under Local Disk or no name is never looked for on other volumes and gives
    // empty without failing.
    if (isLabel(clipVolume)) {
        const QList<Volume> mounted = volumeSource().mountedVolumes();
        const bool labelMounted = std::any_of(mounted.begin(), mounted.end(),
                                              [&](const Volume& volume) { return volume.label == clipVolume; });
        if (!labelMounted)
            throw AppError(noDisk, QStringLiteral("Device unavailable"));
    }
    return QString();
}

QString relocated(const QString& path, const QString& label)
{
    return relocated(path, label, volumeSource().mountedVolumes());
}

QString relocated(const QString& path, const QString& label, const QList<Volume>& mounted)
{
    if (!isLabel(label) || (QDir::isAbsolutePath(path) && QFileInfo(path).isFile()))
        return path;
    // A path stored on Windows ("D:\Runs\clip.avi") finds its clip the same way.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = path.split(separators, Qt::SkipEmptyParts);
    for (const Volume& volume : mounted) {
        if (volume.label != label)
            continue;
        // The longest tail of the path that the volume holds: the clip's place inside it.
        for (int first = 0; first < parts.size(); ++first) {
            const QString candidate = QDir(volume.root).filePath(parts.mid(first).join(QLatin1Char('/')));
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
    }
    return path;
}

}
