#include "imaging/PictureReader.h"

#include <QFile>
#include <QImageReader>

#include <utility>

namespace PictureReader {

namespace {

// Qt refuses to allocate more than its limit (128 MB) for a picture, which a large scan needs. The
// ceiling that counts is maxPixels, checked before reading; the limit only has to let any picture
// within it through, also in the deepest format a reader gives (four 32-bit floats a pixel).
void raiseAllocationLimit()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(int(maxPixels * deepestBytesPerPixel / (1024 * 1024)) + 1);
        return true;
    }();
    Q_UNUSED(raised);
}

// Pictures of more than 8 bits a channel (16-bit PNG and TIFF, floating-point TIFF) take up to
// four times the memory and are shown no better: they are kept at 8 bits a channel.
QImage eightBitsPerChannel(QImage image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale16:
        image.convertTo(QImage::Format_Grayscale8);
        break;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30:
        image.convertTo(QImage::Format_RGB32);
        break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA32FPx4:
        image.convertTo(QImage::Format_ARGB32);
        break;
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4_Premultiplied:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_A2RGB30_Premultiplied:
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        break;
    default:
        break;
    }
    return image;
}

bool acceptableSize(const QSize& size)
{
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= maxPixels;
}

QString tooLarge(const QSize& size)
{
    return QStringLiteral("The picture claims to be %1 x %2 pixels, more than Kestrova can show.")
        .arg(size.width())
        .arg(size.height());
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return QImage();
    }
    return read(&file, 0, needed, error);
}

QImage read(QIODevice* device, int frame, const QSize& needed, QString* error)
{
    raiseAllocationLimit();
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    // Formats that cannot jump (GIF) are read frame by frame up to the one wanted.
    if (frame > 0 && !reader.jumpToImage(frame)) {
        for (int skipped = 0; skipped < frame; ++skipped) {
            if (reader.read().isNull()) {
                if (error)
                    *error = QStringLiteral("Frame %1 cannot be read: %2").arg(frame + 1).arg(reader.errorString());
                return QImage();
            }
        }
    }
    const QSize size = reader.size();
    if (size.isValid() && !acceptableSize(size)) {
        if (error)
            *error = tooLarge(size);
        return QImage();
    }
    if (size.isValid() && needed.isValid() && !needed.isEmpty()
        && (needed.width() < size.width() || needed.height() < size.height()))
        reader.setScaledSize(size.scaled(needed, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return image;
    }
    return eightBitsPerChannel(std::move(image));
}

Frames frames(QIODevice* device, QString* error)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    Frames result;
    result.format = reader.format();
    if (result.format.isEmpty()) {
        if (error)
            *error = reader.errorString();
        return result;
    }
    // imageCount() and jumpToImage(), never read-while-canRead(): that never ends on some TIFFs.
    // Counted before size() is asked: the TIFF reader miscounts after it.
    const int count = qMax(1, reader.imageCount());
    const QSize first = reader.size();
    for (int frame = 0; frame < count; ++frame) {
        // Formats that cannot jump (GIF) give every frame the size of the whole picture.
        const QSize size = frame > 0 && reader.jumpToImage(frame) ? reader.size() : first;
        if (!acceptableSize(size)) {
            result.tooLarge = size.isValid();
            if (error)
                *error = result.tooLarge ? tooLarge(size)
                                         : QStringLiteral("its %1 header cannot be read")
                                               .arg(QString::fromLatin1(result.format.toUpper()));
            result.sizes.clear();
            return result;
        }
        result.sizes.append(size);
    }
    return result;
}

}
