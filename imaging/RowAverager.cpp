/*
 * Builds the picture kept from a file read a row at a time. When the picture has the part's size,
 * each file row is copied straight into its row. Otherwise every file pixel is added into a
 * per-row sum for the picture pixel it falls on. A picture row is averaged out and its sums freed
 * once it can receive no more. Without interlacing, reaching a later picture row flushes the
 * earlier ones. With interlacing, nothing is written until writeAll, which must be called after
 * the last add.
 */
#include "imaging/RowAverager.h"

#include <algorithm>

RowAverager::RowAverager(const QRect& region, QImage& picture, int channels, bool interlaced)
    : m_region(region), m_picture(picture), m_channels(channels), m_interlaced(interlaced),
      m_oneForOne(picture.size() == region.size())
{
    // Copying pixel for pixel needs neither the column map nor any sums.
    if (m_oneForOne)
        return;
    // One empty sum vector per picture row; add fills each one only when a file row first lands on
    // it.
    m_rows.resize(size_t(picture.height()));
    m_column.resize(size_t(region.width()));
    for (int x = 0; x < region.width(); ++x)
        m_column[size_t(x)] = int(qint64(x) * picture.width() / region.width());
}

void RowAverager::add(int y, const uchar* pixels, int first, int step, int count)
{
    if (y < m_region.top() || y > m_region.bottom() || first > m_region.right())
        return;
    // A negative count means every pixel from first up to the part's right edge.
    if (count < 0)
        count = (m_region.right() - first) / step + 1;
    if (m_oneForOne) {
        place(y, pixels, first, step, count);
        return;
    }
    // Picture row for this file row, by the same proportion as the columns. With a part 600 high
    // and a picture 200 high, file row top + 5 lands on row 1.
    const int row = int(qint64(y - m_region.top()) * m_picture.height() / m_region.height());
    // Rows come in order, so no later file row can land on a picture row above this one.
    if (!m_interlaced)
        writeRowsBefore(row);
    const int stride = m_channels + 1; // the sums, then the count
    std::vector<quint64>& sums = m_rows[size_t(row)];
    if (sums.empty())
        sums.assign(size_t(m_picture.width()) * size_t(stride), 0);
    // Only the pixels inside the part.
    const int left = m_region.left();
    // Index of the first given pixel at or right of the part's left edge, rounded up. With left
    // 10, first 3 and step 8, this gives 1, the pixel at x = 11.
    const int from = first >= left ? 0 : (left - first + step - 1) / step;
    const int to = std::min(count, (m_region.right() - first) / step + 1);
    // Offset so that column[x] is indexed by the file's x.
    const int* column = m_column.data() - left;
    quint64* sumsData = sums.data();
    if (m_channels == 4) {
        for (int i = from, x = first + from * step; i < to; ++i, x += step) {
            const uchar* pixel = pixels + 4 * i;
            quint64* sum = sumsData + 5 * column[x];
            sum[0] += pixel[0];
            sum[1] += pixel[1];
            sum[2] += pixel[2];
            sum[3] += pixel[3];
            sum[4] += 1;
        }
    } else {
        for (int i = from, x = first + from * step; i < to; ++i, x += step) {
            quint64* sum = sumsData + 2 * column[x];
            sum[0] += pixels[i];
            sum[1] += 1;
        }
    }
}

void RowAverager::writeAll()
{
    if (!m_oneForOne)
        writeRowsBefore(m_picture.height());
}

void RowAverager::place(int y, const uchar* pixels, int first, int step, int count)
{
    uchar* line = m_picture.scanLine(y - m_region.top());
    for (int i = 0, x = first; i < count; ++i, x += step) {
        if (x < m_region.left() || x > m_region.right())
            continue;
        const uchar* pixel = pixels + m_channels * i;
        if (m_channels == 1)
            line[x - m_region.left()] = pixel[0];
        else
            reinterpret_cast<QRgb*>(line)[x - m_region.left()] = qRgba(pixel[0], pixel[1], pixel[2], pixel[3]);
    }
}

void RowAverager::writeRowsBefore(int end)
{
    const int stride = m_channels + 1;
    for (; m_written < end; ++m_written) {
        std::vector<quint64>& sums = m_rows[size_t(m_written)];
        uchar* line = m_picture.scanLine(m_written);
        for (int x = 0; x < m_picture.width(); ++x) {
            const quint64* sum = sums.empty() ? nullptr : sums.data() + stride * x;
            const quint64 count = sum ? sum[m_channels] : 0;
            int average[4] = {0, 0, 0, 0};
            for (int channel = 0; count > 0 && channel < m_channels; ++channel)
                average[channel] = int((sum[channel] + count / 2) / count);
            if (m_channels == 1)
                line[x] = uchar(average[0]);
            else
                reinterpret_cast<QRgb*>(line)[x] = qRgba(average[0], average[1], average[2], average[3]);
        }
        // Frees the row's sums, which are never needed again.
        std::vector<quint64>().swap(sums);
    }
}
