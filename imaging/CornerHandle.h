#pragma once

#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

// One corner's handle: a small round mark centred on its point, on the picture it is a child of.
// Dragged by the mouse or moved by the arrow keys (Shift: ten pixels), never off the picture.
// A screen reader hears it by the corner's name and where it stands.
class CornerHandle : public QWidget
{
    Q_OBJECT

public:
    CornerHandle(const QString& name, QWidget* picture);

    QPointF point() const { return m_point; }
    // Moves the handle's centre to the point, kept on the picture.
    void setPoint(const QPointF& point);
    // The picture's size from the top left corner of the widget it is shown in, which may be
    // larger; an empty size: the whole widget. The point is kept on it from now on.
    void setPictureSize(const QSize& size);

    static constexpr int diameter = 15;

signals:
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place();

    QString m_name;
    QPointF m_point;
    QSize m_pictureSize;
    // How far from the corner's point the mouse took hold of the handle, while it is dragged.
    std::optional<QPointF> m_held;
};
