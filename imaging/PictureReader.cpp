#include "imaging/PictureReader.h"

#include "imaging/BmpStream.h"
#include "imaging/DeviceBytes.h"
#include "imaging/JpegStructure.h"
#include "imaging/PngStream.h"
#include "imaging/TiffStream.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

#include <iterator>
#include <limits>
#include <map>
#include <optional>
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
// four times the memory and are shown no better: they are kept at 8 bits a channel. Most deep
// TIFFs never reach this: TiffStream reads them at 8 bits a strip at a time.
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

bool claimsTooMuch(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && !acceptableSize(size);
}

QString tooLarge(const QSize& size)
{
    return QStringLiteral("The picture claims to be %1 x %2 pixels, more than Kestrova can show.")
        .arg(size.width())
        .arg(size.height());
}

// Why a picture is not decoded, empty when it may be. Every scan of a progressive JPEG is worked
// through whatever size it is wanted at, so a file that repeats its scans thousands of times keeps
// the decoder busy for many minutes. A PNG block that claims more than the file holds would have
// Qt's reader set that much memory aside before it finds out. A large BMP compressed by run lengths
// is decoded whole.
QString refusalOf(QIODevice* device, const QByteArray& format, PngStream::Reading reading = PngStream::Reading::Header)
{
    if (format == "png")
        return lookThroughDevice(device, [reading](QByteArrayView bytes) { return PngStream::refusal(bytes, reading); });
    if (format == "bmp")
        return lookThroughDevice(device, [](QByteArrayView bytes) { return BmpStream::refusal(bytes); });
    if (format != "jpeg")
        return QString();
    const int scans = lookThroughDevice(device, [](QByteArrayView bytes) { return walkJpeg(bytes).scans; });
    if (scans <= maxJpegScans)
        return QString();
    return QStringLiteral("The picture is built up in %1 passes, more than Kestrova reads (at most %2).")
        .arg(scans)
        .arg(maxJpegScans);
}

// How a picture is to be turned to be seen upright: a phone photo is often stored on its side
// with a note (its EXIF orientation) to turn it. Qt's reader follows it in a JPEG or TIFF once told
// to; a PNG's eXIf block it does not read, so that one is read here.
QImageIOHandler::Transformations transformationOf(QImageReader& reader)
{
    reader.setAutoTransform(true);
    if (reader.format() != "png" || reader.transformation() != QImageIOHandler::TransformationNone
        || !reader.device())
        return reader.transformation();
    // EXIF orientations 1 to 8 as Qt's transformations.
    static const QImageIOHandler::Transformations byOrientation[] = {
        QImageIOHandler::TransformationNone,         QImageIOHandler::TransformationMirror,
        QImageIOHandler::TransformationRotate180,    QImageIOHandler::TransformationFlip,
        QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate90,
        QImageIOHandler::TransformationMirrorAndRotate90, QImageIOHandler::TransformationRotate270};
    return byOrientation[lookThroughDevice(reader.device(), PngStream::orientation) - 1];
}

// Whether Kestrova turns what Qt's reader gives, because the reader does not follow the
// picture's orientation itself.
bool turnedAfterReading(QImageReader& reader)
{
    return reader.format() == "png" && reader.transformation() == QImageIOHandler::TransformationNone;
}

// The picture's size as it is shown, turned upright.
QSize shownSize(QImageReader& reader)
{
    const QSize stored = reader.size();
    return transformationOf(reader) & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
}

