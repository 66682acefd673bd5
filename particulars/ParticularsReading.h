#pragma once

#include "particulars/LibraryVocabulary.h"
#include "particulars/MapText.h"
#include "particulars/ParticularProposal.h"
#include "particulars/TextReader.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// Reads a course map's particulars off the window's thread: its words with Tesseract, then the
// proposals made of them. One reading at a time: a new one asked for while one is under way
// stops that one and replaces any already waiting. Stop ends the reading under way soon;
// nothing more is reported of it.
class ParticularsReading : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        MapText::Outcome outcome = MapText::Outcome::NoPicture;
        int turnedBy = 0; // how far the map was turned clockwise to be read
        ParticularProposals proposals;
    };

    explicit ParticularsReading(QObject* parent = nullptr);
    ~ParticularsReading() override;

    // Reads a picture, or a picture file (the full-resolution copy), with the library's values.
    void read(quint64 tag, const QImage& map, const LibraryVocabulary& vocabulary,
              const TextReader::Options& options = TextReader::Options());
    void readFile(quint64 tag, const QString& path, const LibraryVocabulary& vocabulary,
                  const TextReader::Options& options = TextReader::Options());
    void stop();
    bool isReading() const { return m_running; }

    // The same work on the calling thread, for what is already off the window's thread.
    static Result readNow(const QImage& map, const LibraryVocabulary& vocabulary, const TextReader::Options& options,
                          const std::atomic_bool& stop);

Q_SIGNALS:
    // On the thread this object belongs to, with the tag the reading was asked with.
    void finished(quint64 tag, const ParticularsReading::Result& result);

private:
    struct Request
    {
        quint64 tag = 0;
        QImage map;
        QString path;
        LibraryVocabulary vocabulary;
        TextReader::Options options;
    };

    void ask(Request request);
    void start(Request request);
    void onFinished();

    QFutureWatcher<Result> m_watcher;
    bool m_running = false;
    quint64 m_runningTag = 0;
    std::shared_ptr<std::atomic_bool> m_stopRunning; // shared with the reading under way
    std::optional<Request> m_waiting;
};
