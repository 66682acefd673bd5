/*
 * Maps the five format identifiers to Qt's reader and writer names and to display names through
 * one table, and finds identifiers from Qt format names, file extensions and save-dialog file-type
 * indices. Lookups by identifier ignore case. Lookups by Qt name lower-case the name first and
 * also take "jpg" and "tif". Unknown input gives an empty identifier or name, except in
 * displayName, which falls back to the identifier it was given.
 */
#include "imaging/ImageFormat.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace ImageFormat {

namespace {

struct Known
{
    // A reference to the namespace's inline constant, so the table holds no second copy of the
    // identifier.
    const QString& id;
    const char* qtName;
    const char* displayName;
};

const std::array<Known, 5>& knownFormats()
{
    // A function-local static, built on the first call rather than at program start.
    static const std::array<Known, 5> formats{{
        {Jpeg, "jpeg", "JPEG"},
        {Bmp, "bmp", "BMP"},
        {Gif, "gif", "GIF"},
        {Png, "png", "PNG"},
        {Tiff, "tiff", "TIFF"},
    }};
    return formats;
}

const Known* find(const QString& formatId)
{
    // Case-insensitive, so an identifier written in lower-case hex still finds its entry.
    for (const Known& known : knownFormats())
        if (known.id.compare(formatId, Qt::CaseInsensitive) == 0)
            return &known;
    return nullptr;
}

}

QString formatIdForFileType(int fileTypeIndex)
{
    // Any index outside 1 to 4, such as 0, 5 or -1, gives TIFF.
    switch (fileTypeIndex) {
    case 1:
        return Jpeg;
    case 2:
        return Bmp;
    case 3:
        return Gif;
    case 4:
        return Png;
    default:
        return Tiff;
    }
}

QString formatIdOfQtFormat(const QByteArray& qtFormat)
{
    // "JPG" and "Png" match once lowered; "jpg" and "tif" are taken here because the table holds
    // only "jpeg" and "tiff".
    const QByteArray name = qtFormat.toLower();
    if (name == "jpg")
        return Jpeg;
    if (name == "tif")
        return Tiff;
    for (const Known& known : knownFormats())
        if (name == known.qtName)
            return known.id;
    return QString();
}

QString formatIdOfFileName(const QString& fileName)
{
    // suffix() is the text after the last dot, so "scan.final.JPG" gives "JPG", then Jpeg. A name
    // with no dot gives an empty suffix, which matches nothing.
    const QString extension = QFileInfo(fileName).suffix();
    // Only extensions in plain letters name a format; toLatin1() would turn others into '?'.
    if (!std::all_of(extension.cbegin(), extension.cend(), [](QChar c) { return c.unicode() < 128; }))
        return QString();
    return formatIdOfQtFormat(extension.toLatin1());
}

QByteArray qtFormatOf(const QString& formatId)
{
    const Known* known = find(formatId);
    return known ? QByteArray(known->qtName) : QByteArray();
}

QString displayName(const QString& formatId)
{
    const Known* known = find(formatId);
    return known ? QString::fromLatin1(known->displayName) : formatId;
}

}
