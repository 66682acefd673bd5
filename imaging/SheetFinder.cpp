#include "imaging/SheetFinder.h"

#include "imaging/MatOfImage.h"

#include <opencv2/imgproc.hpp>

#include <optional>
#include <vector>

namespace Straighten {

namespace {

// The longer side of the copy searched: enough to see a sheet's edges, small enough to be quick on
// a 12-megapixel photo.
constexpr double searchSide = 1000;
// A sheet takes up at least this share of the photo; anything smaller is a label or a box drawn
// on the map, not the sheet.
constexpr double smallestShare = 0.2;

// The bands either side of a shape's outline that tell a sheet's edge from a line drawn on it,
// in pixels of the copy searched, and how much darker (in grey levels) the outside must be.
constexpr int bandNear = 4;
constexpr int bandFar = 12;
constexpr double darkerOutside = 10;
constexpr int minimumBandPixels = 200;

const QString noneFound = QStringLiteral("none found");

// The four points as top left, top right, bottom right, bottom left: the top left has the smallest
// sum of its coordinates, the top right the smallest difference of y less x.
Corners ordered(const std::array<cv::Point2f, 4>& points)
{
    auto by = [&points](auto measure, bool smallest) {
        int best = 0;
        for (int i = 1; i < 4; ++i) {
            const bool better = smallest ? measure(points[i]) < measure(points[best]) : measure(points[i]) > measure(points[best]);
            if (better)
                best = i;
        }
        return QPointF(points[best].x, points[best].y);
    };
    auto sum = [](const cv::Point2f& p) { return p.x + p.y; };
    auto difference = [](const cv::Point2f& p) { return p.y - p.x; };
    return {by(sum, true), by(difference, true), by(sum, false), by(difference, false)};
}

// The straight line (a point and a direction) best through the outline's points along the side
// from a to b, leaving out the ends, where the outline rounds the corner. None when too few
// points lie along it.
std::optional<cv::Vec4f> lineAlong(const std::vector<cv::Point>& outline, cv::Point2f a, cv::Point2f b, double band)
{
    const cv::Point2f along = b - a;
    const double length = cv::norm(along);
    if (length < 1)
        return std::nullopt;
    const cv::Point2f unit = along / float(length);
    std::vector<cv::Point2f> points;
    for (const cv::Point& point : outline) {
        const cv::Point2f offset = cv::Point2f(point) - a;
        const double position = offset.dot(unit) / length;
        const double distance = std::abs(offset.x * unit.y - offset.y * unit.x);
        if (position > 0.1 && position < 0.9 && distance <= band)
            points.push_back(point);
    }
    if (points.size() < 10)
        return std::nullopt;
    cv::Vec4f line;
    cv::fitLine(points, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    return line;
}

std::optional<cv::Point2f> crossing(const cv::Vec4f& first, const cv::Vec4f& second)
{
    const cv::Point2f d1(first[0], first[1]), p1(first[2], first[3]);
    const cv::Point2f d2(second[0], second[1]), p2(second[2], second[3]);
    const float determinant = d1.x * d2.y - d1.y * d2.x;
    if (std::abs(determinant) < 1e-3f)
        return std::nullopt;
    const cv::Point2f between = p2 - p1;
    const float t = (between.x * d2.y - between.y * d2.x) / determinant;
    return p1 + t * d1;
}

// The corners where the fitted sides meet; the outline's own corners where a side cannot be fitted.
std::array<cv::Point2f, 4> fittedCorners(const std::vector<cv::Point>& outline, const std::vector<cv::Point>& four,
                                         double band)
{
    std::array<cv::Point2f, 4> corners;
    for (int i = 0; i < 4; ++i)
        corners[size_t(i)] = cv::Point2f(four[size_t(i)]);
    std::array<cv::Vec4f, 4> sides;
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<cv::Vec4f> side = lineAlong(outline, corners[i], corners[(i + 1) % 4], band);
        if (!side)
            return corners;
        sides[i] = *side;
    }
    std::array<cv::Point2f, 4> fitted;
    for (size_t i = 0; i < 4; ++i) {
        // Corner i is where the side ending at it meets the side starting from it.
        const std::optional<cv::Point2f> corner = crossing(sides[(i + 3) % 4], sides[i]);
        if (!corner || cv::norm(*corner - corners[i]) > 4 * band)
            return corners;
        fitted[i] = *corner;
    }
    return fitted;
}

// Whether the shape's outline is a sheet's edge: paper inside, something darker (the table)
// outside. A frame or a ring drawn on the map, found when the sheet's own edges are out of the
// photo, has paper on both sides and is no sheet: warped to it, the map would lose all around it.
// A shape with nothing of the photo around it is taken as the sheet.
bool edgeOfASheet(const cv::Mat& grey, const std::vector<cv::Point>& four)
{
    cv::Mat shape = cv::Mat::zeros(grey.size(), CV_8U);
    cv::fillConvexPoly(shape, four, cv::Scalar(255));
    // Bands a few pixels off the outline, clear of the blur across it and of a line drawn along it.
    auto grown = [&shape](int by, bool outwards) {
        cv::Mat result;
        const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * by + 1, 2 * by + 1));
        if (outwards)
            cv::dilate(shape, result, square);
        else
            cv::erode(shape, result, square);
        return result;
    };
    const cv::Mat outside = grown(bandFar, true) & ~grown(bandNear, true);
    const cv::Mat inside = grown(bandNear, false) & ~grown(bandFar, false);
    if (cv::countNonZero(outside) < minimumBandPixels || cv::countNonZero(inside) < minimumBandPixels)
        return true;
    return cv::mean(grey, outside)[0] + darkerOutside <= cv::mean(grey, inside)[0];
}

}

