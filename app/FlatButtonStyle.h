#pragma once

#include <QColor>
#include <QString>

// The style sheet of a push button drawn flat in its own colour (the default style would lighten
// it into a gradient), its caption in text, a dotted border of that colour while it has the focus
// and a sunken one while it is pressed.
inline QString flatButtonStyle(const QColor& colour, const QColor& text)
{
    return QStringLiteral("QPushButton { background-color: %1; color: %3; border: 2px outset %2; }"
                          "QPushButton:focus { border: 2px dotted %3; }"
                          "QPushButton:pressed { border: 2px inset %2; }")
        .arg(colour.name(), colour.lighter(150).name(), text.name());
}
