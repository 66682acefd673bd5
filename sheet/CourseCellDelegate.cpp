/*
 * Paints one course-sheet cell on a fixed layout: a square of side m_side, centred across the cell
 * and a margin below its top, holding the thumbnail or a framed placeholder word, with up to
 * textLines lines of display text under it. sizeHint and paint use the same margin, side, line
 * count and line spacing, so the cell that is sized is the cell that is filled. sizeHint ignores
 * the index, so every cell has the same size. The picture comes from DecorationRole as a QImage,
 * and the placeholder word comes from CourseSheetModel's PictureStateRole.
 */
#include "sheet/CourseCellDelegate.h"

#include "sheet/CourseSheetModel.h"

#include <QApplication>
#include <QPainter>

namespace {
constexpr int margin = 6;
}

CourseCellDelegate::CourseCellDelegate(int side, QObject* parent)
    : QStyledItemDelegate(parent), m_side(side)
{
}

QSize CourseCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const
{
    const int lineHeight = option.fontMetrics.lineSpacing();
    // The width is the square plus a margin on each side. The height is a margin above the square,
    // one below it, one at the bottom, and four text lines. With side 128, margin 6 and 16-pixel
    // lines this gives 140 by 128 + 18 + 64 = 210.
    return QSize(m_side + 2 * margin, m_side + 3 * margin + textLines * lineHeight);
}

void CourseCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The style draws the selection and the focus frame; the picture and the text are ours. The
    // option is not filled from the model (initStyleOption), which would turn each thumbnail into
    // an icon every time the cell is drawn.
    QStyleOptionViewItem cell = option;
    cell.index = index;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    painter->save();
    // The square is centred across the cell: in a 140-wide cell with side 128 its left edge is
    // (140 - 128) / 2 = 6 in.
    const QRect square(option.rect.left() + (option.rect.width() - m_side) / 2, option.rect.top() + margin, m_side,
                       m_side);
    const QImage thumbnail = index.data(Qt::DecorationRole).value<QImage>();
    if (!thumbnail.isNull()) {
        QSize shown = thumbnail.size();
        // Pictures are only shrunk, never enlarged. A 256x128 thumbnail becomes 128x64 and is then
        // centred down the square at (128 - 64) / 2 = 32.
        if (shown.width() > m_side || shown.height() > m_side)
            shown.scale(m_side, m_side, Qt::KeepAspectRatio);
        const QRect place(square.left() + (m_side - shown.width()) / 2, square.top() + (m_side - shown.height()) / 2,
                          shown.width(), shown.height());
        painter->drawImage(place, thumbnail);
    } else {
        const auto state = CourseSheetModel::PictureState(index.data(CourseSheetModel::PictureStateRole).toInt());
        painter->setPen(option.palette.color(QPalette::Mid));
        // Shrunk by one pixel so the one-pixel frame stays inside the square.
        painter->drawRect(square.adjusted(0, 0, -1, -1));
        // The Coming and Shown states keep the word empty, so while a thumbnail is awaited only
        // the frame is drawn.
        QString word;
        if (state == CourseSheetModel::PictureState::Missing)
            word = QStringLiteral("No picture");
        else if (state == CourseSheetModel::PictureState::Unreadable)
            word = QStringLiteral("Picture cannot be read");
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(square.adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap, word);
    }

    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The text runs from a margin below the square down to the cell's bottom.
    const QRect text(option.rect.left() + margin, square.bottom() + margin, option.rect.width() - 2 * margin,
                     option.rect.bottom() - square.bottom() - margin);
    const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    const int lineHeight = option.fontMetrics.lineSpacing();
    // Lines past textLines are dropped, and each line is elided on the right to fit the width.
    for (int i = 0; i < lines.size() && i < textLines; ++i) {
        const QRect line(text.left(), text.top() + i * lineHeight, text.width(), lineHeight);
        painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                          option.fontMetrics.elidedText(lines[i], Qt::ElideRight, line.width()));
    }
    painter->restore();
}
