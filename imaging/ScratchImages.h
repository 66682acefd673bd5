#pragma once

#include <QImage>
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

// Writes a page just scanned to a scratch file in its own bitmap form (BMP), straight from the
// picture, so that a large page is never held twice; the file appears only once complete.
// AppError when a file of that name exists or it cannot be written.
void saveScannedPage(const QImage& page, const QString& path);

// While one lives, the page a scan has just written to a scratch file is handed to whoever reads
// that file, instead of the file being read back and decoded a second time.
class ScannedPageHandOver
{
public:
    ScannedPageHandOver(const QImage& page, const QString& path);
    ~ScannedPageHandOver();
    ScannedPageHandOver(const ScannedPageHandOver&) = delete;
    ScannedPageHandOver& operator=(const ScannedPageHandOver&) = delete;
};

// The page handed over for the scratch file at path; a null picture when there is none, or when
// the file has changed since the page was written to it.
QImage handedOverPage(const QString& path);
