#pragma once

#include <QByteArrayView>

// Whether every chunk of a PNG that libpng keeps whole lies within the file's bytes. libpng sets
// aside the room a text, colour profile or other such chunk claims before it reads the chunk, so
// a file of a few hundred bytes whose chunk claims 600 MB takes 600 MB. The picture data (IDAT)
// is read in pieces and may be cut short, as in a download that stopped: the decoder shows what
// there is. The walk ends at the end-of-image chunk; what follows it is no part of the picture.
bool pngChunksFit(QByteArrayView bytes);
