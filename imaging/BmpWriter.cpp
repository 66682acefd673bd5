#include "imaging/BmpWriter.h"

#include <QIODevice>
#include <QtConcurrent>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

constexpr int fileHeaderBytes = 14;
constexpr int infoHeaderBytes = 40;
constexpr qint64 blockBytes = 1 << 20;

bool writeHeaders(const QImage& picture, qint64 lineBytes, QIODevice* device)
{
    uchar header[fileHeaderBytes + infoHeaderBytes] = {'B', 'M'};
    const quint32 pixelBytes = quint32(lineBytes * picture.height());
    qToLittleEndian<quint32>(quint32(sizeof header) + pixelBytes, header + 2);
    qToLittleEndian<quint32>(quint32(sizeof header), header + 10); // where the pixels start
    uchar* info = header + fileHeaderBytes;
    qToLittleEndian<quint32>(infoHeaderBytes, info);
    qToLittleEndian<qint32>(picture.width(), info + 4);
    qToLittleEndian<qint32>(picture.height(), info + 8); // positive: the bottom line comes first
    qToLittleEndian<quint16>(1, info + 12);              // planes
    qToLittleEndian<quint16>(24, info + 14);             // bits a pixel
    qToLittleEndian<quint32>(0, info + 16);              // not compressed
    qToLittleEndian<quint32>(pixelBytes, info + 20);
    qToLittleEndian<qint32>(picture.dotsPerMeterX(), info + 24);
    qToLittleEndian<qint32>(picture.dotsPerMeterY(), info + 28);
    // No colour table: the colours used and important stay 0.
    return device->write(reinterpret_cast<const char*>(header), sizeof header) == qint64(sizeof header);
}

// count lines of the picture, from line first upwards, as BMP lines: blue, green and red, each
// line padded with zeros to a multiple of four bytes.
void toBmpLines(const QImage& picture, int first, int count, qint64 lineBytes, uchar* out)
{
    const int width = picture.width(); // asked once: a call into Qt for every pixel took longer than the pixel
    for (int i = 0; i < count; ++i, out += lineBytes) {
        const auto* pixel = reinterpret_cast<const QRgb*>(picture.constScanLine(first - i));
        uchar* sample = out;
        for (int x = 0; x < width; ++x, sample += 3) {
            sample[0] = uchar(qBlue(pixel[x]));
            sample[1] = uchar(qGreen(pixel[x]));
            sample[2] = uchar(qRed(pixel[x]));
        }
        std::fill(sample, out + lineBytes, uchar(0));
    }
}

}

bool writeRgbBmp(const QImage& picture, QIODevice* device)
{
    Q_ASSERT(picture.format() == QImage::Format_RGB32);
    const qint64 lineBytes = (qint64(picture.width()) * 3 + 3) / 4 * 4;
    if (!writeHeaders(picture, lineBytes, device))
        return false;
    const qint64 height = qMax(1, picture.height());
    const int linesPerBlock = int(qBound<qint64>(1, blockBytes / lineBytes, height));
    std::vector<uchar> writing(size_t(lineBytes) * size_t(linesPerBlock));
    std::vector<uchar> converting(writing.size());

    int line = picture.height() - 1; // the next line to convert
    int count = qMin(linesPerBlock, line + 1);
    toBmpLines(picture, line, count, lineBytes, writing.data());
    line -= count;
    while (count > 0) {
        const int nextCount = qMin(linesPerBlock, line + 1);
        QFuture<void> converted;
        if (nextCount > 0)
            converted = QtConcurrent::run(
                [&picture, &converting, line, nextCount, lineBytes] {
                    toBmpLines(picture, line, nextCount, lineBytes, converting.data());
                });
        const qint64 bytes = count * lineBytes;
        const bool written = device->write(reinterpret_cast<const char*>(writing.data()), bytes) == bytes;
        converted.waitForFinished();
        if (!written)
            return false;
        std::swap(writing, converting);
        line -= nextCount;
        count = nextCount;
    }
    return true;
}
