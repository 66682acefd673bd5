#include "app/FirstSetupWindow.h"

#include "app/ProgramFolder.h"
#include "app/Prompts.h"
#include "app/SplashWindow.h"
#include "app/WindowRegistry.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// One row higher than the configuration window; the two path boxes that would run into their
// Browse buttons stop short of them.
const SettingsWindowLayout firstSetupLayout = {
    "frmFirstSetup",
    "Kestrova Initial Setup",
    {2235, 615, 10275, 7545},
    {2880, 240, 4095, 255},
    {
        {"lblProgPath", {120, 720, 4455, 300}, "txtAppPath", {5160, 600, 4450, 300}},
        {"lblImagePath", {120, 1320, 4455, 300}, "txtImagePath", {5160, 1200, 4450, 300}},
        {"lblFilePath", {135, 1920, 4455, 300}, "txtFilePath", {5160, 1800, 4450, 300}},
        {"lblCrun", {135, 2520, 3480, 300}, "txtCrunPath", {3960, 2400, 4450, 300}},
        {"lblCDpath", {120, 3000, 2655, 375}, "txtCdPath", {3360, 2880, 3855, 375}},
        {"lblExt", {8760, 3000, 375, 255}, "txtCdExt", {9120, 2880, 495, 375}},
        {"lblVideoPath", {120, 3480, 3015, 255}, "txtVideoPath", {3360, 3360, 3855, 375}},
        {"lblvcExt", {8760, 3360, 375, 255}, "txtClipExt", {9120, 3360, 495, 405}},
        {"lblCourseTable", {120, 3960, 2415, 255}, "txtCourseDB", {3360, 3840, 1695, 405}},
        {"lblPerfmTable", {5400, 3960, 2415, 375}, "txtPerfmDB", {8040, 3840, 1575, 375}},
    },
    {{8520, 2400, 1095, 375}, {7320, 2880, 1095, 375}, {7320, 3360, 1095, 375}},
};

const QColor red(0xFF, 0x00, 0x00);

}

FirstSetupWindow::FirstSetupWindow()
    : SettingsWindow(firstSetupLayout)
{
    cmdUpdate = exitButton("cmdUpdate", QStringLiteral("Save and Continue"), {1200, 6600, 2655, 495}, red);
    connect(cmdUpdate, &QPushButton::clicked, this, &FirstSetupWindow::save);
}

void FirstSetupWindow::onLoad()
{
    // Not from the file, which does not exist yet: from the values start-up left.
    showVersion();
    showSettings();
    const QString folder = programFolder();
    txtAppPath->setText(folder);
    txtImagePath->setText(folder + QStringLiteral("/Data"));
    txtFilePath->setText(folder + QStringLiteral("/Data"));
}

void FirstSetupWindow::save()
{
    if (!saveBoxes())
        return;
    m_saved = true;
    unload();
    Prompts::message(nullptr, QStringLiteral("Kestrova Installation Complete"));
    WindowRegistry::instance().show<SplashWindow>();
}

void FirstSetupWindow::onUnload()
{
    SettingsWindow::onUnload();
    // Closed without saving: the program goes on with the values it has, as with no settings.
    if (!m_saved)
        WindowRegistry::instance().show<SplashWindow>();
}
