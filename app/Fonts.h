#pragma once

#include <QFont>
#include <QGuiApplication>

// The program's type at the size and style a window's table gives for a control.
inline QFont fontOf(double points, bool bold, bool italic = false)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
