#include "imaging/EvenOutLight.h"

#include "imaging/MatOfImage.h"

#include <opencv2/imgproc.hpp>

namespace Straighten {

namespace {

// The longer side of the copy the paper's shade is estimated on: light changes slowly across a
// sheet, so a small copy shows it all, and closing over the map's lines is quick there.
constexpr double shadeSide = 200;
// The shade is brought back to the sheet's size this many rows at a time: held whole it would
// take as much memory again as the sheet, which on a large photo is hundreds of megabytes.
constexpr int bandRows = 256;

}

QImage evenOutLight(const QImage& sheet)
{
    if (sheet.isNull())
        return QImage();
    // The sheet's own copy, evened out in place.
    QImage even = sheet.convertToFormat(QImage::Format_RGB32);
    cv::Mat pixels = matOf(even);
    if (even.isNull())
        return even;
    const double scale = qMin(1.0, shadeSide / qMax(even.width(), even.height()));
    cv::Mat shade;
    cv::resize(pixels, shade, cv::Size(), scale, scale, cv::INTER_AREA);
    // The brightest nearby is the paper: lines, numbers and writing are darker than it.
    cv::dilate(shade, shade, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    cv::GaussianBlur(shade, shade, cv::Size(0, 0), 3);

    const double across = double(shade.cols) / pixels.cols, down = double(shade.rows) / pixels.rows;
    cv::Mat bandShade;
    for (int top = 0; top < pixels.rows; top += bandRows) {
        cv::Mat band = pixels.rowRange(top, qMin(top + bandRows, pixels.rows));
        // Each pixel of the band takes the shade at its place on the small copy, between the
        // copy's pixels, as a resize of the whole would give it.
        const cv::Matx23d toShade(across, 0, 0.5 * across - 0.5, 0, down, down * (top + 0.5) - 0.5);
        cv::warpAffine(shade, bandShade, toShade, band.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        // Each channel over the paper's shade in it: paper turns white, and a colour keeps its
        // share of the paper's light, which is what the eye sees as the same colour under any light.
        cv::divide(band, bandShade, band, 255.0);
    }
    return even;
}

}
