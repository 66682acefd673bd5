#include "app/SaveSettings.h"

#include "app/Prompts.h"
#include "app/Settings.h"

void saveSettings(QWidget* parent)
{
    WriteSettings([parent](const AppError& failure) {
        Prompts::message(parent, failure.description(), QStringLiteral("Error  ") + QString::number(failure.number()));
    });
}
