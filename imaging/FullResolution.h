#pragma once

#include <QImage>
#include <QString>

// A stored course picture is as large as the window it was prepared in showed it; beside it
// Kestrova keeps the same course at the resolution of the scan or file it came from, for printing
// and for looking closely. It lives in the folder "Full resolution" inside the stored picture's
// folder and carries the stored picture's whole name with ".png" added, so it follows that name:
// "Data/Jumpers 3.jpg" has "Data/Full resolution/Jumpers 3.jpg.png". Always PNG: lossless.
namespace FullResolution {

// Where the full-resolution picture of the stored picture at storedPath lives.
QString pathFor(const QString& storedPath);

// Writes it, whole or not at all, making its folder when needed; a file there is replaced.
// AppError, saying why, when it cannot be written.
void write(const QImage& picture, const QString& storedPath);

// Removes the full-resolution picture of a stored picture just written anew without one: it
// showed the picture that was replaced. Nothing happens when there is none or it cannot go.
void forget(const QString& storedPath);

// The full-resolution picture of the stored picture, when there is one that fits it: a picture
// of the same proportions, to within a pixel or two of the stored one, and no smaller. Empty
// otherwise (a course stored before pictures were kept at full resolution, a file removed or
// edited by another program), and the stored picture serves as before.
QString find(const QString& storedPath);

}
