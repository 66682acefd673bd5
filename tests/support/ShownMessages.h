#pragma once

#include "app/Prompts.h"

#include <QStringList>

// The texts of the message boxes shown since the test began, in order.
inline QStringList messageTexts()
{
    QStringList texts;
    for (const Prompts::Shown& shown : Prompts::shownMessages())
        texts << shown.text;
    return texts;
}
