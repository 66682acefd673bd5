#pragma once

#include <QByteArray>
#include <QVector>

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
