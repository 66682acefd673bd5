#pragma once

#include <QByteArray>
#include <QString>

// The picture formats Kestrova reads and writes, named by their published format identifiers.
namespace ImageFormat {

inline const QString Jpeg = QStringLiteral("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
inline const QString Bmp = QStringLiteral("{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}");
inline const QString Gif = QStringLiteral("{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}");
inline const QString Png = QStringLiteral("{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}");
inline const QString Tiff = QStringLiteral("{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}");

// The format of the save dialog's file type, counted from 1 in the dialog's order: JPEG, BMP,
// GIF, PNG, and TIFF for any other index.
QString formatIdForFileType(int fileTypeIndex);

// The identifier of a format as Qt's readers name it ("jpeg", "png", ...); empty for a format
// Kestrova does not handle.
QString formatIdOfQtFormat(const QByteArray& qtFormat);

// The format a file name's extension names (".jpg", ".TIFF", ...); empty when it names none.
QString formatIdOfFileName(const QString& fileName);

// Qt's name for the format ("jpeg", ...); empty for an unknown identifier.
QByteArray qtFormatOf(const QString& formatId);

// "JPEG", "BMP", ... for messages; the identifier itself when unknown.
QString displayName(const QString& formatId);

}
