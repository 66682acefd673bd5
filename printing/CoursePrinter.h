#pragma once

#include <QSizeF>

class ImageFile;
class QPrinter;

// Prints a course picture's active frame on one page, as PrintPage lays it out, where the user
// chose in the printer dialog: to a printer of the system through CUPS, or to a PDF file. The
// picture goes at the printer's resolution and no finer, so a large scan makes a small job.
// AppError, in plain words, when nothing could be printed; a PDF file already there is then
// left as it was.
namespace CoursePrinter {

void print(QPrinter& printer, const ImageFile& picture, const QSizeF& printSize);

}
