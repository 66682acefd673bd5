/*
 * Encodes a QImage as the bytes of a picture file, in a format named by an ImageFormat identifier.
 * GIF goes to encodeGif, which handles transparency its own way. Every other format goes through
 * QImageWriter into an in-memory buffer. Before that, a picture with alpha is first laid onto
 * white unless the format is PNG or TIFF. Failures throw AppError.
 */
#include "imaging/ImageEncoder.h"

#include "app/AppError.h"
#include "imaging/GifEncoder.h"
#include "imaging/ImageErrors.h"
#include "imaging/ImageFormat.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

// Dropping the alpha channel would show transparent parts black (their usual colour).
QImage flattenedOntoWhite(const QImage& picture)
{
    // Premultiplied channels already hold colour times alpha, so adding the uncovered share of
    // white lays the pixel onto white. A half-opaque red (128, 0, 0, alpha 128) gains 127 and
    // becomes (255, 127, 127). A channel never exceeds its alpha, so each sum stays within 255.
    QImage flat = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A failed conversion comes back null, and encodePicture reports it as lack of memory.
    if (flat.isNull())
        return flat;
    for (int y = 0; y < flat.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < flat.width(); ++x) {
            const int uncovered = 255 - qAlpha(pixel[x]);
            pixel[x] = qRgb(qRed(pixel[x]) + uncovered, qGreen(pixel[x]) + uncovered, qBlue(pixel[x]) + uncovered);
        }
    }
    return flat.convertToFormat(QImage::Format_RGB32);
}

}

QByteArray encodePicture(const QImage& picture, const QString& formatId, int quality)
{
    const QByteArray qtFormat = ImageFormat::qtFormatOf(formatId);
    if (qtFormat.isEmpty())
        throw AppError(ImageError::InvalidValue,
                       QStringLiteral("\"%1\" is not a picture format Kestrova can write.").arg(formatId));
    if (qtFormat == "gif")
        return encodeGif(picture);

    const bool keepsTransparency = qtFormat == "png" || qtFormat == "tiff";
    const QImage image = picture.hasAlphaChannel() && !keepsTransparency ? flattenedOntoWhite(picture) : picture;
    if (image.isNull())
        throw AppError(ImageError::OutOfMemory, QStringLiteral("Not enough memory to write the picture as %1.")
                                                    .arg(ImageFormat::displayName(formatId)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    if (qtFormat == "jpeg")
        writer.setQuality(quality);
    if (!writer.write(image))
        throw AppError(ImageError::InvalidPicture, QStringLiteral("The picture cannot be written as %1: %2.")
                                                       .arg(ImageFormat::displayName(formatId), writer.errorString()));
    return bytes;
}
