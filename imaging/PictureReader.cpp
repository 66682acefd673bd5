#include "imaging/PictureReader.h"

#include <QFile>
#include <QImageReader>
#include <QSet>

#include <limits>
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

// The width and height of every page of a TIFF (classic or BigTIFF), from its chain of
// directories read once from the start: Qt's reader finds each page by walking the chain from
// the first again, which takes time growing with the square of the pages. Stops where the chain
// is broken or loops back.
QVector<QSize> tiffPageSizes(QIODevice* device)
{
    auto readAt = [device](quint64 pos, quint64 length) {
        return pos <= quint64(device->size()) && device->seek(qint64(pos)) ? device->read(qint64(length)) : QByteArray();
    };
    const QByteArray header = readAt(0, 16);
    if (header.size() < 8)
        return {};
    const bool bigEndian = header.startsWith("MM");
    auto number = [bigEndian](const char* at, int bytes) {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint64 byte = quint8(at[bigEndian ? i : bytes - 1 - i]);
            value = (value << 8) | byte;
        }
        return value;
    };
    const quint64 version = number(header.constData() + 2, 2);
    const bool bigTiff = version == 43;
    if (version != 42 && !(bigTiff && header.size() == 16))
        return {};
    const int offsetBytes = bigTiff ? 8 : 4;
    const int countBytes = bigTiff ? 8 : 2;
    const int entryBytes = bigTiff ? 20 : 12;
    constexpr quint64 mostEntries = 0xFFFF;

    QVector<QSize> sizes;
    QSet<quint64> seen;
    quint64 offset = number(header.constData() + (bigTiff ? 8 : 4), offsetBytes);
    while (offset != 0 && !seen.contains(offset)) {
        seen.insert(offset);
        const QByteArray countField = readAt(offset, quint64(countBytes));
        if (countField.size() != countBytes)
            break;
        const quint64 entries = number(countField.constData(), countBytes);
        const quint64 directoryBytes = entries * quint64(entryBytes) + quint64(offsetBytes);
        const QByteArray directory = entries <= mostEntries ? readAt(offset + quint64(countBytes), directoryBytes) : QByteArray();
        if (quint64(directory.size()) != directoryBytes)
            break;
        quint64 width = 0, height = 0;
        for (quint64 entry = 0; entry < entries; ++entry) {
            const char* field = directory.constData() + entry * quint64(entryBytes);
            const quint64 tag = number(field, 2);
            if (tag != 256 && tag != 257) // ImageWidth, ImageLength
                continue;
            const quint64 type = number(field + 2, 2);
            const char* value = field + 4 + offsetBytes;
            const quint64 pixels = type == 3 ? number(value, 2) : type == 4 ? number(value, 4)
                                 : type == 16 ? number(value, 8) : 0;
            (tag == 256 ? width : height) = qMin<quint64>(pixels, std::numeric_limits<int>::max());
        }
        sizes.append(QSize(int(width), int(height)));
        offset = number(directory.constData() + entries * quint64(entryBytes), offsetBytes);
    }
    return sizes;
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
    QVector<QSize> sizes;
    if (result.format == "tiff") {
        sizes = tiffPageSizes(device);
        if (sizes.isEmpty())
            sizes.append(QSize());
    } else {
        // Every frame of a GIF has the size of the whole picture, which its frames are drawn on.
        sizes.fill(reader.size(), qMax(1, reader.imageCount()));
    }
    for (const QSize& size : sizes) {
        if (!acceptableSize(size)) {
            result.tooLarge = size.isValid();
            if (error)
                *error = result.tooLarge ? tooLarge(size)
                                         : QStringLiteral("its %1 header cannot be read")
                                               .arg(QString::fromLatin1(result.format.toUpper()));
            return result;
        }
    }
    result.sizes = sizes;
    return result;
}

}
