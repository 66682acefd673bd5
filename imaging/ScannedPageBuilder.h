#pragma once

#include <QImage>

// Builds the picture of a scanned page from the bytes a scanner sends, as they come, in the
// layouts scanners use: grey or colour, in one frame or in one frame for each colour, with 1, 8
// or 16 bits a sample. Colour becomes 32-bit RGB, grey 8-bit grey, black-and-white 1 bit a pixel;
// 16-bit samples keep their upper 8 bits. Only the page itself is held, never a second copy.
// Failures throw AppError with a description for the user.
class ScannedPageBuilder
{
public:
    enum class Frame { Gray, Rgb, Red, Green, Blue };

    struct Layout
    {
        Frame frame = Frame::Gray;
        int depth = 8;          // bits a sample: 1, 8 or 16
        int pixelsPerLine = 0;
        int bytesPerLine = 0;   // may hold unused bytes after the pixels
        int lines = 0;          // -1 when the page's length is known only at its end
    };

    // Starts the next frame: the page's only one, or the next colour of a page sent colour by colour.
    void beginFrame(const Layout& layout);
    // Bytes of the frame, in any portions.
    void append(const uchar* data, qsizetype size);

    // Whether the frame brought all the lines it announced (a page of unknown length: whole lines).
    bool frameComplete() const;
    int linesReceived() const { return m_row; }
    int linesExpected() const { return m_layout.lines; }

    // The page, as high as the lines received; the builder is empty afterwards.
    QImage take();

private:
    void storeLine(const uchar* line);
    void makeRoomForLine();
    QImage newPage(int height) const;
    int sample(const uchar* line, int index) const;

    Layout m_layout;
    QImage m_page;
    QByteArray m_partLine; // the start of a line whose end has not come yet
    int m_row = 0;
};
