#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;
class QTimer;

// A picture larger than the screen, looked at closely: the wheel and the + and - keys zoom (the
// wheel about the point under the mouse), F fits the whole picture in the view, 1 shows it one
// picture pixel to one screen pixel; the arrow keys, the scroll bars and dragging pan. Only the
// part in sight is drawn, so a large scan pans as smoothly as a small one.
//
// A picture too large to hold whole is shown from a smaller copy of it, and as the view zooms in
// beyond what that copy holds it asks (detailWanted) for the part in sight, with some room
// around it, at the resolution shown; the part read is laid over the copy (setDetail).
class ZoomingPictureView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ZoomingPictureView(QWidget* parent = nullptr);

    // Shows the picture fitted to the view.
    void setPicture(QImage picture);
    // Shows a picture of fullSize pixels, of which shown is a smaller copy, fitted to the view.
    void setPicture(QImage shown, const QSize& fullSize);
    // The part of the picture (in its own pixels) read at a finer resolution, laid over the copy.
    void setDetail(QImage detail, const QRect& part);
    QSize pictureSize() const { return m_size; }
    // Whether what is in sight is drawn from pixels as fine as the zoom shows them (or the
    // picture's own, beyond 1:1): no detail is waited for.
    bool isSharp() const;
    // Screen pixels to a picture pixel.
    double zoom() const;
    // Whether the view keeps the whole picture fitted, also when it is resized.
    bool isFitted() const { return m_fitted; }

    // Each step enlarges or reduces by a quarter.
    void zoomIn();
    void zoomOut();
    void fitToWindow();
    void showActualSize();

Q_SIGNALS:
    void zoomChanged(double zoom);
    // The part of the picture (in its own pixels) to read at pixels, for setDetail.
    void detailWanted(const QRect& part, const QSize& pixels);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Zooms so that the picture's point under viewPoint stays there.
    void zoomAround(double zoom, const QPoint& viewPoint);
    double fittedZoom() const;
    // Picture pixels to a pixel of the copy or of the detail held, as fine as the view shows now.
    double neededResolution() const;
    QRect partInSight() const;
    bool detailCovers(const QRect& part, double resolution) const;
    void askForDetail();

    QGraphicsPixmapItem* m_item = nullptr;
    QGraphicsPixmapItem* m_detail = nullptr;
    QSize m_size;
    double m_shownResolution = 1.0; // pixels of the copy to a picture pixel
    QRect m_detailPart;
    double m_detailResolution = 0.0;
    QRect m_askedPart;
    QSize m_askedPixels;
    QTimer* m_detailTimer = nullptr;
    bool m_fitted = true;
};
