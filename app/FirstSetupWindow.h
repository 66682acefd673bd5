#pragma once

#include "app/SettingsWindow.h"

// The first-use window, shown at start-up when there is no settings file yet: it proposes the
// program folder and its Data folder, makes the settings file, and then leads on to the splash
// window, also when it is closed without saving.
class FirstSetupWindow : public SettingsWindow
{
    Q_OBJECT

public:
    FirstSetupWindow();

    QPushButton* cmdUpdate = nullptr;

protected:
    void onLoad() override;
    void onUnload() override;

private:
    void save();

    bool m_saved = false;
};
