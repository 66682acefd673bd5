#include "imaging/PictureReader.h"

#include <QImageReader>

namespace PictureReader {

namespace {

// Qt's own limit (128 MB) refuses large scans; keep a ceiling all the same.
void raiseAllocationLimit()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(int(maxPixels * 4 / (1024 * 1024)) + 1);
        return true;
    }();
    Q_UNUSED(raised);
}

bool acceptableSize(const QSize& size)
{
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= maxPixels;
}

}

QSize naturalSize(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    return acceptableSize(size) ? size : QSize();
}

QImage read(const QString& path, const QSize& needed, QString* error)
{
    raiseAllocationLimit();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && !acceptableSize(size)) {
        if (error)
            *error = QStringLiteral("The picture claims to be %1 x %2 pixels, more than Kestrova can show.")
                         .arg(size.width())
                         .arg(size.height());
        return QImage();
    }
    if (size.isValid() && needed.isValid() && !needed.isEmpty()
        && (needed.width() < size.width() || needed.height() < size.height()))
        reader.setScaledSize(size.scaled(needed, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

}
