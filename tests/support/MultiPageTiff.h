#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>
#include <QtEndian>

#include <iterator>

// An uncompressed RGB TIFF with one page per image, as multi-page scanners write them; bigEndian
// writes it in Motorola byte order ("MM").
inline QByteArray multiPageTiff(const QVector<QImage>& pages, bool bigEndian = false)
{
    QByteArray tiff = bigEndian ? QByteArray("MM\0*\0\0\0\0", 8) : QByteArray("II*\0\0\0\0\0", 8);
    auto at32 = [&](int pos, quint32 value) {
        if (bigEndian)
            qToBigEndian<quint32>(value, tiff.data() + pos);
        else
            qToLittleEndian<quint32>(value, tiff.data() + pos);
    };
    auto put16 = [&](quint16 value) {
        tiff.append(QByteArray(2, '\0'));
        if (bigEndian)
            qToBigEndian<quint16>(value, tiff.data() + tiff.size() - 2);
        else
            qToLittleEndian<quint16>(value, tiff.data() + tiff.size() - 2);
    };
    auto put32 = [&](quint32 value) {
        tiff.append(QByteArray(4, '\0'));
        at32(tiff.size() - 4, value);
    };
    int nextIfdPointer = 4;
    for (const QImage& page : pages) {
        const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
        const quint32 pixelsAt = quint32(tiff.size());
        for (int y = 0; y < rgb.height(); ++y)
            tiff.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        const quint32 bitsAt = quint32(tiff.size());
        put16(8), put16(8), put16(8);
        if (tiff.size() % 2)
            tiff.append('\0');
        at32(nextIfdPointer, quint32(tiff.size()));
        const quint32 w = quint32(rgb.width()), h = quint32(rgb.height());
        // A short value sits in the first two bytes of the value field; more than fit there are
        // elsewhere, at the offset the field holds.
        const struct { quint16 tag, type; quint32 count, value; } entries[] = {
            {256, 4, 1, w},         {257, 4, 1, h},      {258, 3, 3, bitsAt},     {259, 3, 1, 1}, {262, 3, 1, 2},
            {273, 4, 1, pixelsAt},  {277, 3, 1, 3},      {278, 4, 1, h},          {279, 4, 1, w * h * 3},
            {284, 3, 1, 1},
        };
        put16(quint16(std::size(entries)));
        for (const auto& entry : entries) {
            put16(entry.tag), put16(entry.type), put32(entry.count);
            if (entry.type == 3 && entry.count == 1)
                put16(quint16(entry.value)), put16(0);
            else
                put32(entry.value);
        }
        nextIfdPointer = tiff.size();
        put32(0);
    }
    return tiff;
}
