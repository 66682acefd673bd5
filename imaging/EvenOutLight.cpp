#include "imaging/EvenOutLight.h"

#include "imaging/MatOfImage.h"

#include <opencv2/imgproc.hpp>

namespace Straighten {

namespace {

// The longer side of the copy the paper's shade is estimated on: light changes slowly across a
// sheet, so a small copy shows it all, and closing over the map's lines is quick there.
constexpr double shadeSide = 200;

}

QImage evenOutLight(const QImage& sheet)
{
    if (sheet.isNull())
        return QImage();
    const QImage source = sheet.convertToFormat(QImage::Format_RGB32);
    const cv::Mat pixels = constMatOf(source);
    const double scale = qMin(1.0, shadeSide / qMax(source.width(), source.height()));
    cv::Mat shade;
    cv::resize(pixels, shade, cv::Size(), scale, scale, cv::INTER_AREA);
    // The brightest nearby is the paper: lines, numbers and writing are darker than it.
    cv::dilate(shade, shade, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    cv::GaussianBlur(shade, shade, cv::Size(0, 0), 3);
    cv::resize(shade, shade, pixels.size(), 0, 0, cv::INTER_LINEAR);

    QImage even(source.size(), QImage::Format_RGB32);
    if (even.isNull())
        return even;
    cv::Mat into = matOf(even);
    // Each channel over the paper's shade in it: paper turns white, and a colour keeps its share of
    // the paper's light, which is what the eye sees as the same colour under any light.
    cv::divide(pixels, shade, into, 255.0);
    return even;
}

}
