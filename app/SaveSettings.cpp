/*
 * Writes the settings, showing each reported failure in a message box; any report makes the result
 * false.
 */
#include "app/SaveSettings.h"

#include "app/Prompts.h"
#include "app/Settings.h"

bool saveSettings(QWidget* parent)
{
    bool saved = true;
    WriteSettings([parent, &saved](const AppError& failure) {
        saved = false;
        Prompts::message(parent, failure.description(), QStringLiteral("Error  ") + QString::number(failure.number()));
    });
    return saved;
}
