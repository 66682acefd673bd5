#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;

// A picture larger than the screen, looked at closely: the wheel and the + and - keys zoom (the
// wheel about the point under the mouse), F fits the whole picture in the view, 1 shows it one
// picture pixel to one screen pixel; the arrow keys, the scroll bars and dragging pan. Only the
// part in sight is drawn, so a large scan pans as smoothly as a small one.
class ZoomingPictureView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ZoomingPictureView(QWidget* parent = nullptr);

    // Shows the picture fitted to the view.
    void setPicture(QImage picture);
    QSize pictureSize() const;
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

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Zooms so that the picture's point under viewPoint stays there.
    void zoomAround(double zoom, const QPoint& viewPoint);
    double fittedZoom() const;

    QGraphicsPixmapItem* m_item = nullptr;
    bool m_fitted = true;
};
