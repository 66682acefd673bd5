#pragma once

#include <QImage>
#include <QPointF>
#include <QString>

#include <array>

namespace Straighten {

// A sheet of paper as seen in a photo: its corners in the photo's pixels, in the order top left,
// top right, bottom right, bottom left.
using Corners = std::array<QPointF, 4>;

struct Sheet
{
    Corners corners;
    bool found = false;
    // What to tell the user: "none found" when the photo shows no sheet (the corners are then the
    // picture's own), empty otherwise.
    QString note;
};

// The largest four-sided shape in the photo that takes up a fair part of it: the edges of the
// photo scaled down (for speed), their outer outlines, and the one whose outline is closest to
// four straight sides. Each side is then fitted as a line through the outline's points along it,
// and the corners are where the lines meet, so they fall within a pixel or two of the sheet's
// even though the search ran smaller.
Sheet findSheet(const QImage& photo);

// The picture's own corners, for a photo where no sheet was found or none is wanted.
Corners edgesOf(const QSize& size);

}
