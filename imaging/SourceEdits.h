#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QSize>

// The crops, turns and flips made on a picture scaled from a larger one, followed on the larger
// one's pixels: which of its pixels the edited picture shows, and turned which way. A crop given in
// the edited picture's pixels is scaled to the source's, to whole pixels.
class SourceEdits
{
public:
    SourceEdits() = default; // follows nothing: isNull()
    // source: the larger picture's size; shown: the size of the picture scaled from it.
    SourceEdits(const QSize& source, const QSize& shown);

    bool isNull() const { return m_kept.isEmpty(); }

    // Margins cut off the edited picture's left, top, right and bottom, in its pixels.
    void crop(const QMargins& margins);
    // As the "RotateFlip" filter: turned clockwise by angle (0, 90, 180, 270), then flipped.
    void rotateFlip(int angle, bool horizontally, bool vertically);

    QSize sourceSize() const { return m_source; }
    // The source's pixels the edited picture shows, in the source's coordinates.
    QRect keptRect() const { return m_kept; }
    // The edited picture's size.
    QSize shownSize() const { return m_shown; }
    // The kept pixels' size once turned.
    QSize resultSize() const;
    // The kept pixels (the source cut to keptRect()), turned and flipped as the edited picture was.
    QImage orient(QImage kept) const;

private:
    // The turn and flips so far, as a matrix on the kept pixels' directions; x to the right, y down.
    struct Orientation
    {
        int xx = 1, xy = 0, yx = 0, yy = 1;
        Orientation then(const Orientation& next) const;
        bool operator==(const Orientation& other) const;
    };
    // Maps a rectangle of the turned kept pixels back onto the kept pixels, not turned.
    QRect unturned(const QRect& turned) const;

    Orientation m_orientation;
    QSize m_source;
    QRect m_kept;
    QSize m_shown;
};
