#pragma once

#include "app/FormWindow.h"

#include <QImage>

class QLabel;
class QPushButton;
class ZoomingPictureView;

// A course map looked at closely, opened by a double-click on the Courses window's picture: the
// course's full-resolution picture where Kestrova keeps one, otherwise its stored picture, zoomed
// and panned in a ZoomingPictureView. It only shows: nothing of the course changes here.
class CourseMapWindow : public FormWindow
{
    Q_OBJECT

public:
    CourseMapWindow();

    // Opens the window on the course picture stored at imagePath, in place of any picture it
    // shows. When there is nothing to show, asker says why and no window opens.
    static void open(QWidget* asker, const QString& imagePath);

    // The file on show.
    QString shownPath() const { return m_shownPath; }

    QPushButton* cmdZoomIn = nullptr;
    QPushButton* cmdZoomOut = nullptr;
    QPushButton* cmdFit = nullptr;
    QPushButton* cmdActualSize = nullptr;
    QLabel* lblZoom = nullptr;
    QLabel* lblShown = nullptr;
    ZoomingPictureView* picture = nullptr;

private:
    void showPicture(const QString& path, QImage shown, bool fullResolution);
    void showZoom(double zoom);

    QString m_shownPath;
};
