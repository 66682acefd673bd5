/*
 * Steps through a JPEG's bytes from offset 2, reading each 0xFF and the marker byte after it.
 * Segments that carry a length are skipped whole. Any other bytes, including scan data, are passed
 * over by searching for the next 0xFF. The walk stops at the end-of-image marker, at a length
 * below 2, or when the bytes run out; in the last case the result stays CutShort.
 */
#include "imaging/JpegStructure.h"

#include <cstring>

JpegStructure walkJpeg(QByteArrayView bytes)
{
    const char* data = bytes.data();
    const qint64 size = bytes.size();
    auto byteAt = [data](qint64 pos) { return quint8(data[pos]); };
    JpegStructure found;
    qint64 pos = 2; // past the start-of-image marker, by which the reader recognised the file
    // Keeps both the 0xFF and its marker byte inside the buffer. With fewer than 3 bytes the loop
    // never runs.
    while (pos + 1 < size) {
        if (byteAt(pos) != 0xFF) {
            // Jumps over scan data or stray bytes to the next 0xFF; with none left, the walk ends
            // as CutShort.
            const void* next = std::memchr(data + pos, 0xFF, size_t(size - pos));
            if (!next)
                break;
            pos = static_cast<const char*>(next) - data;
            continue;
        }
        const quint8 marker = byteAt(pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        const bool standalone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
        if (standalone) { // an escaped 0xFF in scan data, or a restart marker
            pos += 2;
            continue;
        }
        if (marker == 0xD9) {
            found.end = JpegStructure::End::Whole;
            return found;
        }
        // The start-of-scan header is then skipped by its length; the coded data after it is
        // passed over by the 0xFF search.
        if (marker == 0xDA)
            ++found.scans;
        // The two length bytes must be present. A segment cut off there leaves the end as
        // CutShort.
        if (pos + 4 > size)
            return found;
        // A big-endian length that counts its own two bytes. For example, bytes 0x00 0x10 give 16,
        // so pos moves 18 bytes past the marker: 2 for the marker and 16 for the segment.
        const qint64 length = (qint64(byteAt(pos + 2)) << 8) | byteAt(pos + 3);
        if (length < 2) {
            found.end = JpegStructure::End::BadSegmentLength;
            return found;
        }
        pos += 2 + length;
    }
    return found;
}
