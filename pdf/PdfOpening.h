#pragma once

#include <QString>

class QWidget;

// A PDF chosen where a picture file is opened: the reading shown with Stop, its password asked
// for while it is locked, the pages of a document of several shown to choose from, and each page
// chosen drawn at the Load Image window's size and opened there in turn. The page at full
// resolution is drawn only when its course is saved, cut, turned and flipped as it was in that
// window, as a scanned page's full-resolution copy is. Every failure is told in a message over
// parent.
namespace PdfOpening {

// Opens the first page chosen; false when none was opened (cancelled, stopped or refused).
bool open(QWidget* parent, const QString& file);

// After a course is saved from a page: opens the next page chosen with it. False when there is
// none left, or it cannot be opened (said); then the pages still waiting are dropped.
bool openNextChosenPage(QWidget* parent);

// The Load Image window was closed without saving: the pages still waiting are dropped, and with
// them the password that opened their document.
void dropChosenPages();

// The name a course picture made from the file is proposed under: the document's, as a JPEG.
QString proposedPictureName(const QString& file);

}
