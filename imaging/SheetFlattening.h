#pragma once

#include "imaging/SheetFinder.h"

#include <QImage>
#include <QSize>

namespace Straighten {

// The shapes a course map is printed on: a sheet whose sides are close to one of these proportions
// is made exactly that shape; any other keeps the proportions found.
enum class Paper { A4, Letter, AsFound };

// The paper the sheet with these corners is printed on, judged by the proportions of its sides.
Paper paperOf(const Corners& corners);

// The size of the flattened sheet: as many pixels along its longer side as the longest side seen
// in the photo (nothing the photo shows is lost), the other side set by the paper, standing or
// lying as the sheet does.
QSize flatSize(const Corners& corners, Paper paper);

// The sheet taken out of the photo and warped flat to that size, its corners at the picture's.
// Null when the corners enclose no sheet (not a convex four-sided shape) or it would be larger
// than any picture Kestrova reads.
QImage flatten(const QImage& photo, const Corners& corners, Paper paper);

}
