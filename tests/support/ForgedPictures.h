#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

// The same JPEG with a start-of-frame header claiming another size, as a forged file would.
inline QByteArray withClaimedSize(QByteArray jpeg, int width, int height)
{
    const int frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// A small progressive JPEG whose last scan is repeated until it has this many scans: every
// header is right, and a decoder works through each scan again.
inline QByteArray progressiveJpegOfScans(int scans)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(picture);
    // Inside scan data every 0xFF is escaped, so these two bytes are markers.
    const QByteArray startOfScan("\xFF\xDA", 2);
    const int lastScan = int(jpeg.lastIndexOf(startOfScan));
    const int end = int(jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2)));
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    const int written = int(jpeg.count(startOfScan));
    QByteArray repeated;
    for (int i = written; i < scans; ++i)
        repeated += scan;
    return jpeg.insert(end, repeated);
}

// A little-endian TIFF whose one directory holds only the tags given (tag, type SHORT, value),
// with no picture data: one without ImageWidth and ImageLength says nothing of its size.
inline QByteArray tiffOfTags(const QVector<QPair<quint16, quint16>>& tags)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto put16 = [&](quint16 value) {
        tiff.append(QByteArray(2, '\0'));
        qToLittleEndian<quint16>(value, tiff.data() + tiff.size() - 2);
    };
    put16(quint16(tags.size()));
    for (const auto& [tag, value] : tags) {
        put16(tag), put16(3), put16(1), put16(0); // SHORT, one of them
        put16(value), put16(0);
    }
    tiff.append(QByteArray(4, '\0')); // no next directory
    return tiff;
}

// A little-endian TIFF of `directories` directories of `entries` entries each, every one starting
// 12 bytes after the one before, so that each overlaps the next; their entries hold no tags.
// A walk that reads every directory whole reads nearly `entries` times the file.
inline QByteArray tiffOfOverlappingDirectories(int directories, int entries)
{
    const qsizetype size = 8 + 12 * qsizetype(directories + entries) + 6;
    QByteArray tiff(size, '\0');
    tiff.replace(0, 8, QByteArray("II*\0\x08\0\0\0", 8));
    // The directory at 8 + 12k has its count there and its link to the next 2 + 12 * entries
    // further on: counts and links fall on different bytes of the 12-byte steps.
    for (int step = 0; step < directories + entries; ++step)
        qToLittleEndian<quint16>(quint16(entries), tiff.data() + 8 + 12 * step);
    for (int k = 0; k + 1 < directories; ++k)
        qToLittleEndian<quint32>(quint32(8 + 12 * (k + 1)), tiff.data() + 8 + 12 * k + 2 + 12 * entries);
    return tiff;
}

// A small PNG with a text chunk after its header that claims this many bytes, far more than the
// file holds: the file ends a few bytes into it.
inline QByteArray pngWithChunkClaiming(quint32 claimed)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(picture);
    constexpr int signatureAndHeader = 8 + 8 + 13 + 4;
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(claimed, chunk.data());
    return png.left(signatureAndHeader) + chunk + "tEXtThumb::MTime";
}
