/*
 * Runs map readings one at a time on the Qt Concurrent thread pool and reports each one on this
 * object's thread. read() and readFile() build a Request, which ask() either starts at once or,
 * while a run is going, parks in m_waiting after flagging the running one to stop. Each run gets
 * its own shared stop flag. onFinished() starts the parked request and emits finished only for a
 * run whose flag was never set.
 */
#include "particulars/ParticularsReading.h"

#include "imaging/PictureReader.h"
#include "particulars/ParticularsFinder.h"

#include <QtConcurrent/QtConcurrentRun>

ParticularsReading::ParticularsReading(QObject* parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<Result>::finished, this, &ParticularsReading::onFinished);
}

ParticularsReading::~ParticularsReading()
{
    stop();
}

void ParticularsReading::read(quint64 tag, const QImage& map, const LibraryVocabulary& vocabulary,
                              const TextReader::Options& options)
{
    ask(Request{tag, map, QString(), vocabulary, options});
}

void ParticularsReading::readFile(quint64 tag, const QString& path, const LibraryVocabulary& vocabulary,
                                  const TextReader::Options& options)
{
    ask(Request{tag, QImage(), path, vocabulary, options});
}

void ParticularsReading::stop()
{
    // Dropping the parked request means nothing new starts when the current run ends.
    m_waiting.reset();
    if (m_running)
        *m_stopRunning = true;
}

void ParticularsReading::ask(Request request)
{
    if (m_running) {
        *m_stopRunning = true;
        m_waiting = std::move(request);
    } else {
        start(std::move(request));
    }
}

ParticularsReading::Result ParticularsReading::readNow(const QImage& map, const LibraryVocabulary& vocabulary,
                                                       const TextReader::Options& options, const std::atomic_bool& stop)
{
    const MapText text = TextReader::read(map, options, stop);
    Result result;
    result.outcome = text.outcome;
    result.turnedBy = text.turnedBy;
    // Proposals are looked for only in words actually read; every other outcome returns an empty
    // list.
    if (text.outcome == MapText::Outcome::Read)
        result.proposals = ParticularsFinder::propose(text.words, vocabulary);
    return result;
}

void ParticularsReading::start(Request request)
{
    m_running = true;
    m_runningTag = request.tag;
    // A fresh flag for each run, so setting the old run's flag cannot stop the new one.
    m_stopRunning = std::make_shared<std::atomic_bool>(false);
    // The reading holds nothing of this object but its stop, so it may end after the object is gone.
    m_watcher.setFuture(QtConcurrent::run([request = std::move(request), stop = m_stopRunning] {
        QImage map = request.map;
        if (!request.path.isEmpty())
            map = PictureReader::readUnlessStopped(request.path, QSize(), false, *stop);
        return readNow(map, request.vocabulary, request.options, *stop);
    }));
}

void ParticularsReading::onFinished()
{
    m_running = false;
    const quint64 tag = m_runningTag;
    // The tag, flag and result are taken before start() below replaces m_runningTag, m_stopRunning
    // and the watcher's future.
    const bool stopped = *m_stopRunning;
    const Result result = m_watcher.result();
    if (m_waiting) {
        Request next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next));
    }
    if (!stopped)
        Q_EMIT finished(tag, result);
}
