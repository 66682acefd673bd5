#pragma once

#include <QByteArray>
#include <QImage>

// Qt writes no GIF: the picture is reduced to 256 colours by libimagequant (high quality,
// dithered) and encoded by giflib. Transparency survives as the GIF's one transparent colour:
// pixels less than half opaque become transparent, the rest are laid onto white.
// AppError when the picture is too large for a GIF or an encoder fails.
QByteArray encodeGif(const QImage& picture);
