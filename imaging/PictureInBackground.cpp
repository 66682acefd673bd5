/*
 * Runs one decode at a time on pictureDecodes() through a QFutureWatcher, with at most one request
 * waiting behind it. request either starts at once or flags the running decode to stop and parks
 * itself; onFinished then starts the parked request and reports the finished one only when it was
 * not stopped.
 */
#include "imaging/PictureInBackground.h"

#include "imaging/PictureDecodes.h"
#include "imaging/PictureReader.h"

#include <QtConcurrent/QtConcurrentRun>

PictureInBackground::PictureInBackground(Detail detail, QObject* parent)
    : QObject(parent), m_detail(detail)
{
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, &PictureInBackground::onFinished);
}

PictureInBackground::~PictureInBackground()
{
    stop();
}

void PictureInBackground::request(quint64 tag, const QString& path, const QSize& needed, const QRect& part)
{
    const Request wanted{tag, path, needed, part};
    if (m_running) {
        *m_stopRunning = true;
        m_waiting = wanted;
    } else {
        start(wanted);
    }
}

void PictureInBackground::stop()
{
    m_waiting.reset();
    if (m_running)
        *m_stopRunning = true;
}

void PictureInBackground::start(const Request& request)
{
    m_running = true;
    m_runningTag = request.tag;
    // Each decode gets its own flag, so the stopped decode still sees its flag set while the next
    // one starts clear.
    m_stopRunning = std::make_shared<std::atomic_bool>(false);
    const bool quickly = m_detail == Detail::Quick;
    // The decode holds nothing of this object but its stop, so it may end after the object is gone.
    m_watcher.setFuture(QtConcurrent::run(
        &pictureDecodes(), [path = request.path, needed = request.needed, part = request.part, quickly,
                            stop = m_stopRunning] {
            return PictureReader::readUnlessStopped(path, needed, quickly, *stop, part);
        }));
}

void PictureInBackground::onFinished()
{
    m_running = false;
    const quint64 tag = m_runningTag;
    // The tag and the flag are read before start() replaces them for the waiting request.
    const bool stopped = *m_stopRunning;
    const QImage picture = m_watcher.result();
    if (m_waiting) {
        const Request next = *m_waiting;
        m_waiting.reset();
        start(next);
    }
    if (!stopped)
        Q_EMIT decoded(tag, picture);
}
