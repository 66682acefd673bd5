#pragma once

#include <QSize>
#include <QSizeF>

// The box a course picture is fitted into, in twips, anchored at the picture's top-left corner.
constexpr float courseBoxWidth = 10000.0f;
constexpr float courseBoxHeight = 8000.0f;

// The largest size with the proportions of natural that fits the box: as high as the box when
// the picture is taller than the box in proportion, otherwise as wide. Worked in single
// precision and not rounded, as the windows have always sized their pictures. An empty size
// gives an empty size.
QSizeF fitIntoBox(const QSizeF& natural, const QSizeF& box);

// The size in twips at which a picture of the given natural size is shown: as high as the box
// unless it is wider than 1.25 to 1, then as wide as the box; proportions kept. An empty size
// gives an empty size.
QSizeF fitCourseImage(const QSizeF& natural);

// The size in twips at which the scan window shows a scanned page of the given size in pixels:
// 9600 along the longer side (the height of a square page), proportions kept, rounded to whole
// twips with halves to even. A side whose proportion would divide by zero (no page) is 0.
QSize scanDisplaySize(const QSize& pixels);