Corners edgesOf(const QSize& size)
{
    const double right = qMax(0, size.width() - 1), bottom = qMax(0, size.height() - 1);
    return {QPointF(0, 0), QPointF(right, 0), QPointF(right, bottom), QPointF(0, bottom)};
}

Sheet findSheet(const QImage& photo)
{
    const Sheet none{edgesOf(photo.size()), false, noneFound};
    if (photo.isNull())
        return none;
    const QImage pixels = photo.convertToFormat(QImage::Format_RGB32);
    const double scale = qMin(1.0, searchSide / qMax(pixels.width(), pixels.height()));
    cv::Mat small;
    cv::resize(constMatOf(pixels), small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_BGRA2GRAY);
    // Smoothed first, so that the grain of the table and the photo's noise make no edges.
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
    cv::Mat edges;
    cv::Canny(grey, edges, 40, 120);
    // Small gaps in the sheet's edge (a fold, a glare) closed, the edge kept where it was.
    cv::morphologyEx(edges, edges, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(edges, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);

    const double smallestArea = smallestShare * small.cols * small.rows;
    double bestArea = 0;
    const std::vector<cv::Point>* bestOutline = nullptr;
    std::vector<cv::Point> bestFour;
    for (const std::vector<cv::Point>& outline : outlines) {
        // The hull leaves out the map's lines that touch the sheet's edge from inside.
        std::vector<cv::Point> hull;
        cv::convexHull(outline, hull);
        const double area = cv::contourArea(hull);
        if (area < smallestArea || area <= bestArea)
            continue;
        const double perimeter = cv::arcLength(hull, true);
        for (double tolerance : {0.02, 0.03, 0.05}) {
            std::vector<cv::Point> four;
            cv::approxPolyDP(hull, four, tolerance * perimeter, true);
            if (four.size() == 4 && cv::isContourConvex(four) && edgeOfASheet(grey, four)) {
                bestArea = area;
                bestOutline = &outline;
                bestFour = four;
                break;
            }
        }
    }
    if (!bestOutline)
        return none;

    const double band = qMax(3.0, 0.01 * qMax(small.cols, small.rows));
    std::array<cv::Point2f, 4> found = fittedCorners(*bestOutline, bestFour, band);
    // Back to the photo's pixels: each pixel of the small copy stands for the middle of its block.
    const QRectF inside = QRectF(QPointF(0, 0), QSizeF(pixels.size())).adjusted(-1, -1, 0, 0);
    for (cv::Point2f& corner : found) {
        corner = (corner + cv::Point2f(0.5f, 0.5f)) / float(scale) - cv::Point2f(0.5f, 0.5f);
        corner.x = float(qBound(inside.left(), double(corner.x), inside.right()));
        corner.y = float(qBound(inside.top(), double(corner.y), inside.bottom()));
    }
    return {ordered(found), true, QString()};
}

}
