#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>
#include <QtEndian>

#include <iterator>

// Pictures of many frames, written byte by byte so that any number of frames is quick to make.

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

// An animated GIF of frames, each width x height and filled with one colour of the palette (red,
// green, blue, white), frame n with colour colourOfFrame[n % size]. Uncompressed: a clear code
// before every pixel keeps the code size at three bits.
inline QByteArray animatedGif(int frames, int width, int height, const QVector<int>& colourOfFrame = {0, 1, 2, 3})
{
    QByteArray gif("GIF89a");
    auto put16 = [&](int value) { gif.append(char(value & 0xFF)).append(char(value >> 8)); };
    put16(width), put16(height);
    gif.append(char(0x81)).append('\0').append('\0'); // a global table of 4 colours
    gif.append(QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12));
    gif.append(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19)); // loop for ever
    for (int frame = 0; frame < frames; ++frame) {
        gif.append(QByteArray("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8)); // 0.1 s, left in place
        gif.append(char(0x2C));
        put16(0), put16(0), put16(width), put16(height);
        gif.append('\0');
        gif.append(char(2)); // LZW minimum code size: codes of 3 bits, clear 4, end 5
        const int colour = colourOfFrame[frame % colourOfFrame.size()];
        QByteArray data;
        quint32 bits = 0;
        int bitCount = 0;
        auto code = [&](int value) {
            bits |= quint32(value) << bitCount;
            bitCount += 3;
            while (bitCount >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                bitCount -= 8;
            }
        };
        for (int pixel = 0; pixel < width * height; ++pixel)
            code(4), code(colour);
        code(5);
        if (bitCount > 0)
            data.append(char(bits & 0xFF));
        for (int from = 0; from < data.size(); from += 255) {
            const QByteArray block = data.mid(from, 255);
            gif.append(char(block.size())).append(block);
        }
        gif.append('\0');
    }
    gif.append(char(0x3B));
    return gif;
}