// The picture as stored turned the way the reader would turn it (mirrored and flipped first, as
// Qt's reader does), for a picture read by other means than the reader.
QImage turned(QImage image, QImageIOHandler::Transformations transformation)
{
    if (transformation & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(transformation & QImageIOHandler::TransformationMirror,
                               transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The part of the picture as stored that is seen as the given part once it is turned (shown: the
// size of the picture turned).
QRect storedPart(const QRect& part, const QSize& shown, QImageIOHandler::Transformations transformation)
{
    QRect stored = part;
    QSize size = shown;
    // Turned back anticlockwise first, as the reader turns clockwise last.
    if (transformation & QImageIOHandler::TransformationRotate90) {
        size = shown.transposed();
        stored = QRect(part.y(), size.height() - part.x() - part.width(), part.height(), part.width());
    }
    if (transformation & QImageIOHandler::TransformationMirror)
        stored.moveLeft(size.width() - stored.x() - stored.width());
    if (transformation & QImageIOHandler::TransformationFlip)
        stored.moveTop(size.height() - stored.y() - stored.height());
    return stored;
}

// The size a picture is decoded at, as far as its header tells; firstBytes are the device's first
// bytes, taken before the reader moved on. A GIF is decoded at the size of its screen, which its
// frames are drawn on, where Qt's reader may give the first frame's smaller size.
QSize decodedSize(QImageReader& reader, const QByteArray& firstBytes)
{
    const QSize size = shownSize(reader);
    constexpr int gifHeaderBytes = 10;
    if (reader.format() != "gif" || firstBytes.size() < gifHeaderBytes)
        return size;
    const QSize screen(qFromLittleEndian<quint16>(firstBytes.constData() + 6),
                       qFromLittleEndian<quint16>(firstBytes.constData() + 8));
    return size.isValid() ? size.expandedTo(screen) : screen;
}

const QString notAnOrdinaryFile = QStringLiteral("it is not an ordinary file but a device, pipe or socket");

// Whether an EXIF or TIFF orientation (5 to 8) has the picture stored on its side.
bool onItsSide(quint64 orientation)
{
    return orientation >= 5 && orientation <= 8;
}

struct TiffPages
{
    QVector<QSize> sizes;
    bool restUnreadable = false; // the chain goes on to a directory that cannot be read
};

// The width and height of every page of a TIFF (classic or BigTIFF), from its chain of
// directories read once from the start: Qt's reader finds each page by walking the chain from
// the first again, which takes time growing with the square of the pages. Stops where the chain
// ends, loops back to a directory already read, or leads to one that cannot be read: beyond the
// file's end, cut short, or overlapping the header or another directory, which no writer does
// and which would let a small file make the walk read the same bytes over and over. So no byte
// of the file is read twice.
TiffPages tiffPages(QIODevice* device)
{
    const quint64 fileSize = quint64(device->size());
    auto readAt = [device, fileSize](quint64 pos, quint64 length) {
        return pos <= fileSize && length <= fileSize - pos && device->seek(qint64(pos)) ? device->read(qint64(length))
                                                                                          : QByteArray();
    };
    const QByteArray header = readAt(0, qMin<quint64>(16, fileSize));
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

    // The byte ranges already read, by their start: the header, then each directory.
    std::map<quint64, quint64> taken{{0, bigTiff ? 16 : 8}};
    auto overlapsTaken = [&taken](quint64 start, quint64 end) {
        auto after = taken.lower_bound(start);
        if (after != taken.end() && after->first < end)
            return true;
        return after != taken.begin() && std::prev(after)->second > start;
    };

    TiffPages pages;
    quint64 offset = number(header.constData() + (bigTiff ? 8 : 4), offsetBytes);
    while (offset != 0 && !taken.count(offset)) {
        const QByteArray countField = readAt(offset, quint64(countBytes));
        const quint64 entries = countField.size() == countBytes ? number(countField.constData(), countBytes) : 0;
        const quint64 directoryBytes = quint64(countBytes) + entries * quint64(entryBytes) + quint64(offsetBytes);
        if (countField.size() != countBytes || entries > mostEntries || overlapsTaken(offset, offset + directoryBytes)) {
            pages.restUnreadable = true;
            break;
        }
        const QByteArray directory = readAt(offset + quint64(countBytes), directoryBytes - quint64(countBytes));
        if (quint64(directory.size()) != directoryBytes - quint64(countBytes)) {
            pages.restUnreadable = true;
            break;
        }
        taken.emplace(offset, offset + directoryBytes);
        quint64 width = 0, height = 0, orientation = 1;
        bool widthFound = false, heightFound = false;
        for (quint64 entry = 0; entry < entries; ++entry) {
            const char* field = directory.constData() + entry * quint64(entryBytes);
            const quint64 tag = number(field, 2);
            const quint64 type = number(field + 2, 2);
            if (tag == 274 && type == 3) { // Orientation, as in EXIF
                orientation = number(field + 4 + offsetBytes, 2);
                continue;
            }
            // ImageWidth, ImageLength; of a tag given twice the first counts, as libtiff reads it.
            bool& found = tag == 256 ? widthFound : heightFound;
            if ((tag != 256 && tag != 257) || found)
                continue;
            found = true;
            const char* value = field + 4 + offsetBytes;
            const quint64 pixels = type == 3 ? number(value, 2) : type == 4 ? number(value, 4)
                                 : type == 16 ? number(value, 8) : 0;
            (tag == 256 ? width : height) = qMin<quint64>(pixels, std::numeric_limits<int>::max());
        }
        const QSize stored{int(width), int(height)};
        pages.sizes.append(onItsSide(orientation) ? stored.transposed() : stored);
        offset = number(directory.constData() + entries * quint64(entryBytes), offsetBytes);
    }
    return pages;
}

}

// Only an ordinary file (or a link to one) is opened: a FIFO would keep the reader waiting for
// ever, and a device such as /dev/zero never ends.
QSize naturalSize(const QString& path, QByteArray* format)
{
    if (!QFileInfo(path).isFile())
        return QSize();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    const QByteArray firstBytes = file.peek(16);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (format)
        *format = reader.format();
    if (!refusalOf(&file, reader.format()).isEmpty())
        return QSize();
    const QSize size = decodedSize(reader, firstBytes);
    return acceptableSize(size) ? size : QSize();
}

bool quickReadSaves(const QByteArray& format, const QSize& naturalSize, const QSize& needed)
{
    if (format != "jpeg" || naturalSize.isEmpty() || needed.isEmpty())
        return false;
    // The reduction Qt's JPEG reader asks of the decoder, as in its own sizing.
    const double reduction = qMin(double(naturalSize.width()) / needed.width(),
                                  double(naturalSize.height()) / needed.height());
    constexpr double smallestScale = 8;
    return reduction < smallestScale;
}

QImage read(const QString& path, const QSize& needed, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = notAnOrdinaryFile;
        return QImage();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return QImage();
    }
    return read(&file, 0, needed, error);
}

namespace {

// How much care the decoder takes: Qt's JPEG reader below its threshold of 50 uses the fast inverse
// DCT and scales the result without smoothing.
constexpr int quickQuality = 0;

// Whether Qt's reader would hold the picture at more than 8 bits a channel before Kestrova
// brings it down to 8.
bool deeperThanEightBits(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return true;
    default:
        return false;
    }
}

// part: the picture's pixels to read, all of them when empty.
QImage readFrame(QIODevice* device, int frame, const QSize& needed, QString* error, std::optional<int> quality,
                 const QRect& part = QRect())
{
    raiseAllocationLimit();
    const qint64 start = device->pos();
    const QByteArray firstBytes = device->peek(16);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    if (quality)
        reader.setQuality(*quality);
    if (const QString refusal = refusalOf(device, reader.format()); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return QImage();
    }
    auto refused = [error](const QSize& size) {
        if (!size.isValid() || acceptableSize(size))
            return false;
        if (error)
            *error = claimsTooMuch(size) ? tooLarge(size) : QStringLiteral("The picture gives no width or height.");
        return true;
    };
    // Formats that cannot jump (GIF) are read frame by frame up to the one wanted, each frame
    // decoded whole at the picture's size: that is checked first.
    if (frame > 0 && !reader.jumpToImage(frame)) {
        if (refused(decodedSize(reader, firstBytes)))
            return QImage();
        for (int skipped = 0; skipped < frame; ++skipped) {
            if (reader.read().isNull()) {
                if (error)
                    *error = QStringLiteral("Frame %1 cannot be read: %2").arg(frame + 1).arg(reader.errorString());
                return QImage();
            }
        }
    }
    const QSize size = decodedSize(reader, firstBytes);
    if (refused(size))
        return QImage();
    const QRect whole(QPoint(0, 0), size);
    const QRect kept = part.isEmpty() || !size.isValid() ? whole : part.intersected(whole);
    if (size.isValid() && kept.isEmpty()) {
        if (error)
            *error = QStringLiteral("The part asked for lies outside the picture.");
        return QImage();
    }
    const bool smaller = size.isValid() && needed.isValid() && !needed.isEmpty()
        && (needed.width() < kept.width() || needed.height() < kept.height());
    // A PNG read smaller, in part or deeper than 8 bits is read a row at a time, keeping only what
    // is asked for: Qt's reader holds it whole, at its own depth, before scaling it.
    // The reader cuts and scales the picture as it is stored, before turning it.
    const QImageIOHandler::Transformations transformation = transformationOf(reader);
    const bool turnAfterReading = turnedAfterReading(reader);
    const bool onItsSide = transformation & QImageIOHandler::TransformationRotate90;
    if (reader.format() == "png" && frame == 0
        && (smaller || kept != whole || deeperThanEightBits(reader.imageFormat()))) {
        if (!device->seek(start)) {
            if (error)
                *error = device->errorString();
            return QImage();
        }
        const QImage streamed = PngStream::read(device, storedPart(kept, size, transformation),
                                                smaller ? (onItsSide ? needed.transposed() : needed) : QSize(),
                                                maxPixels, error);
        return streamed.isNull() ? streamed : turned(streamed, transformation);
    }
    // Qt's reader decoding a PNG reads the blocks after its pixels as well.
    if (reader.format() == "png") {
        const QString refusal = refusalOf(device, reader.format(), PngStream::Reading::Whole);
        if (!refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return QImage();
        }
    }
    // A TIFF or BMP read smaller or in part, and a TIFF deeper than 8 bits, likewise: a strip or a
    // row at a time.
    const bool tiff = reader.format() == "tiff";
    if ((tiff && (smaller || kept != whole || TiffStream::isDeep(device, frame)))
        || (reader.format() == "bmp" && frame == 0 && (smaller || kept != whole))) {
        const QSize scaledTo = smaller ? (onItsSide ? needed.transposed() : needed) : QSize();
        const QRect storedKept = storedPart(kept, size, transformation);
        // Where Qt's reader left the device after its header, which it reads on from.
        const qint64 afterHeader = device->pos();
        if (!device->seek(start)) {
            if (error)
                *error = device->errorString();
            return QImage();
        }
        const std::optional<QImage> streamed = tiff
            ? TiffStream::read(device, frame, storedKept, scaledTo, maxPixels, error)
            : BmpStream::read(device, storedKept, scaledTo, maxPixels, error);
        if (streamed)
            return streamed->isNull() ? *streamed : turned(*streamed, transformation);
        // Laid out in a way only Qt's reader reads.
        if (!device->seek(afterHeader)) {
            if (error)
                *error = device->errorString();
            return QImage();
        }
    }
    if (kept != whole)
        reader.setClipRect(storedPart(kept, size, transformation));
    if (smaller) {
        const QSize scaled = kept.size().scaled(needed, Qt::KeepAspectRatio);
        reader.setScaledSize(onItsSide ? scaled.transposed() : scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return image;
    }
    if (turnAfterReading)
        image = turned(std::move(image), transformation);
    return eightBitsPerChannel(std::move(image));
}

}

QImage read(QIODevice* device, int frame, const QSize& needed, QString* error, const QRect& part)
{
    return readFrame(device, frame, needed, error, std::nullopt, part);
}

namespace {

// A file that reads as ended once its reader is told to stop.
class StoppableFile : public QFile
{
public:
    StoppableFile(const QString& path, const std::atomic_bool& stop) : QFile(path), m_stop(stop) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_stop ? 0 : QFile::readData(data, maxSize); }

private:
    const std::atomic_bool& m_stop;
};

}

QImage readUnlessStopped(const QString& path, const QSize& needed, bool quickly, const std::atomic_bool& stop,
                         const QRect& part)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    StoppableFile file(path, stop);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return readFrame(&file, 0, needed, nullptr, quickly ? std::optional<int>(quickQuality) : std::nullopt, part);
}

