#pragma once

#include "app/FormWindow.h"

#include <QRect>

class QLabel;
class QLineEdit;
class QPushButton;

// Where a settings window puts its controls; places in twips.
struct SettingsWindowLayout
{
    struct Row
    {
        const char* labelName;
        QRect labelPlace;
        const char* boxName;
        QRect boxPlace;
    };

    const char* formName;
    const char* caption;
    QRect window;
    QRect version;
    // Program folder, image folder, course file folder, course design program, its folder, its
    // extension, video folder, clip extension, course table, performance table.
    Row rows[10];
    // Beside the course design program, its folder and the video folder.
    QRect browse[3];
};

// What the configuration window and the first-use window share: a box for each setting beside
// its label, the three Browse buttons, and saving the boxes into the settings file. Closing the
// window by any route closes the help browser too.
class SettingsWindow : public FormWindow
{
    Q_OBJECT

public:
    QLabel* lblVersion = nullptr;
    QLineEdit* txtAppPath = nullptr;
    QLineEdit* txtImagePath = nullptr;
    QLineEdit* txtFilePath = nullptr;
    QLineEdit* txtCrunPath = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QLineEdit* txtCdPath = nullptr;
    QPushButton* cmdBrowse2 = nullptr;
    QLineEdit* txtCdExt = nullptr; // txtcdExt in the configuration window
    QLineEdit* txtVideoPath = nullptr;
    QPushButton* cmdBrowse3 = nullptr;
    QLineEdit* txtClipExt = nullptr;
    QLineEdit* txtCourseDB = nullptr;
    QLineEdit* txtPerfmDB = nullptr;

protected:
    SettingsWindow(const SettingsWindowLayout& layout);

    // "Kestrova Version" and the version, as both windows show it.
    void showVersion();
    // Fills every box from the shared settings values.
    void showSettings();
    // Copies the boxes into the shared values as typed, writes the settings file and offers to
    // make the folders they name that do not exist. Returns whether the file was written: when
    // it was not, the messages have said why and the window stays open with what was typed.
    bool saveBoxes();

    // A bold button in its own colour, under the boxes.
    QPushButton* exitButton(const char* name, const QString& caption, const QRect& place, const QColor& colour);

    void onUnload() override;

private:
    enum class Browsing { Application, DesignFiles, VideoClips };
    void browse(Browsing what);
    void offerMissingFolders();
};
