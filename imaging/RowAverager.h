#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// Makes the picture kept from a file read a row at a time: the part region of the file's pixels,
// either pixel for pixel (the picture has the part's size) or smaller, each pixel the average of
// the file's pixels under it. Rows of the file come in order, or in order within each interlace
// pass; a row of the picture is written out once no later file row falls on it, so a picture read
// without interlacing holds one row of sums at a time. A pixel has one channel (grey) or four
// (red, green, blue, alpha), a byte each.
class RowAverager
{
public:
    RowAverager(const QRect& region, QImage& picture, int channels, bool interlaced = false);

    // A row of the file, y, of which the pixels at x = first, first + step, ... (count) are given.
    // Rows and pixels outside the part are passed over.
    void add(int y, const uchar* pixels, int first = 0, int step = 1, int count = -1);

    // Writes out the rows still held; the picture is whole after it.
    void writeAll();

private:
    void place(int y, const uchar* pixels, int first, int step, int count);
    void writeRowsBefore(int end);

    QRect m_region;
    QImage& m_picture;
    int m_channels;
    bool m_interlaced;
    bool m_oneForOne;
    std::vector<int> m_column;
    std::vector<std::vector<quint64>> m_rows;
    int m_written = 0;
};
