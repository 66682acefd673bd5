/*
 * Keeps a full-resolution PNG of each stored picture in a folder beside it, with its path derived
 * only from the stored path. write encodes into memory and hands finished bytes to replaceFile, so
 * a failed encode is thrown before any file is touched. find accepts the file only when its
 * natural size matches the stored picture's proportions and is no smaller.
 */
#include "imaging/FullResolution.h"

#include "app/AppError.h"
#include "imaging/ImageErrors.h"
#include "imaging/NewFileWriter.h"
#include "imaging/PictureReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cmath>

namespace FullResolution {

namespace {

const QString folderName = QStringLiteral("Full resolution");

// zlib's quickest compression, as Qt's PNG writer takes it: a noisy 24-megapixel scan is written
// in a fifth of the time of the usual level, and only a tenth larger.
constexpr int quickCompression = 80;

// Scaling to whole pixels and cutting to whole source pixels shift the proportions a little.
constexpr double proportionSlackPixels = 2.0;

// For example, full 4000x3000 against stored 800x601 gives 801.3 and 600, within 1.3 and 1 pixel
// of the stored sides, so it fits. A full picture smaller on either side, or an empty size on
// either side, never fits.
bool fits(const QSize& full, const QSize& stored)
{
    if (full.isEmpty() || stored.isEmpty() || full.width() < stored.width() || full.height() < stored.height())
        return false;
    const double widthAtStoredHeight = double(full.width()) * stored.height() / full.height();
    const double heightAtStoredWidth = double(full.height()) * stored.width() / full.width();
    return std::abs(widthAtStoredHeight - stored.width()) <= proportionSlackPixels
        && std::abs(heightAtStoredWidth - stored.height()) <= proportionSlackPixels;
}

}

QString pathFor(const QString& storedPath)
{
    const QFileInfo stored(storedPath);
    return QDir(stored.absolutePath())
        .filePath(folderName + QLatin1Char('/') + stored.fileName() + QStringLiteral(".png"));
}

void write(const QImage& picture, const QString& storedPath)
{
    const QString path = pathFor(storedPath);
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw AppError(ImageError::PathNotFound,
                       QStringLiteral("Cannot make the folder %1.").arg(QDir::toNativeSeparators(folder)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(quickCompression);
    if (!writer.write(picture))
        throw AppError(ImageError::InvalidPicture, QStringLiteral("Cannot write %1: %2.")
                                                       .arg(QDir::toNativeSeparators(path), writer.errorString()));
    buffer.close();
    replaceFile(path, bytes);
}

void forget(const QString& storedPath)
{
    const QFileInfo full(pathFor(storedPath));
    // The result of remove is ignored, so a file that cannot be removed stays where it is.
    if (full.isFile())
        QFile::remove(full.filePath());
}

QString find(const QString& storedPath)
{
    if (storedPath.isEmpty())
        return QString();
    const QString path = pathFor(storedPath);
    if (!QFileInfo(path).isFile())
        return QString();
    // Both files' natural sizes are read on every call.
    return fits(PictureReader::naturalSize(path), PictureReader::naturalSize(storedPath)) ? path : QString();
}

}
