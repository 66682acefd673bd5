#include "video/ClipFault.h"

#include <QFileInfo>
#include <QMimeDatabase>

ClipFault clipFault(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return ClipFault::Missing;
    // By content, not by name: a text file called run.avi is still no video.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    const QString name = type.name();
    const bool recording = name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("audio/"))
                           || type.inherits(QStringLiteral("application/ogg"));
    return recording ? ClipFault::Undecodable : ClipFault::NotAVideo;
}
