/*
 * Sets up the configuration window: the shared settings body, placed by the frmSetup layout, plus
 * a Cancel and Exit button and a Save and Exit button. Loading the window shows the version, then
 * rereads the settings file and fills the boxes from it. Save and Exit closes the window only
 * after the file has been written. Cancel closes it without saving.
 */
#include "app/SetupWindow.h"

#include "app/Settings.h"

#include <QPushButton>

namespace {

// Rectangles are left, top, width and height in twips. The rows must follow the order of the
// fields table in SettingsWindow.cpp.
const SettingsWindowLayout setupLayout = {
    "frmSetup",
    "Kestrova Configuration",
    {2235, 615, 10275, 7905},
    {2760, 720, 4095, 255},
    {
        {"lblProgPath", {120, 1200, 4455, 300}, "txtAppPath", {5040, 1080, 4450, 300}},
        {"lblImagePath", {120, 1800, 4455, 300}, "txtImagePath", {5040, 1680, 4450, 300}},
        {"lblFilePath", {135, 2400, 4455, 300}, "txtFilePath", {5040, 2280, 4450, 300}},
        {"lblCrun", {135, 3000, 3480, 300}, "txtCrunPath", {3840, 2880, 4450, 300}},
        {"lblCDpath", {120, 3480, 2655, 375}, "txtCdPath", {2880, 3360, 4455, 375}},
        {"lblExt", {8640, 3480, 375, 255}, "txtcdExt", {9000, 3360, 495, 375}},
        {"lblVideoPath", {120, 4560, 3015, 255}, "txtVideoPath", {3240, 4440, 4095, 375}},
        {"Label2", {8640, 4440, 375, 255}, "txtClipExt", {9000, 4440, 495, 405}},
        {"lblCourseTable", {120, 5040, 2415, 255}, "txtCourseDB", {3240, 4920, 1695, 405}},
        {"lblPerfmTable", {5400, 5040, 2415, 375}, "txtPerfmDB", {7920, 4920, 1575, 375}},
    },
    {{8400, 2880, 1095, 375}, {7440, 3360, 1095, 375}, {7440, 4440, 1095, 375}},
};

const QColor red(0xFF, 0x00, 0x00);
const QColor blue(0x00, 0x00, 0xFF);

}

SetupWindow::SetupWindow()
    : SettingsWindow(setupLayout)
{
    cmdCancelExit = exitButton("cmdCancelExit", QStringLiteral("Cancel and Exit"), {240, 7200, 2655, 495}, red);
    cmdUpdateExit = exitButton("cmdUpdateExit", QStringLiteral("Save and Exit"), {3960, 7200, 2655, 495}, blue);
    // Cancel goes straight to unload, so what was typed is dropped, and the next load reads the
    // file again.
    connect(cmdCancelExit, &QPushButton::clicked, this, &SetupWindow::unload);
    connect(cmdUpdateExit, &QPushButton::clicked, this, &SetupWindow::saveAndExit);
}

void SetupWindow::onLoad()
{
    showVersion();
    // Always the file as it is now, also when another program has changed it since start-up.
    ReadSettings();
    showSettings();
}

void SetupWindow::saveAndExit()
{
    // When the save fails, the window stays open with the typed values, after the messages have
    // been shown.
    if (saveBoxes())
        unload();
}
