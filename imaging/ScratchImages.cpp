/*
 * Manages the scratch picture files in shared.ImagePath and the handover of a freshly scanned
 * page. refusalOfCoursePictureName blocks saving a course picture over those files or over
 * blank.jpg in the same folder. deleteBeforeSaving clears a target, and saveScannedPage writes a
 * page as BMP through QSaveFile. A ScannedPageHandOver records the page, the written file's path,
 * size and modification time in one process-wide slot. handedOverPage returns that page only while
 * the file still matches.
 */
#include "imaging/ScratchImages.h"

#include "app/AppError.h"
#include "app/SharedState.h"
#include "imaging/BmpWriter.h"
#include "imaging/ImageErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

QString scratchImagePath(ScratchImage which)
{
    // ImagePath is joined with a slash-led name, e.g. "/data/img" gives "/data/img/SaveImage2.jpg"
    // for Scaled.
    return shared.ImagePath
        + (which == ScratchImage::Unedited ? QStringLiteral("/SaveImage.jpg") : QStringLiteral("/SaveImage2.jpg"));
}

QString refusalOfCoursePictureName(const QString& path)
{
    const QString unedited = scratchImagePath(ScratchImage::Unedited);
    // Folders are compared canonically so symlinks and ".." segments cannot hide a match; when a
    // folder does not exist canonicalPath is empty and the absolute path is compared instead.
    auto folderOf = [](const QString& file) {
        const QFileInfo info(file);
        const QString canonical = QDir(info.absolutePath()).canonicalPath();
        return canonical.isEmpty() ? info.absolutePath() : canonical;
    };
    // A file in any other folder may take any name, even SaveImage.jpg.
    if (path.isEmpty() || folderOf(path) != folderOf(unedited))
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString anotherName = QStringLiteral(" Please save the course picture under another name.");
    for (const QString& scratch : {unedited, scratchImagePath(ScratchImage::Scaled)}) {
        if (name == QFileInfo(scratch).fileName())
            return QStringLiteral("%1 is a working file of Kestrova's, written over by the next picture that is "
                                  "loaded, scanned or pasted.").arg(name) + anotherName;
    }
    if (name == QLatin1String("blank.jpg"))
        return QStringLiteral("blank.jpg is the picture Kestrova shows for a course that has none.") + anotherName;
    return QString();
}

void deleteBeforeSaving(const QString& path)
{
    const QFileInfo file(path);
    // A dangling symlink does not exist to QFileInfo but is still removed, so the path is free
    // afterwards.
    if (!file.exists() && !file.isSymLink())
        return;
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    // A symlink to a folder is removed as a link; only a real folder is refused.
    if (file.isDir() && !file.isSymLink())
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot delete %1: it is a folder, not a picture file.").arg(shown));
    QFile doomed(path);
    if (!doomed.remove())
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot delete %1: %2.").arg(shown, doomed.errorString()));
}

void saveScannedPage(const QImage& page, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // A file is never overwritten, and a dangling symlink counts as taken too, so the path must be
    // cleared first, e.g. with deleteBeforeSaving.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw AppError(ImageError::FileExists, QStringLiteral("Cannot save %1: a file of that name already exists.").arg(shown));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot save %1: %2.").arg(shown, file.errorString()));
    // A colour page, the largest kind, is written by Kestrova's own quicker writer.
    QImageWriter writer(&file, "bmp");
    // Only Format_RGB32 pages go through writeRgbBmp; every other format goes through the
    // QImageWriter, which is created either way.
    const bool colour = page.format() == QImage::Format_RGB32;
    if (colour ? !writeRgbBmp(page, &file) : !writer.write(page)) {
        // cancelWriting discards the temporary file, so nothing partial appears at path.
        file.cancelWriting();
        throw AppError(ImageError::DiskFull, QStringLiteral("Cannot save %1: %2.")
                                                 .arg(shown, colour ? file.errorString() : writer.errorString()));
    }
    // commit moves the finished temporary file into place; a failure there is reported as DiskFull
    // too.
    if (!file.commit())
        throw AppError(ImageError::DiskFull, QStringLiteral("Cannot save %1: %2.").arg(shown, file.errorString()));
}

namespace {

// The page being handed over, and its file as it was written.
struct HandedOver
{
    QImage page;
    QString path;
    qint64 size = -1;
    QDateTime modified;
};

HandedOver& handedOver()
{
    // This is a single function-local slot: a second handover replaces the first, and each
    // destructor empties it.
    static HandedOver current;
    return current;
}

}

ScannedPageHandOver::ScannedPageHandOver(const QImage& page, const QString& path)
{
    const QFileInfo file(path);
    // The size and modification time taken here are the file's fingerprint, which handedOverPage
    // compares against later.
    handedOver() = {page, file.absoluteFilePath(), file.size(), file.lastModified()};
}

ScannedPageHandOver::~ScannedPageHandOver()
{
    handedOver() = {};
}

QImage handedOverPage(const QString& path)
{
    const HandedOver& current = handedOver();
    const QFileInfo file(path);
    // Any mismatch (no page, another path, not a regular file, a different size or time) gives a
    // null image.
    if (current.page.isNull() || file.absoluteFilePath() != current.path || !file.isFile()
        || file.size() != current.size || file.lastModified() != current.modified)
        return QImage();
    return current.page;
}
