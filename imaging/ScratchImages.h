#pragma once

#include <QString>

// The two working files in the image folder through which a picture reaches the Load Image
// window. They keep their ".jpg" names whatever format they hold; pictures are read by content.
enum class ScratchImage {
    Unedited, // "SaveImage.jpg": the picture as it arrived
    Scaled,   // "SaveImage2.jpg": that picture after the load's scaling
};

// ImagePath followed by the file's name.
QString scratchImagePath(ScratchImage which);

// Why a course picture may not be saved as path, or empty when it may: the scratch files are
// written over by the next capture, and "blank.jpg" in the image folder is the picture shown for
// a course without one, so a course saved as either would lose its picture.
QString refusalOfCoursePictureName(const QString& path);

// Deletes a picture file about to be written again, since saving never replaces a file. A file
// that is not there is fine; AppError when it is there and cannot be deleted.
void deleteBeforeSaving(const QString& path);

class QImage;

// Writes a page just scanned to a scratch file in its own bitmap form (BMP), straight from the
// picture, so that a large page is never held twice; the file appears only once complete.
// AppError when a file of that name exists or it cannot be written.
void saveScannedPage(const QImage& page, const QString& path);
