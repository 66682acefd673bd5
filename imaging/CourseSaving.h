#pragma once

#include "app/Prompts.h"

#include <QImage>

#include <functional>

class CoursesWindow;
class LoadImageWindow;
class QWidget;

// The Load Image window's save buttons: the user names the picture file and its type, the
// picture is converted and written, and a new course is made through the Courses window's own
// Add and Update, with the picture's path and the course's file name and file path filled in.
namespace CourseSaving {

// "Save": stores one course, closes the editing windows and returns to the Courses window.
void save(LoadImageWindow& window);

// "Save Multiple": stores one course of a scanned page and opens the Load Image window again on
// the whole page, for the next course on it.
void saveMultiple(LoadImageWindow& window);

// The save dialog for a course picture, shown again, after a message, while it names a file that
// a course picture must not be (a scratch file, "blank.jpg"). As Prompts::saveFileName otherwise.
QString askCoursePictureName(QWidget* parent, Prompts::FileDialog& dialog);

// A picture about to be written over is put aside, with its full-resolution copy, as a change of
// its own in the Courses window's history: undone after the course stored over it, it comes back.
// The picture stays where it is when that cannot be done (the library is held by another program).
void keepReplacedPicture(CoursesWindow& courses, const QString& path);

// Keeps the course just stored at storedPath also at full resolution: the picture fullPicture
// makes, where it makes one (a null picture: there is nothing finer to keep). When that cannot be
// done the course stays as stored, and the Courses window's status says why, as a note.
void keepFullResolution(CoursesWindow& courses, const QString& storedPath, const std::function<QImage()>& fullPicture);

}
