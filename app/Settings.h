#pragma once

#include "app/AppError.h"

#include <functional>

// Kestrova.cfg in the program folder: eleven lines, one value each, in a fixed order.

// Fills the settings values of the shared state from the file. A missing, unreadable or short
// file changes only what it has lines for; nothing is ever reported.
void ReadSettings();

// Writes the settings values whole. Each failing step is handed to report (the caller shows it
// under the title "Error  " and its number) and the next step still runs.
void WriteSettings(const std::function<void(const AppError&)>& report);

// The file's full path.
QString settingsFilePath();
