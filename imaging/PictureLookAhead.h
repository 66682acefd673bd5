#pragma once

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

// Decodes course pictures ahead of need on a worker thread, so that moving to a neighbouring
// course finds its picture ready. Holds only the pictures it was last asked to keep.
class PictureLookAhead
{
public:
    PictureLookAhead() = default;
    ~PictureLookAhead();
    PictureLookAhead(const PictureLookAhead&) = delete;
    PictureLookAhead& operator=(const PictureLookAhead&) = delete;

    // Starts decoding the picture at no more than the size needed, unless it is under way.
    void preload(const QString& path, const QSize& needed);
    // The picture: from the look-ahead when it was preloaded (waiting for it if need be),
    // otherwise decoded now. Null when it cannot be read.
    QImage take(const QString& path, const QSize& needed);
    // Whether the picture was preloaded and is decoded by now: take() then returns at once.
    bool isReady(const QString& path, const QSize& needed) const;
    // Drops every picture but these; a decode under way for another is stopped.
    void keepOnly(const QStringList& paths);

private:
    struct Entry
    {
        QSize needed;
        QDateTime modified; // a file replaced since it was preloaded is read again
        QFuture<QImage> picture;
        std::shared_ptr<std::atomic_bool> stop; // ends the decode early: the picture is not wanted
    };

    bool holds(const QString& path, const QSize& needed) const;

    QHash<QString, Entry> m_entries;
};
