#include "imaging/HandedFile.h"

#include "pdf/PdfDocument.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace HandedFile {

QString of(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    // Several files at once would each want a course of their own: Load opens one.
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    return urls.constFirst().toLocalFile();
}

bool opensAsCoursePicture(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return !QImageReader::imageFormat(path).isEmpty() || PdfDocument::isPdf(path);
}

}
