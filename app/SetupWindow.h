#pragma once

#include "app/SettingsWindow.h"

// The configuration window: shows the settings file as it is now, and saves the boxes back into
// it or drops the changes.
class SetupWindow : public SettingsWindow
{
    Q_OBJECT

public:
    SetupWindow();

    QPushButton* cmdCancelExit = nullptr;
    QPushButton* cmdUpdateExit = nullptr;

protected:
    void onLoad() override;

private:
    void saveAndExit();
};
