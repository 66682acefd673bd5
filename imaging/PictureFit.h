#pragma once

#include <QSizeF>

// The box a course picture is fitted into, in twips, anchored at the picture's top-left corner.
constexpr float courseBoxWidth = 10000.0f;
constexpr float courseBoxHeight = 8000.0f;

// The size in twips at which a picture of the given natural size is shown: as high as the box
// unless it is wider than 1.25 to 1, then as wide as the box; proportions kept. An empty size
// gives an empty size.
QSizeF fitCourseImage(const QSizeF& natural);
