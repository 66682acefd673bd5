#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

// Decodes one picture at a time off the window's thread. A request made while a decode is under
// way waits, and replaces any request already waiting: however fast the requests come (a key held
// down), only the newest waits, so no queue builds up. Every picture comes back with the tag it
// was asked with, for the asker to drop one it no longer wants.
class PictureInBackground : public QObject
{
    Q_OBJECT

public:
    enum class Detail { Quick, Full };

    explicit PictureInBackground(Detail detail, QObject* parent = nullptr);

    // Decodes the picture at no more than the size needed; a null picture when it cannot be read.
    void request(quint64 tag, const QString& path, const QSize& needed);
    // Forgets the request waiting, if any; a decode under way still reports.
    void dropWaiting();

Q_SIGNALS:
    void decoded(quint64 tag, const QImage& picture);

private:
    struct Request
    {
        quint64 tag = 0;
        QString path;
        QSize needed;
    };

    void start(const Request& request);
    void onFinished();

    Detail m_detail;
    QFutureWatcher<QImage> m_watcher;
    quint64 m_runningTag = 0;
    bool m_running = false;
    std::optional<Request> m_waiting;
};
