#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSize>

// The program's type at the size and style a window's table gives for a control.
inline QFont fontOf(double points, bool bold, bool italic = false)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Whether text, in font, fits within room.
inline bool fitsIn(const QFont& font, const QString& text, const QSize& room)
{
    const QSize needed = QFontMetrics(font).size(0, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// The largest type, down from font, in which text fits within room: a caption keeps its words
// when this system's type is wider than the one the window was laid out for.
inline QFont fittingFont(QFont font, const QString& text, const QSize& room)
{
    constexpr double smallest = 6;
    for (;; font.setPointSizeF(font.pointSizeF() - 0.5)) {
        if (font.pointSizeF() <= smallest || fitsIn(font, text, room))
            return font;
    }
}

// The inside of a push button, within its border.
inline QSize buttonRoom(const QSize& button)
{
    return button - QSize(8, 6);
}
