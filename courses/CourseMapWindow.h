#pragma once

#include "app/FormWindow.h"

#include <QImage>

class PictureInBackground;
class QLabel;
class QPushButton;
class ZoomingPictureView;

// A course map looked at closely, opened by a double-click on the Courses window's picture: the
// course's full-resolution picture where Kestrova keeps one, otherwise its stored picture, zoomed
// and panned in a ZoomingPictureView. It only shows: nothing of the course changes here. The
// picture is never held whole: it opens read at no more than a screen's size, and as the view
// zooms in, the part in sight is read at the resolution shown.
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
    void showPicture(const QString& path, QImage shown, const QSize& fullSize, bool fullResolution);
    void showZoom(double zoom);
    void readDetail(const QRect& part, const QSize& pixels);

    QString m_shownPath;
    // Reads the part in sight at the zoom shown, off the window's thread.
    PictureInBackground* m_detailReader = nullptr;
    quint64 m_detailTag = 0;
    QRect m_detailPart;
};
