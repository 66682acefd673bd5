#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QIODevice;

// TIFF pages of more than 8 bits a sample (16-bit integers, 16- or 32-bit floating point), read
// a row at a time straight into 8 bits a channel. Qt's reader holds such a page whole at its own
// depth before it can be made smaller: four times the memory of the picture kept for a
// floating-point one, from a file that compression keeps small.
namespace DeepTiff {

// The page (0 for the first) of the TIFF that fills device from its start, at 8 bits a channel:
// 32-bit RGB, ARGB premultiplied for a page with transparency, 8-bit grey for grey. A null image,
// with a reason in *error, when it cannot be read; nullopt when the page is not a deep one laid
// out in rows of whole pixels (Qt's reader then reads it). The page's size has been checked.
std::optional<QImage> read(QIODevice* device, int page, QString* error);

}
