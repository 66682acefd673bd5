/*
 * Turns the bytes a scanner sends into one QImage, a line at a time. beginFrame checks a frame's
 * layout and either makes a new page or, for the next single-colour frame of a page, keeps the
 * page so the earlier colours stay. append cuts the bytes into whole lines and holds a line's
 * start in m_partLine until the rest comes; storeLine converts each line into the page's format,
 * doubling the page when its length is unknown. Calls go beginFrame, append as often as needed,
 * frameComplete, then take after the last frame.
 */
#include "imaging/ScannedPageBuilder.h"

#include "app/AppError.h"
#include "imaging/ImageErrors.h"
#include "imaging/PictureReader.h"

#include <cstring>

namespace {

// A page of unknown length starts this high and doubles as it grows.
constexpr int firstGuessOfLines = 1024;

// True for the three frames that each carry one colour of an RGB page.
bool isColourOfItsOwn(ScannedPageBuilder::Frame frame)
{
    using Frame = ScannedPageBuilder::Frame;
    return frame == Frame::Red || frame == Frame::Green || frame == Frame::Blue;
}

int samplesPerPixel(ScannedPageBuilder::Frame frame)
{
    return frame == ScannedPageBuilder::Frame::Rgb ? 3 : 1;
}

// Megapixels use integer division: 5000 x 4000 pixels shows as 20.
AppError tooLarge(qint64 width, qint64 height)
{
    return AppError(ImageError::InvalidPicture,
                    QStringLiteral("This page would be %1 x %2 pixels (%3 megapixels), more than Kestrova can open "
                                   "(%4 megapixels). Choose a lower resolution or a smaller page size.")
                        .arg(width)
                        .arg(height)
                        .arg(width * height / 1'000'000)
                        .arg(PictureReader::maxPixels / 1'000'000));
}

}

void ScannedPageBuilder::beginFrame(const Layout& layout)
{
    const bool knownDepth = layout.depth == 1 || layout.depth == 8 || layout.depth == 16;
    if (!knownDepth)
        throw AppError(ImageError::InvalidPicture,
                       QStringLiteral("The scanner sends %1 bits a sample, which Kestrova cannot read. Choose another "
                                      "mode.")
                           .arg(layout.depth));
    // Example: 2550 RGB pixels at 8 bits need 2550 * 3 * 8 = 61200 bits, so bytesPerLine must be
    // at least 7650.
    const qint64 bitsNeeded = qint64(layout.pixelsPerLine) * samplesPerPixel(layout.frame) * layout.depth;
    // lines may be -1 for a page of unknown length; zero and any other negative value are refused.
    if (layout.pixelsPerLine <= 0 || layout.lines == 0 || layout.lines < -1 || layout.bytesPerLine * 8LL < bitsNeeded)
        throw AppError(ImageError::InvalidPicture,
                       QStringLiteral("The scanner announced a page of %1 pixels by %2 lines in %3 bytes a line, "
                                      "which holds no picture.")
                           .arg(layout.pixelsPerLine)
                           .arg(layout.lines)
                           .arg(layout.bytesPerLine));
    // Only a known length is checked here; a page of unknown length is checked each time it grows
    // in makeRoomForLine.
    if (layout.lines > 0 && qint64(layout.pixelsPerLine) * layout.lines > PictureReader::maxPixels)
        throw tooLarge(layout.pixelsPerLine, layout.lines);

    // m_layout still holds the previous frame at this point, so this test and the next must come
    // before m_layout is replaced.
    const bool nextColour = !m_page.isNull() && isColourOfItsOwn(layout.frame) && isColourOfItsOwn(m_layout.frame);
    if (nextColour && (layout.pixelsPerLine != m_page.width() || layout.lines != m_layout.lines))
        throw AppError(ImageError::InvalidPicture,
                       QStringLiteral("The scanner sent the colours of the page in frames of different sizes."));
    m_layout = layout;
    m_partLine.clear();
    m_partLine.reserve(layout.bytesPerLine);
    // The page is kept and m_row restarts at 0, so this frame writes its colour into the same
    // lines as the frames before it.
    if (nextColour) {
        m_row = 0;
        return;
    }
    m_row = 0;
    // newPage reads m_layout, so it must be assigned first; a page of unknown length starts with
    // 1024 lines.
    m_page = newPage(layout.lines > 0 ? layout.lines : firstGuessOfLines);
    // storeLine replaces only one colour byte and keeps the rest of each pixel, alpha included, so
    // the pixels need a known starting value.
    if (isColourOfItsOwn(layout.frame))
        m_page.fill(QColor(Qt::black));
}

QImage ScannedPageBuilder::newPage(int height) const
{
    // Grey at 1 bit becomes Mono, grey at 8 or 16 bits Grayscale8, and every colour layout RGB32.
    QImage::Format format = QImage::Format_RGB32;
    if (m_layout.frame == Frame::Gray)
        format = m_layout.depth == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8;
    QImage page(m_layout.pixelsPerLine, height, format);
    // A null QImage is how Qt reports that the memory could not be allocated.
    if (page.isNull())
        throw AppError(ImageError::OutOfMemory,
                       QStringLiteral("There is not enough memory for a page of %1 x %2 pixels. Choose a lower "
                                      "resolution or a smaller page size.")
                           .arg(m_layout.pixelsPerLine)
                           .arg(height));
    // A set bit is black, as scanners send black-and-white.
    if (format == QImage::Format_Mono)
        page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return page;
}

