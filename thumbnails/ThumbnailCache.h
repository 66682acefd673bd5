#pragma once

#include <QImage>
#include <QString>

#include <atomic>

// Thumbnails of picture files, kept where the desktop keeps them (the freedesktop.org rules), so
// that the file manager and Kestrova make each one once: $XDG_CACHE_HOME/thumbnails/<size class>/,
// a PNG named by the MD5 of the file's URI, carrying the URI and the file's modification time.
// A thumbnail whose URI or time differ, or that cannot be read, is made again and replaced. Where
// the cache cannot be written (read-only, full, a file in the folder's place) thumbnails are made
// in memory all the same. Safe to use from several threads at once.
class ThumbnailCache
{
public:
    // The desktop's size classes: the longer side of a thumbnail is at most this many pixels.
    enum class SizeClass { Normal = 128, Large = 256, XLarge = 512, XXLarge = 1024 };

    // The cache under this folder (the one holding normal/, large/, ...); by default the user's.
    explicit ThumbnailCache(QString root = defaultRoot());

    static QString defaultRoot();
    // The folder name of a size class (normal, large, x-large, xx-large) and its pixels.
    static QString folderName(SizeClass size);
    static int pixels(SizeClass size) { return int(size); }
    // The file's URI as the rules spell it (file:///... percent-encoded) and the thumbnail's name.
    static QByteArray uriOf(const QString& path);
    static QString thumbnailName(const QByteArray& uri);

    QString root() const { return m_root; }
    // Where the thumbnail of a file is kept, and where a failure to make one is noted.
    QString thumbnailPath(const QString& path, SizeClass size) const;
    QString failurePath(const QString& path) const;

    struct Thumbnail
    {
        QImage image;         // null when the file is missing or cannot be read as a picture
        bool decoded = false; // made now from the picture rather than taken from the cache
        bool stored = false;  // written to the cache now
        qint64 modified = 0;  // the file's modification time it stands for, in seconds
    };
    // The thumbnail of a picture file: the cached one when it is current, otherwise made now
    // (a JPEG decoded at a reduced scale) and stored. Blocks: call it off the window's thread.
    Thumbnail thumbnail(const QString& path, SizeClass size);
    // The cached thumbnail when it is current; null otherwise. Never decodes the picture, so
    // that it may be asked on the window's thread.
    QImage cachedThumbnail(const QString& path, SizeClass size) const;

    // How many pictures this cache has decoded.
    int decodeCount() const { return m_decodes.load(); }

private:
    void noteFailure(const QString& path, const QByteArray& uri, qint64 modified) const;

    QString m_root;
    std::atomic<int> m_decodes{0};
};
