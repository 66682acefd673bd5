#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG quality when none is chosen.
constexpr int defaultJpegQuality = 90;

// The picture encoded as a file of the given format (an ImageFormat identifier). JPEG and BMP
// hold no transparency: a transparent picture is laid onto white for them. quality (1 to 100)
// counts for JPEG only. AppError for an unknown format or when encoding fails.
QByteArray encodePicture(const QImage& picture, const QString& formatId, int quality = defaultJpegQuality);
