#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>
#include <QtEndian>

#include <iterator>

// An uncompressed RGB TIFF with one page per image, as multi-page scanners write them.
inline QByteArray multiPageTiff(const QVector<QImage>& pages)
{
    QByteArray tiff("II*\0\0\0\0\0", 8);
    int nextIfdPointer = 4;
    auto put16 = [&](quint16 value) { tiff.append(char(value & 0xFF)).append(char(value >> 8)); };
    auto put32 = [&](quint32 value) { put16(quint16(value & 0xFFFF)); put16(quint16(value >> 16)); };
    for (const QImage& page : pages) {
        const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
        const quint32 pixelsAt = quint32(tiff.size());
        for (int y = 0; y < rgb.height(); ++y)
            tiff.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        const quint32 bitsAt = quint32(tiff.size());
        put16(8), put16(8), put16(8);
        if (tiff.size() % 2)
            tiff.append('\0');
        qToLittleEndian<quint32>(quint32(tiff.size()), tiff.data() + nextIfdPointer);
        const quint32 w = quint32(rgb.width()), h = quint32(rgb.height());
        const struct { quint16 tag, type; quint32 count, value; } entries[] = {
            {256, 4, 1, w},         {257, 4, 1, h},      {258, 3, 3, bitsAt},     {259, 3, 1, 1}, {262, 3, 1, 2},
            {273, 4, 1, pixelsAt},  {277, 3, 1, 3},      {278, 4, 1, h},          {279, 4, 1, w * h * 3},
            {284, 3, 1, 1},
        };
        put16(quint16(std::size(entries)));
        for (const auto& entry : entries) {
            put16(entry.tag), put16(entry.type), put32(entry.count), put32(entry.value);
        }
        nextIfdPointer = tiff.size();
        put32(0);
    }
    return tiff;
}
