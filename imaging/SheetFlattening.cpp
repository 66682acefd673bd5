#include "imaging/SheetFlattening.h"

#include "imaging/MatOfImage.h"
#include "imaging/PictureReader.h"

#include <QLineF>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace Straighten {

namespace {

constexpr double a4Proportion = 297.0 / 210.0;
constexpr double letterProportion = 11.0 / 8.5;
// How far the proportions seen may be from a paper's and still be taken for it: a photo taken a
// little from the side foreshortens the sheet by a few per cent; A4 and Letter are 9 % apart.
constexpr double paperTolerance = 0.045;

struct Sides
{
    double width;  // the mean of the top and the bottom
    double height; // the mean of the left and the right
    double longest;
};

Sides sidesOf(const Corners& c)
{
    const double top = QLineF(c[0], c[1]).length(), right = QLineF(c[1], c[2]).length();
    const double bottom = QLineF(c[3], c[2]).length(), left = QLineF(c[0], c[3]).length();
    return {(top + bottom) / 2, (left + right) / 2, qMax(qMax(top, bottom), qMax(left, right))};
}

double proportionOf(const Sides& sides)
{
    const double shorter = qMin(sides.width, sides.height);
    return shorter > 0 ? qMax(sides.width, sides.height) / shorter : 1;
}

// Whether the corners, in their order, go round a sheet: a convex four-sided shape of some size.
// Corners dragged onto each other or across each other enclose none.
bool enclosesSheet(const std::vector<cv::Point2f>& corners)
{
    return cv::isContourConvex(corners) && cv::contourArea(corners) >= 1;
}

}

Paper paperOf(const Corners& corners)
{
    const double proportion = proportionOf(sidesOf(corners));
    const double fromA4 = std::abs(proportion / a4Proportion - 1);
    const double fromLetter = std::abs(proportion / letterProportion - 1);
    if (qMin(fromA4, fromLetter) > paperTolerance)
        return Paper::AsFound;
    return fromA4 < fromLetter ? Paper::A4 : Paper::Letter;
}

QSize flatSize(const Corners& corners, Paper paper)
{
    const Sides sides = sidesOf(corners);
    const double proportion = paper == Paper::A4 ? a4Proportion
                            : paper == Paper::Letter ? letterProportion
                                                     : proportionOf(sides);
    const int longer = qMax(1, int(std::lround(sides.longest)));
    const int shorter = qMax(1, int(std::lround(longer / proportion)));
    return sides.height >= sides.width ? QSize(shorter, longer) : QSize(longer, shorter);
}

QImage flatten(const QImage& photo, const Corners& corners, Paper paper)
{
    const QSize size = flatSize(corners, paper);
    std::vector<cv::Point2f> from;
    for (const QPointF& corner : corners)
        from.emplace_back(float(corner.x()), float(corner.y()));
    if (photo.isNull() || !enclosesSheet(from) || qint64(size.width()) * size.height() > PictureReader::maxPixels)
        return QImage();
    const QImage source = photo.convertToFormat(QImage::Format_RGB32);
    QImage flat(size, QImage::Format_RGB32);
    if (flat.isNull())
        return flat;
    const float right = float(size.width() - 1), bottom = float(size.height() - 1);
    const std::vector<cv::Point2f> to{{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
    cv::Mat into = matOf(flat);
    cv::warpPerspective(constMatOf(source), into, cv::getPerspectiveTransform(from, to), into.size(),
                        cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return flat;
}

}
