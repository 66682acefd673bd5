/*
 * Walks a PNG's chunks after its signature and checks that each chunk other than the pixel data
 * claims no more bytes than remain; reaching the end-of-image chunk, or running out of bytes,
 * counts as fitting.
 */
#include "imaging/PngChunks.h"

#include <QtEndian>

bool pngChunksFit(QByteArrayView bytes)
{
    constexpr qint64 signatureBytes = 8;
    // Length and type before the chunk's data, its check sum after.
    constexpr qint64 headBytes = 8;
    constexpr qint64 checkBytes = 4;
    const qint64 size = bytes.size();
    qint64 pos = signatureBytes;
    while (pos + headBytes <= size) {
        const qint64 length = qFromBigEndian<quint32>(bytes.data() + pos);
        const QByteArrayView type = bytes.sliced(pos + 4, 4);
        if (type == QByteArrayView("IEND"))
            return true;
        // With 100 bytes and a chunk at 8, a length of 80 fits exactly (100 - 8 - 8 - 4).
        if (type != QByteArrayView("IDAT") && length > size - pos - headBytes - checkBytes)
            return false;
        pos += headBytes + length + checkBytes;
    }
    return true;
}
