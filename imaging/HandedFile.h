#pragma once

#include <QString>

class QMimeData;

// A course picture handed over as a file rather than as a picture: dragged from a file manager
// onto a window, or copied as a file by a program that writes its drawing to a file (a picture or
// a PDF) instead of putting the drawing on the clipboard.
namespace HandedFile {

// The one local file the data names; empty when it names none, several, or one elsewhere.
QString of(const QMimeData* data);

// Whether Kestrova opens the file as a course picture, as Load does: a picture by its content,
// whatever its name, or a PDF.
bool opensAsCoursePicture(const QString& path);

}
