#pragma once

class QWidget;

// Writes the settings file, showing each failing step over parent in a message box whose text
// is the failure's description and whose title is "Error  " and its number. Returns whether
// every step went well.
bool saveSettings(QWidget* parent);
