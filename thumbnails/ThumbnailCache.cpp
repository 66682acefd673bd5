#include "thumbnails/ThumbnailCache.h"

#include "app/SafeFile.h"
#include "app/Version.h"
#include "imaging/DeviceBytes.h"
#include "imaging/PictureReader.h"
#include "imaging/PngStream.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString uriKey = QStringLiteral("Thumb::URI");
const QString mtimeKey = QStringLiteral("Thumb::MTime");
const QString sizeKey = QStringLiteral("Thumb::Size");
const QString mimeKey = QStringLiteral("Thumb::Mimetype");

// The cache is private to its user: folders 0700, thumbnails 0600.
constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// Makes each missing folder of the path below root, owner-only. False when one cannot be made or
// a file stands in its place.
bool makeFolders(const QString& root, const QStringList& below)
{
    QString folder = root;
    const QStringList steps = QStringList{QString()} + below;
    for (const QString& step : steps) {
        if (!step.isEmpty())
            folder += QLatin1Char('/') + step;
        const QFileInfo info(folder);
        if (info.isDir())
            continue;
        if (info.exists() || !QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, ownerOnlyFolder);
    }
    return true;
}

// The keys are set on the picture rather than through QImageWriter::setText, which cuts a key at
// its first colon ("Thumb::URI" would become "Thumb").
QByteArray pngWithText(QImage image, const QList<QPair<QString, QString>>& texts)
{
    for (const auto& [key, value] : texts)
        image.setText(key, value);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? bytes : QByteArray();
}

// Replaces the file with the bytes in one step, so that a reader never finds it half-written.
bool replaceWhole(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    SafeFile file(path, SafeFile::Existing::Replace);
    if (!file.open() || !file.write(bytes) || !file.commit())
        return false;
    QFile::setPermissions(path, ownerOnlyFile);
    return true;
}

// The picture of a PNG whose text says it stands for that URI and time; null otherwise. Its
// header and the claims of its blocks are read first, so that a forged size never gets memory
// allocated.
QImage readMarked(const QString& path, const QByteArray& uri, qint64 modified, int largestSide)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !lookThroughDevice(&file, [](QByteArrayView bytes) {
            return PngStream::refusal(bytes, PngStream::Reading::Whole).isEmpty();
        }))
        return QImage();
    QImageReader reader(&file, "png");
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (reader.format() != "png" || !size.isValid() || size.isEmpty() || size.width() > largestSide
        || size.height() > largestSide)
        return QImage();
    const QImage image = reader.read();
    // Read from the picture as a whole: the chunks may follow the pixels, and QImageReader::text
    // cuts a key at its first colon.
    if (image.isNull() || image.text(uriKey).toUtf8() != uri
        || image.text(mtimeKey) != QString::number(modified))
        return QImage();
    return image;
}

}

ThumbnailCache::ThumbnailCache(QString root)
    : m_root(std::move(root))
{
}

QString ThumbnailCache::defaultRoot()
{
    // $XDG_CACHE_HOME, or ~/.cache where it is not set.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails");
}

QString ThumbnailCache::folderName(SizeClass size)
{
    switch (size) {
    case SizeClass::Normal:
        return QStringLiteral("normal");
    case SizeClass::Large:
        return QStringLiteral("large");
    case SizeClass::XLarge:
        return QStringLiteral("x-large");
    case SizeClass::XXLarge:
        return QStringLiteral("xx-large");
    }
    return QStringLiteral("normal");
}

QByteArray ThumbnailCache::uriOf(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QString ThumbnailCache::thumbnailName(const QByteArray& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
}

QString ThumbnailCache::thumbnailPath(const QString& path, SizeClass size) const
{
    return m_root + QLatin1Char('/') + folderName(size) + QLatin1Char('/') + thumbnailName(uriOf(path));
}

QString ThumbnailCache::failurePath(const QString& path) const
{
    return m_root + QStringLiteral("/fail/kestrova-") + programVersion() + QLatin1Char('/')
        + thumbnailName(uriOf(path));
}

ThumbnailCache::Thumbnail ThumbnailCache::thumbnail(const QString& path, SizeClass size)
{
    Thumbnail result;
    const QFileInfo info(path);
    // A missing file is no failure to note: it may come back (a disk not plugged in).
    if (!info.isFile())
        return result;
    result.modified = info.lastModified().toSecsSinceEpoch();
    const QByteArray uri = uriOf(path);
    const QString file = thumbnailPath(path, size);
    const int side = pixels(size);

    result.image = readMarked(file, uri, result.modified, side);
    if (!result.image.isNull())
        return result;
    if (!readMarked(failurePath(path), uri, result.modified, side).isNull())
        return result;

    ++m_decodes;
    result.decoded = true;
    // A JPEG is decoded straight at (or just above) the size needed; a smaller picture is not enlarged.
    QImage image = PictureReader::read(path, QSize(side, side));
    if (image.isNull()) {
        noteFailure(path, uri, result.modified);
        return result;
    }
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel())
        image.convertTo(QImage::Format_ARGB32);
    else
        image.convertTo(QImage::Format_RGB32);
    result.image = image;
    const QString mimeType = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent).name();
    result.stored = makeFolders(m_root, {folderName(size)})
        && replaceWhole(file, pngWithText(image, {{uriKey, QString::fromUtf8(uri)},
                                                  {mtimeKey, QString::number(result.modified)},
                                                  {sizeKey, QString::number(info.size())},
                                                  {mimeKey, mimeType},
                                                  {QStringLiteral("Software"), QStringLiteral("Kestrova")}}));
    return result;
}

QImage ThumbnailCache::cachedThumbnail(const QString& path, SizeClass size) const
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QImage();
    return readMarked(thumbnailPath(path, size), uriOf(path), info.lastModified().toSecsSinceEpoch(), pixels(size));
}

void ThumbnailCache::noteFailure(const QString& path, const QByteArray& uri, qint64 modified) const
{
    // The rules ask for an empty PNG carrying the file's URI and time, in a folder of our own.
    const QString file = failurePath(path);
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    if (makeFolders(m_root, {QStringLiteral("fail"), QFileInfo(file).dir().dirName()}))
        replaceWhole(file, pngWithText(mark, {{uriKey, QString::fromUtf8(uri)},
                                              {mtimeKey, QString::number(modified)},
                                              {QStringLiteral("Software"), QStringLiteral("Kestrova")}}));
}
