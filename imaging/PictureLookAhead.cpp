/*
 * Keeps a hash by path of decodes started on pictureDecodes(), each with the size asked for, the
 * file's modification time and its own stop flag. preload starts one unless a matching entry
 * exists; take waits for that entry's result or decodes on the calling thread; keepOnly stops and
 * drops the rest.
 */
#include "imaging/PictureLookAhead.h"

#include "imaging/PictureDecodes.h"
#include "imaging/PictureReader.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

void PictureLookAhead::preload(const QString& path, const QSize& needed)
{
    if (holds(path, needed))
        return;
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_entries.insert(path, Entry{needed, QFileInfo(path).lastModified(), QtConcurrent::run(&pictureDecodes(), [path, needed, stop] {
                                     return PictureReader::readUnlessStopped(path, needed, false, *stop);
                                 }),
                                 stop});
}

PictureLookAhead::~PictureLookAhead()
{
    keepOnly({});
}

QImage PictureLookAhead::take(const QString& path, const QSize& needed)
{
    // result() blocks until the decode has finished.
    if (holds(path, needed))
        return m_entries.value(path).picture.result();
    // Without a matching entry the picture is decoded here, on the caller's thread.
    return PictureReader::read(path, needed);
}

bool PictureLookAhead::isReady(const QString& path, const QSize& needed) const
{
    return holds(path, needed) && m_entries.value(path).picture.isFinished();
}

void PictureLookAhead::keepOnly(const QStringList& paths)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (paths.contains(entry.key())) {
            ++entry;
        } else {
            *entry->stop = true;
            // erase returns the next entry, so the loop stays valid while it removes entries.
            entry = m_entries.erase(entry);
        }
    }
}

bool PictureLookAhead::holds(const QString& path, const QSize& needed) const
{
    const auto entry = m_entries.constFind(path);
    // A different size or a file modified since the preload makes the entry useless, and the
    // picture is decoded afresh.
    return entry != m_entries.constEnd() && entry->needed == needed
        && entry->modified == QFileInfo(path).lastModified();
}
