#pragma once

#include <QImage>

#include <opencv2/core.hpp>

// A QImage's pixels seen as an OpenCV matrix, without copying them: the matrix is only valid
// while the image lives and is not detached. The image must be 32 bits a pixel (Format_RGB32 or
// Format_ARGB32), which on this little-endian machine are the blue, green, red, alpha bytes
// OpenCV expects.
inline cv::Mat matOf(QImage& image)
{
    Q_ASSERT(image.depth() == 32);
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
}

// The same for reading only: constBits() keeps a shared image from detaching.
inline const cv::Mat constMatOf(const QImage& image)
{
    Q_ASSERT(image.depth() == 32);
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}
