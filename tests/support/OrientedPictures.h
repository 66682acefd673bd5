#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageWriter>
#include <QTransform>

// Pictures as phones write them: the pixels stored on their side or mirrored, with an EXIF
// orientation (1 to 8) saying how to turn them to be seen upright. Qt writes no EXIF, so the APP1
// segment is put together here, big-endian, holding one IFD with the Orientation tag alone.
inline QByteArray exifTiff(int orientation)
{
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8); // byte order, magic 42, first IFD at 8
    tiff.append(QByteArray("\0\x01", 2));       // one entry
    tiff.append(QByteArray("\x01\x12\0\x03\0\0\0\x01", 8)); // Orientation, SHORT, count 1
    tiff.append(char(0)).append(char(orientation)).append(QByteArray(2, '\0'));
    tiff.append(QByteArray(4, '\0')); // no next IFD
    return tiff;
}

inline QByteArray exifSegment(int orientation)
{
    const QByteArray body = QByteArray("Exif\0\0", 6) + exifTiff(orientation);
    const int length = int(body.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    return segment + body;
}

// How to store a picture for it to be seen as upright once turned by its EXIF orientation: the
// reverse of what the orientation asks.
inline QImage storedFor(const QImage& upright, int orientation)
{
    switch (orientation) {
    case 2: return upright.mirrored(true, false);
    case 3: return upright.transformed(QTransform().rotate(180));
    case 4: return upright.mirrored(false, true);
    case 5: return upright.transformed(QTransform(0, 1, 1, 0, 0, 0));   // transposed
    case 6: return upright.transformed(QTransform().rotate(-90));      // seen turned clockwise
    case 7: return upright.transformed(QTransform(0, -1, -1, 0, 0, 0)); // transversed
    case 8: return upright.transformed(QTransform().rotate(90));       // seen turned anticlockwise
    default: return upright;
    }
}

// The JPEG of a picture seen as upright, stored as the orientation says, with the orientation
// in its EXIF segment right after the start of image.
inline QByteArray orientedJpeg(const QImage& upright, int orientation, int quality = 95)
{
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(storedFor(upright, orientation).convertToFormat(QImage::Format_RGB32));
    return plain.left(2) + exifSegment(orientation) + plain.mid(2);
}

// The same as a TIFF, whose own Orientation tag Qt writes: at 8 bits a channel, or at 16.
inline QByteArray orientedTiff(const QImage& upright, int orientation, bool deep)
{
    // EXIF orientations 1 to 8 in the order of Qt's transformations.
    const QImageIOHandler::Transformations transformations[] = {
        QImageIOHandler::TransformationNone, QImageIOHandler::TransformationMirror,
        QImageIOHandler::TransformationRotate180, QImageIOHandler::TransformationFlip,
        QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate90,
        QImageIOHandler::TransformationMirrorAndRotate90, QImageIOHandler::TransformationRotate270};
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(transformations[orientation - 1]);
    writer.write(storedFor(upright, orientation).convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGB32));
    return tiff;
}

// The same as a PNG, the orientation in an eXIf block (the same TIFF directory) right after the
// header block, where phones put it: at 8 bits a channel, or at 16.
inline QByteArray orientedPng(const QImage& upright, int orientation, bool deep)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(storedFor(upright, orientation).convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGB32));
    const QByteArray data = exifTiff(orientation);
    QByteArray typeAndData = QByteArray("eXIf") + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : typeAndData) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(value >> (24 - 8 * i));
        return bytes;
    };
    const QByteArray chunk = bigEndian(quint32(data.size())) + typeAndData + bigEndian(crc);
    constexpr int afterHeader = 8 + 8 + 13 + 4; // the signature, then the header block
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}
