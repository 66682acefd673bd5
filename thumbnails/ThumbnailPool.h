#pragma once

#include "thumbnails/ThumbnailCache.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThreadPool>

// Makes thumbnails off the window's thread, on no more threads than the machine has cores. The
// latest request is served first, so the pictures just scrolled into view come before those
// scrolled past; a request no longer wanted when its turn comes is dropped.
class ThumbnailPool : public QObject
{
    Q_OBJECT

public:
    ThumbnailPool(ThumbnailCache::SizeClass size, QString cacheRoot = ThumbnailCache::defaultRoot(),
                  QObject* parent = nullptr);
    ~ThumbnailPool() override;

    // Asks for the thumbnail of a picture file; ready() brings it. Asking again while it is under
    // way does nothing more.
    void request(const QString& path);
    // Drops the requests not yet begun for any file but these.
    void keepOnly(const QSet<QString>& paths);
    // Whether a request for the file is under way.
    bool isPending(const QString& path) const { return m_pending.contains(path); }
    // Waits until every request begun has been answered (for tests and benchmarks).
    void waitForDone();

    const ThumbnailCache& cache() const { return m_cache; }
    int threadCount() const { return m_threads.maxThreadCount(); }

Q_SIGNALS:
    // On the thread the pool belongs to. A null image: the file is missing or is no picture.
    // modified: the file's modification time (seconds) the thumbnail stands for.
    void ready(const QString& path, const QImage& image, qint64 modified);

private:
    void finished(const QString& path, const ThumbnailCache::Thumbnail& thumbnail, bool made);

    ThumbnailCache m_cache;
    ThumbnailCache::SizeClass m_size;
    QThreadPool m_threads;
    QSet<QString> m_pending; // on the pool's own thread only
    mutable QMutex m_wantedLock;
    QSet<QString> m_wanted;
    int m_latest = 0;
};