Frames frames(QIODevice* device, QString* error)
{
    const QByteArray firstBytes = device->peek(16);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    Frames result;
    result.format = reader.format();
    if (result.format.isEmpty()) {
        if (error)
            *error = reader.errorString();
        return result;
    }
    if (const QString refusal = refusalOf(device, result.format); !refusal.isEmpty()) {
        result.refused = true;
        if (error)
            *error = refusal;
        return result;
    }
    QVector<QSize> sizes;
    if (result.format == "tiff") {
        const TiffPages pages = tiffPages(device);
        sizes = pages.sizes;
        result.framesMissing = pages.restUnreadable && !sizes.isEmpty();
        if (sizes.isEmpty())
            sizes.append(QSize());
    } else {
        // Every frame of a GIF has the size of the whole picture, which its frames are drawn on.
        sizes.fill(decodedSize(reader, firstBytes), qMax(1, reader.imageCount()));
    }
    const QString format = QString::fromLatin1(result.format.toUpper());
    for (int frame = 0; frame < sizes.size(); ++frame) {
        const QSize size = sizes.at(frame);
        if (acceptableSize(size))
            continue;
        result.refused = claimsTooMuch(size);
        if (error) {
            if (result.refused)
                *error = tooLarge(size);
            else if (!size.isValid())
                *error = QStringLiteral("its %1 header cannot be read").arg(format);
            else if (sizes.size() > 1)
                *error = QStringLiteral("page %1 of the %2 gives no width or height").arg(frame + 1).arg(format);
            else
                *error = QStringLiteral("its %1 header gives no width or height").arg(format);
        }
        result.framesMissing = false;
        return result;
    }
    result.sizes = sizes;
    return result;
}

}