// Example with 100 bytes a line: a call with 250 bytes stores two lines and keeps 50; a next call
// with 50 bytes completes and stores the third line.
void ScannedPageBuilder::append(const uchar* data, qsizetype size)
{
    const qsizetype lineBytes = m_layout.bytesPerLine;
    if (!m_partLine.isEmpty()) {
        // Takes no more than the call brought, so a very short portion only extends the part line.
        const qsizetype missing = qMin(lineBytes - m_partLine.size(), size);
        m_partLine.append(reinterpret_cast<const char*>(data), missing);
        data += missing;
        size -= missing;
        if (m_partLine.size() < lineBytes)
            return;
        storeLine(reinterpret_cast<const uchar*>(m_partLine.constData()));
        m_partLine.clear();
    }
    for (; size >= lineBytes; data += lineBytes, size -= lineBytes)
        storeLine(data);
    if (size > 0)
        m_partLine.append(reinterpret_cast<const char*>(data), size);
}

bool ScannedPageBuilder::frameComplete() const
{
    // A page of unknown length counts as complete once any line has arrived; a known one needs
    // exactly its announced count.
    const bool allLines = m_layout.lines < 0 ? m_row > 0 : m_row == m_layout.lines;
    return allLines && m_partLine.isEmpty();
}

QImage ScannedPageBuilder::take()
{
    // A copy is made only when fewer lines came than the page holds, as with a page of unknown
    // length that grew by doubling.
    QImage page = m_row == m_page.height() ? m_page : m_page.copy(0, 0, m_page.width(), m_row);
    m_page = QImage();
    m_row = 0;
    return page;
}

void ScannedPageBuilder::makeRoomForLine()
{
    // A page of known length is never grown; any line beyond its count is refused.
    if (m_layout.lines > 0)
        throw AppError(ImageError::InvalidPicture, QStringLiteral("The scanner sent more lines than it announced (%1).")
                                                       .arg(m_layout.lines));
    // Heights go 1024, 2048, 4096 and so on, and the size limit is checked before the larger page
    // is allocated.
    const qint64 height = qint64(m_page.height()) * 2;
    if (height * m_page.width() > PictureReader::maxPixels)
        throw tooLarge(m_page.width(), height);
    QImage grown = newPage(int(height));
    // Only the lines already received are copied; both pages have the same width and format, so
    // their line lengths match.
    for (int y = 0; y < m_row; ++y)
        std::memcpy(grown.scanLine(y), m_page.constScanLine(y), size_t(m_page.bytesPerLine()));
    m_page = grown;
}

// index counts samples in the line, not pixels; in an RGB line the samples of pixel x are 3x, 3x+1
// and 3x+2.
int ScannedPageBuilder::sample(const uchar* line, int index) const
{
    switch (m_layout.depth) {
    case 1:
        // The highest bit comes first: index 9 reads byte 1, bit 6; a set bit gives 255.
        return (line[index / 8] >> (7 - index % 8)) & 1 ? 255 : 0;
    case 16: {
        quint16 value; // in the machine's own byte order
        std::memcpy(&value, line + 2 * index, sizeof value);
        // Only the upper byte is kept: 0xABCD becomes 0xAB.
        return value >> 8;
    }
    default:
        return line[index];
    }
}

void ScannedPageBuilder::storeLine(const uchar* line)
{
    if (m_row >= m_page.height())
        makeRoomForLine();
    // m_row counts the lines stored and is advanced here, once for each line.
    uchar* out = m_page.scanLine(m_row++);
    const int width = m_layout.pixelsPerLine;
    switch (m_layout.frame) {
    case Frame::Gray:
        // Black-and-white lines are copied as they come, rounded up to whole bytes: 10 pixels take
        // 2 bytes.
        if (m_layout.depth == 1)
            std::memcpy(out, line, size_t(width + 7) / 8);
        else if (m_layout.depth == 8)
            std::memcpy(out, line, size_t(width));
        else
            for (int x = 0; x < width; ++x)
                out[x] = uchar(sample(line, x));
        break;
    case Frame::Rgb: {
        auto* pixels = reinterpret_cast<QRgb*>(out);
        if (m_layout.depth == 8) {
            for (int x = 0; x < width; ++x, line += 3)
                pixels[x] = qRgb(line[0], line[1], line[2]);
        } else {
            for (int x = 0; x < width; ++x)
                pixels[x] = qRgb(sample(line, 3 * x), sample(line, 3 * x + 1), sample(line, 3 * x + 2));
        }
        break;
    }
    case Frame::Red:
    case Frame::Green:
    case Frame::Blue: {
        // Red sits in bits 16 to 23 of a QRgb, green in 8 to 15, blue in 0 to 7.
        const int shift = m_layout.frame == Frame::Red ? 16 : m_layout.frame == Frame::Green ? 8 : 0;
        auto* pixels = reinterpret_cast<QRgb*>(out);
        for (int x = 0; x < width; ++x)
            pixels[x] = (pixels[x] & ~(0xFFu << shift)) | (QRgb(sample(line, x)) << shift);
        break;
    }
    }
}
