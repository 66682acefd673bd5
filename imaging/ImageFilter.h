#pragma once

#include "imaging/ImageFile.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// One filter of an ImageProcess and its properties, addressed by name or by position (from 1):
//   "Scale":      MaximumWidth, MaximumHeight (pixels), PreserveAspectRatio (true)
//   "Crop":       Left, Top, Right, Bottom (pixels cut off each edge)
//   "RotateFlip": RotationAngle (0, 90, 180 or 270, clockwise), FlipHorizontal, FlipVertical
//                 (the flips follow the rotation)
//   "Convert":    FormatID (an ImageFormat identifier), Quality (1 to 100, for JPEG)
class ImageFilter
{
public:
    // The filters, by name. AppError for any other name.
    static QStringList names();
    explicit ImageFilter(const QString& name);

    QString name() const { return m_name; }
    int propertyCount() const { return int(m_properties.size()); }
    QString propertyName(int position) const;

    // AppError for a property the filter does not have; values are checked when applied.
    QVariant property(const QString& name) const;
    QVariant property(int position) const;
    void setProperty(const QString& name, const QVariant& value);
    void setProperty(int position, const QVariant& value);

    // The filtered picture: "Crop" and "RotateFlip" filter each frame, "Scale" and "Convert" give
    // the active frame alone. AppError, saying why, when the properties do not fit the picture.
    ImageFile applyTo(const ImageFile& image) const;

private:
    struct Property
    {
        QString name;
        QVariant value;
    };

    int indexOf(const QString& name) const;
    int indexAt(int position) const;
    double number(const QString& name) const;
    int wholeNumber(const QString& name) const;
    bool flag(const QString& name) const;

    ImageFile scale(const ImageFile& image) const;
    ImageFile crop(const ImageFile& image) const;
    ImageFile rotateFlip(const ImageFile& image) const;
    ImageFile convert(const ImageFile& image) const;

    QString m_name;
    QVector<Property> m_properties;
};
