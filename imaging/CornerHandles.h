#pragma once

#include "imaging/SheetFinder.h"

#include <QWidget>

#include <array>

class CornerHandle;

// The four corners of a sheet shown over the picture of it, as handles joined by lines, for the
// user to put right where the search for the sheet went wrong: each handle is dragged by the mouse
// or, once it has the focus (Tab), moved by the arrow keys, a pixel at a time or ten with Shift.
// Handles stay on the picture. The lines are drawn by this widget, which lies over the whole
// picture and lets every click through; the handles are the picture's children above it.
class CornerHandles : public QWidget
{
    Q_OBJECT

public:
    explicit CornerHandles(QWidget* picture);

    // The picture's size from the widget's top left corner, where the widget is larger than the
    // picture it shows (an empty size: the whole widget). The handles are kept on it.
    void setPictureSize(const QSize& size);
    // Corners in the picture widget's pixels: top left, top right, bottom right, bottom left.
    void setCorners(const Straighten::Corners& corners);
    Straighten::Corners corners() const;
    // The handle of corner i (0 top left, then clockwise), for the window to give the focus to.
    QWidget* handle(int corner) const;

    // Shows or hides the lines and handles together.
    void setVisible(bool visible) override;

signals:
    void cornersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<CornerHandle*, 4> m_handles{};
};
