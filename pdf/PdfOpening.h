#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QWidget;

// A PDF chosen where a picture file is opened: the reading shown with Stop, its password asked
// for while it is locked, and its page drawn at full resolution, as a scanner would have given
// it. Every failure is told in a message over parent, and then there is no page.
namespace PdfOpening {

// A document of several pages shows them to choose from first.
std::optional<QImage> fullResolutionPage(QWidget* parent, const QString& file);

// The name a course picture made from the file is proposed under: the document's, as a JPEG.
QString proposedPictureName(const QString& file);

}
