#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <atomic>

class QIODevice;

// Reads picture files by their content (not their name), safely: a header that claims more
// pixels than any real scan has is refused before anything is allocated, and a JPEG needed
// small is decoded small.
namespace PictureReader {

// Largest picture accepted, in pixels, whatever its depth: an A3 page scanned at 600 dpi fits
// with room to spare.
constexpr qint64 maxPixels = 160'000'000;

// Most scans a JPEG may have: a progressive JPEG is drawn in about ten, one pass each, and its
// decoder works through every one of them whatever size the picture is wanted at.
constexpr int maxJpegScans = 100;

// The most memory a pixel takes as Qt's readers decode it (four 32-bit floats, from a TIFF).
constexpr qint64 deepestBytesPerPixel = 16;

// The picture's width and height as its header gives them; invalid when it is not a readable
// picture or claims more than maxPixels. Only ordinary files are read, never a device or a pipe.
// The format found by content ("jpeg", "png", ...) goes into *format when asked.
QSize naturalSize(const QString& path, QByteArray* format = nullptr);

// Whether a quick read (readUnlessStopped, quickly) of a picture of that format and size costs
// less than reading it at the size needed. Only a JPEG is decoded smaller than it is: its decoder
// scales by eighths, down to one eighth, while it decodes, and a picture already decoded at one
// eighth for the size needed can be decoded no smaller. Any other picture is read whole at
// either size.
bool quickReadSaves(const QByteArray& format, const QSize& naturalSize, const QSize& needed);

// Decodes the picture at no more than the given size (its proportions kept; an invalid size
// means full size), at 8 bits a channel whatever the file holds. A null image, with a reason in
// *error, when it cannot be read.
QImage read(const QString& path, const QSize& needed = QSize(), QString* error = nullptr);

// For a picture that may stop being wanted while it is decoded: reads as read() does, or, quickly,
// as a rough picture for a glance while the user moves on (a JPEG decoded with the fast inverse
// DCT and scaled without smoothing). Once stop turns true the file reads as ended, so the
// decode ends soon, with a picture of no use. Null when it cannot be read. part, when not empty,
// is the part of the picture (in its own pixels) to read, at no more than needed: a window looking
// closely at a large scan reads what it shows, never the whole.
QImage readUnlessStopped(const QString& path, const QSize& needed, bool quickly, const std::atomic_bool& stop,
                         const QRect& part = QRect());

// The same for one frame of a picture held in a device (open, at the picture's start); frame 0
// is the first, a multi-page TIFF or an animated GIF has more.
// part, when not empty, is the part of the frame (in its own pixels) to read, at no more than needed.
QImage read(QIODevice* device, int frame, const QSize& needed = QSize(), QString* error = nullptr,
            const QRect& part = QRect());

// What a picture held in a device is: its format by content ("jpeg", "png", ...; empty when it
// is no picture Qt knows) and the size of each of its frames. No frames, with a reason in *error,
// when it cannot be read, a frame claims more than maxPixels or a JPEG more than maxJpegScans.
struct Frames
{
    QByteArray format;
    QVector<QSize> sizes;
    // No frames because the picture asks more than Kestrova reads, rather than being damaged.
    bool refused = false;
    // The frames are those before a page that cannot be read (a TIFF cut short or damaged).
    bool framesMissing = false;
};
Frames frames(QIODevice* device, QString* error = nullptr);

}
