/*
 * Runs ThumbnailCache work on a thread pool and answers on the thread the pool object belongs to.
 * request marks a path as wanted and starts at most one task per path, and keepOnly can withdraw
 * paths; a task checks the wanted set under m_wantedLock before it decodes, so a withdrawn path is
 * skipped. The result comes back through a queued call to finished, which clears both sets, asks
 * again for a path withdrawn and then wanted anew, and emits ready only for a thumbnail that was
 * made.
 */
#include "thumbnails/ThumbnailPool.h"

#include <QCoreApplication>
#include <QThread>

#include <limits>

ThumbnailPool::ThumbnailPool(ThumbnailCache::SizeClass size, QString cacheRoot, QObject* parent)
    : QObject(parent), m_cache(std::move(cacheRoot)), m_size(size)
{
    m_threads.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

ThumbnailPool::~ThumbnailPool()
{
    // Tasks not yet begun are discarded and running ones are waited for, since each holds this and
    // m_cache.
    m_threads.clear();
    m_threads.waitForDone();
}

void ThumbnailPool::request(const QString& path)
{
    {
        const QMutexLocker lock(&m_wantedLock);
        m_wanted.insert(path);
    }
    if (m_pending.contains(path))
        return;
    m_pending.insert(path);
    // Rising priorities: the pool starts the highest first, so the newest request goes ahead.
    if (m_latest == std::numeric_limits<int>::max())
        m_latest = 0;
    m_threads.start(
        [this, path] {
            bool wanted = false;
            {
                const QMutexLocker lock(&m_wantedLock);
                wanted = m_wanted.contains(path);
            }
            const ThumbnailCache::Thumbnail thumbnail = wanted ? m_cache.thumbnail(path, m_size)
                                                               : ThumbnailCache::Thumbnail();
            QMetaObject::invokeMethod(
                this, [this, path, thumbnail, wanted] { finished(path, thumbnail, wanted); }, Qt::QueuedConnection);
        },
        ++m_latest);
}

void ThumbnailPool::keepOnly(const QSet<QString>& paths)
{
    const QMutexLocker lock(&m_wantedLock);
    m_wanted.intersect(paths);
}

void ThumbnailPool::waitForDone()
{
    m_threads.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

void ThumbnailPool::finished(const QString& path, const ThumbnailCache::Thumbnail& thumbnail, bool made)
{
    m_pending.remove(path);
    bool askedAgain = false;
    {
        const QMutexLocker lock(&m_wantedLock);
        // A task that ran can be ignored here; one that skipped the work and has been wanted since
        // must start again.
        askedAgain = !made && m_wanted.contains(path);
        m_wanted.remove(path);
    }
    // Dropped, then asked for again before the drop was reported: it is made after all.
    if (askedAgain)
        request(path);
    if (made)
        Q_EMIT ready(path, thumbnail.image, thumbnail.modified);
}
