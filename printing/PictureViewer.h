#pragma once

#include <QString>

#include <functional>

// Shows a picture file in the desktop's own picture viewer, through the desktop's opener
// (xdg-open), without waiting for it: the opener may run until the viewer is closed. An opener
// that finds no viewer for the picture's type ends with a failure, some time later; notShown is
// called then, as it is at once when there is no opener at all.
namespace PictureViewer {

void show(const QString& path, std::function<void()> notShown);

}
