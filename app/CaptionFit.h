#pragma once

#include "app/Fonts.h"

#include <QAbstractButton>

// Shows a button's whole caption beside what the button draws around it (border, picture, mark),
// in the largest type, down from font, that lets it: as written, or, for a one-line caption on a
// button tall enough, with each word on a line of its own. For buttons whose size hint grows with
// the caption alone: check boxes, options, buttons drawn by a style sheet, and platform push
// buttons whose caption is wider than the least width the platform gives every push button.
// Words put on lines leave line breaks in the text: the caller names the button for a screen
// reader by its one-line caption.
inline void fitCaption(QAbstractButton* button, const QFont& font)
{
    const QString caption = button->text();
    button->setFont(font);
    const QSize hint = button->sizeHint();
    const QSize captionSize = button->fontMetrics().size(Qt::TextShowMnemonic, caption);
    const QSize room = button->size() - QSize(hint.width() - captionSize.width(), 0);
    const QFont asWritten = fittingFont(font, caption, room);
    button->setFont(asWritten);
    if (caption.contains(QLatin1Char('\n')))
        return;

    const QSize roomForLines = room - QSize(0, hint.height() - captionSize.height());
    const QString wordsOnLines = caption.trimmed().replace(QLatin1Char(' '), QLatin1Char('\n'));
    const QFont onLines = fittingFont(font, wordsOnLines, roomForLines);
    if (onLines.pointSizeF() > asWritten.pointSizeF() && fitsIn(onLines, wordsOnLines, roomForLines)) {
        button->setText(wordsOnLines);
        button->setFont(onLines);
    }
}
