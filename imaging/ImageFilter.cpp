/*
 * Provides four named picture filters, each a fixed, ordered list of properties with defaults.
 * Callers read and set properties by name, matched without regard to case, or by position counted
 * from 1. Values are stored as given and are checked only when applyTo runs the filter. applyTo
 * dispatches on the filter's name and builds a new ImageFile. Scale keeps only the active frame,
 * Crop and RotateFlip handle every frame, and Convert re-encodes the active frame into file bytes.
 */
#include "imaging/ImageFilter.h"

#include "app/AppError.h"
#include "imaging/ImageEncoder.h"
#include "imaging/ImageErrors.h"
#include "imaging/ImageFormat.h"
#include "imaging/PictureReader.h"

#include <QTransform>

#include <cmath>
#include <limits>

namespace {

// These are the canonical spellings: applyTo compares against them exactly, so the constructor
// stores one of them whatever case the caller used.
const QString scaleName = QStringLiteral("Scale");
const QString cropName = QStringLiteral("Crop");
const QString rotateFlipName = QStringLiteral("RotateFlip");
const QString convertName = QStringLiteral("Convert");

AppError invalid(const QString& description)
{
    return AppError(ImageError::InvalidValue, description);
}

}

QStringList ImageFilter::names()
{
    return {scaleName, cropName, rotateFlipName, convertName};
}

ImageFilter::ImageFilter(const QString& name)
{
    // MaximumWidth and MaximumHeight start as empty QVariants, which number() rejects, so a Scale
    // filter cannot be applied until both are set.
    if (name.compare(scaleName, Qt::CaseInsensitive) == 0)
        m_properties = {{QStringLiteral("MaximumWidth"), QVariant()},
                        {QStringLiteral("MaximumHeight"), QVariant()},
                        {QStringLiteral("PreserveAspectRatio"), true}};
    else if (name.compare(cropName, Qt::CaseInsensitive) == 0)
        m_properties = {{QStringLiteral("Left"), 0}, {QStringLiteral("Top"), 0},
                        {QStringLiteral("Right"), 0}, {QStringLiteral("Bottom"), 0}};
    else if (name.compare(rotateFlipName, Qt::CaseInsensitive) == 0)
        m_properties = {{QStringLiteral("RotationAngle"), 0},
                        {QStringLiteral("FlipHorizontal"), false},
                        {QStringLiteral("FlipVertical"), false}};
    else if (name.compare(convertName, Qt::CaseInsensitive) == 0)
        m_properties = {{QStringLiteral("FormatID"), QString()}, {QStringLiteral("Quality"), defaultJpegQuality}};
    else
        throw AppError(ImageError::BadArgument, QStringLiteral("There is no image filter called \"%1\"; there are %2.")
                                                    .arg(name, names().join(QStringLiteral(", "))));
    // Stores the canonical spelling: "rotateflip" becomes "RotateFlip".
    for (const QString& known : names())
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            m_name = known;
}

QString ImageFilter::propertyName(int position) const
{
    return m_properties.at(indexAt(position)).name;
}

QVariant ImageFilter::property(const QString& name) const
{
    return m_properties.at(indexOf(name)).value;
}

QVariant ImageFilter::property(int position) const
{
    return m_properties.at(indexAt(position)).value;
}

void ImageFilter::setProperty(const QString& name, const QVariant& value)
{
    // Any value is accepted here; number, wholeNumber and flag refuse it when the filter is
    // applied.
    m_properties[indexOf(name)].value = value;
}

void ImageFilter::setProperty(int position, const QVariant& value)
{
    m_properties[indexAt(position)].value = value;
}

