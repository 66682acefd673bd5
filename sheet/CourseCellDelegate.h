#pragma once

#include <QStyledItemDelegate>

// Draws a cell of the course sheet: the thumbnail centred in its square (a plain frame with a
// word when there is no picture), and the course's particulars below it, one to a line.
class CourseCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // side: the thumbnails' square, in pixels.
    explicit CourseCellDelegate(int side, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int textLines = 4;

private:
    int m_side;
};
