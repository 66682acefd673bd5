#pragma once

#include <QByteArray>
#include <QString>

// Some decoders show a picture that stops half-way (the rest grey) without saying so: a JPEG, GIF
// or BMP cut short by a failed copy still "reads". This finds such files by their structure.
namespace PictureIntegrity {

// Why the picture file is cut short; empty when it is whole, or for formats whose decoder
// refuses incomplete files itself (PNG, TIFF). qtFormat is Qt's name for the format ("jpeg", ...).
QString missingPart(const QByteArray& bytes, const QByteArray& qtFormat);

}
