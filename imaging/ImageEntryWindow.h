#pragma once

#include "app/FormWindow.h"
#include "imaging/ImageFile.h"

// Never seen: on load it takes the picture of a capture (the chosen image file, or the course
// design application's picture on the clipboard), writes it unconverted to "SaveImage.jpg" and
// opens the Load Image window on it. It stays loaded, out of sight, until that window is done.
class ImageEntryWindow : public FormWindow
{
    Q_OBJECT

public:
    ImageEntryWindow();

    // Loads and shows the window, which takes the picture anew: a window left from the last
    // opening is unloaded first.
    static void open();
    // The same for a page already drawn (a page of a PDF): it becomes the scratch file as a
    // scanned page does, and is handed to the Load Image window without being read back.
    static void open(const QImage& page);

    // The picture received, until it is written to the scratch file; none when there was
    // nothing to take or it could not be read.
    ImageFile Picture1;

    // Out of sight whoever shows it: only its work matters.
    void setVisible(bool visible) override;

protected:
    void onLoad() override;

private:
    void takePicture();
};
