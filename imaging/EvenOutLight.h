#pragma once

#include <QImage>

namespace Straighten {

// The picture of a sheet as if lit evenly by white light: a shadow across it and the yellow or
// blue cast of indoor light are taken out, and the map's own colours kept. The paper's shade is
// estimated at each place (the picture made small, its dark lines and writing closed over, then
// smoothed and brought back to size), and each colour channel is divided by it, so that the
// paper turns white and a red line on shaded paper stays as red as on lit paper.
QImage evenOutLight(const QImage& sheet);

}
