#include "imaging/PictureInBackground.h"

#include "imaging/PictureReader.h"

#include <QtConcurrent/QtConcurrentRun>

PictureInBackground::PictureInBackground(Detail detail, QObject* parent)
    : QObject(parent), m_detail(detail)
{
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, &PictureInBackground::onFinished);
}

void PictureInBackground::request(quint64 tag, const QString& path, const QSize& needed)
{
    const Request wanted{tag, path, needed};
    if (m_running)
        m_waiting = wanted;
    else
        start(wanted);
}

void PictureInBackground::dropWaiting()
{
    m_waiting.reset();
}

void PictureInBackground::start(const Request& request)
{
    m_running = true;
    m_runningTag = request.tag;
    const bool quick = m_detail == Detail::Quick;
    // The decode holds nothing of this object, so it may finish after it is gone.
    m_watcher.setFuture(QtConcurrent::run([path = request.path, needed = request.needed, quick] {
        return quick ? PictureReader::readQuickly(path, needed) : PictureReader::read(path, needed);
    }));
}

void PictureInBackground::onFinished()
{
    m_running = false;
    const quint64 tag = m_runningTag;
    const QImage picture = m_watcher.result();
    if (m_waiting) {
        const Request next = *m_waiting;
        m_waiting.reset();
        start(next);
    }
    Q_EMIT decoded(tag, picture);
}
