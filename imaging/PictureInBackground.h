#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// Decodes one picture at a time off the window's thread. A request made while a decode is under
// way stops that decode and waits for it to end, replacing any request already waiting: however
// fast the requests come (a key held down), only the newest waits, so no queue builds up. Every
// picture comes back with the tag it was asked with, for the asker to drop one it no longer
// wants; a stopped decode gives none.
class PictureInBackground : public QObject
{
    Q_OBJECT

public:
    enum class Detail { Quick, Full };

    explicit PictureInBackground(Detail detail, QObject* parent = nullptr);
    // A decode under way is stopped, to end soon on its own.
    ~PictureInBackground() override;

    // Decodes the picture at no more than the size needed; a null picture when it cannot be read.
    // part, when not empty, is the part of the picture (in its own pixels) to decode.
    void request(quint64 tag, const QString& path, const QSize& needed, const QRect& part = QRect());
    // Forgets the request waiting and stops the decode under way: nothing more is reported.
    void stop();

Q_SIGNALS:
    void decoded(quint64 tag, const QImage& picture);

private:
    struct Request
    {
        quint64 tag = 0;
        QString path;
        QSize needed;
        QRect part;
    };

    void start(const Request& request);
    void onFinished();

    Detail m_detail;
    QFutureWatcher<QImage> m_watcher;
    quint64 m_runningTag = 0;
    bool m_running = false;
    std::shared_ptr<std::atomic_bool> m_stopRunning; // shared with the decode under way
    std::optional<Request> m_waiting;
};