int ImageFilter::indexOf(const QString& name) const
{
    for (int i = 0; i < m_properties.size(); ++i)
        if (m_properties.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw AppError(ImageError::BadArgument, QStringLiteral("The %1 filter has no property \"%2\".").arg(m_name, name));
}

int ImageFilter::indexAt(int position) const
{
    if (position < 1 || position > m_properties.size())
        throw AppError(ImageError::BadArgument, QStringLiteral("The %1 filter has no property %2; it has %3.")
                                                    .arg(m_name)
                                                    .arg(position)
                                                    .arg(m_properties.size()));
    return position - 1;
}

double ImageFilter::number(const QString& name) const
{
    const QVariant value = property(name);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw invalid(QStringLiteral("The %1 filter's %2 must be a number, not \"%3\".").arg(m_name, name, value.toString()));
    return number;
}

// Rounded as whole-number properties are, halves to even.
int ImageFilter::wholeNumber(const QString& name) const
{
    const double rounded = std::nearbyint(number(name));
    // Checked on the double before the conversion, since converting a value beyond the int range
    // is undefined: 3e9 is refused here.
    if (std::abs(rounded) > std::numeric_limits<int>::max())
        throw invalid(QStringLiteral("The %1 filter's %2 is out of range: %3.").arg(m_name, name).arg(rounded));
    return int(rounded);
}

bool ImageFilter::flag(const QString& name) const
{
    // QVariant's toBool counts a string as true unless it is empty, "0" or "false", and counts any
    // nonzero number as true.
    return property(name).toBool();
}

ImageFile ImageFilter::applyTo(const ImageFile& image) const
{
    if (image.isNull())
        throw AppError(ImageError::BadArgument, QStringLiteral("There is no picture for the %1 filter.").arg(m_name));
    if (m_name == scaleName)
        return scale(image);
    if (m_name == cropName)
        return crop(image);
    if (m_name == rotateFlipName)
        return rotateFlip(image);
    // The constructor admits only four names, so any filter not matched above is Convert.
    return convert(image);
}

// To the largest size within both limits; a smaller picture is enlarged. Only the active frame is
// scaled, and it is the result's one frame: the windows keep no other.
ImageFile ImageFilter::scale(const ImageFile& image) const
{
    const double maximumWidth = number(QStringLiteral("MaximumWidth"));
    const double maximumHeight = number(QStringLiteral("MaximumHeight"));
    if (maximumWidth < 1 || maximumHeight < 1)
        throw invalid(QStringLiteral("The Scale filter needs a MaximumWidth and a MaximumHeight of at least one pixel, "
                                     "not %1 x %2.").arg(maximumWidth).arg(maximumHeight));
    // The product is taken in double, so large limits cannot overflow before they are compared
    // with PictureReader::maxPixels.
    if (maximumWidth * maximumHeight > double(PictureReader::maxPixels))
        throw invalid(QStringLiteral("A picture of %1 x %2 pixels is more than Kestrova can make.")
                          .arg(maximumWidth)
                          .arg(maximumHeight));
    // Fractions are dropped: a limit of 800.9 allows 800 pixels.
    const QSize limit(int(std::floor(maximumWidth)), int(std::floor(maximumHeight)));
    const QSize natural(image.width(), image.height());
    // With the ratio kept, 4000 x 3000 within 800 x 800 becomes 800 x 600. A 10000 x 1 strip
    // within 100 x 100 comes to 100 x 0, so expandedTo keeps each side at least one pixel.
    const QSize size = flag(QStringLiteral("PreserveAspectRatio"))
        ? natural.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
        : limit;
    // framePicture decodes a loaded picture small when the size is below its own, so shrinking a
    // large JPEG avoids a full decode.
    return ImageFile::fromFrames({image.framePicture(image.activeFrame(), size)}, image.formatId());
}

ImageFile ImageFilter::crop(const ImageFile& image) const
{
    const int left = wholeNumber(QStringLiteral("Left"));
    const int top = wholeNumber(QStringLiteral("Top"));
    const int right = wholeNumber(QStringLiteral("Right"));
    const int bottom = wholeNumber(QStringLiteral("Bottom"));
    const QString margins = QStringLiteral("%1, %2, %3, %4").arg(left).arg(top).arg(right).arg(bottom);
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        throw invalid(QStringLiteral("Crop margins cannot be negative (left, top, right, bottom: %1).").arg(margins));
    // Every frame is checked before any is decoded, and the sums are taken in 64 bits so two
    // margins near the int maximum cannot overflow.
    for (int frame = 1; frame <= image.frameCount(); ++frame) {
        const QSize size = image.frameSize(frame);
        // For a 100-pixel-wide frame, Left 30 and Right 70 leave nothing and are refused; Right 69
        // leaves one column.
        if (qint64(left) + right >= size.width() || qint64(top) + bottom >= size.height())
            throw invalid(QStringLiteral("Crop margins %1 leave nothing of a %2 x %3 picture.")
                              .arg(margins)
                              .arg(size.width())
                              .arg(size.height()));
    }
    QVector<QImage> frames;
    for (int frame = 1; frame <= image.frameCount(); ++frame) {
        const QImage whole = image.framePicture(frame);
        // The same margins apply to every frame, each measured against that frame's own size.
        frames.append(whole.copy(left, top, whole.width() - left - right, whole.height() - top - bottom));
    }
    return ImageFile::fromFrames(frames, image.formatId());
}

ImageFile ImageFilter::rotateFlip(const ImageFile& image) const
{
    const int angle = wholeNumber(QStringLiteral("RotationAngle"));
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        throw invalid(QStringLiteral("The RotationAngle must be 0, 90, 180 or 270, not %1.").arg(angle));
    const bool horizontally = flag(QStringLiteral("FlipHorizontal"));
    const bool vertically = flag(QStringLiteral("FlipVertical"));
    QVector<QImage> frames;
    for (int frame = 1; frame <= image.frameCount(); ++frame) {
        QImage turned = image.framePicture(frame);
        // The picture is turned first and mirrored after, so the flips follow the turned picture's
        // axes. At 90 and 270 the opposite order would give a different result.
        if (angle != 0)
            turned = turned.transformed(QTransform().rotate(angle));
        if (horizontally || vertically)
            turned = turned.mirrored(horizontally, vertically);
        frames.append(turned);
    }
    return ImageFile::fromFrames(frames, image.formatId());
}

ImageFile ImageFilter::convert(const ImageFile& image) const
{
    const QString formatId = property(QStringLiteral("FormatID")).toString();
    if (ImageFormat::qtFormatOf(formatId).isEmpty())
        throw invalid(QStringLiteral("The Convert filter's FormatID \"%1\" is not a picture format Kestrova can write.")
                          .arg(formatId));
    // Quality must lie from 1 to 100 for every format, although encodePicture uses it for JPEG
    // alone.
    const int quality = wholeNumber(QStringLiteral("Quality"));
    if (quality < 1 || quality > 100)
        throw invalid(QStringLiteral("The Convert filter's Quality must be from 1 to 100, not %1.").arg(quality));
    // Only the active frame is encoded. The result is read back with the default Decode check, so
    // it holds the new file's bytes, and saving writes them unchanged.
    return ImageFile::fromData(encodePicture(image.picture(), formatId, quality), QStringLiteral("The converted picture"));
}
