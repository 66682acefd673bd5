/*
 * Builds the part the settings windows share and handles what its controls do. One table of member
 * pointers ties each shared setting to its window box and caption, so laying out, showing and
 * saving all walk the same rows in the same order. The constructor places each label, box and
 * Browse button from a layout given in twips, and a row index selects the same entry in the fields
 * table and in the layout's rows. saveBoxes copies the boxes into the shared state and saves them
 * through saveSettings. Only after a successful save does it offer to create folders that are
 * missing. browse fills boxes from a file dialog, and a cancelled dialog changes nothing.
 */
#include "app/SettingsWindow.h"

#include "app/AppError.h"
#include "app/Fonts.h"
#include "app/Prompts.h"
#include "app/SaveSettings.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <iterator>
#include <system_error>

namespace {

// The setting each row shows, its box, the words of its label, and what a screen reader adds
// where the label alone would not tell two boxes apart.
struct Field
{
    // Member pointers to the shared-state string this row shows and to the window member that
    // receives the row's box once the constructor makes it.
    QString SharedState::*value;
    QLineEdit* SettingsWindow::*box;
    const char* caption;
    const char* description;
};

// The rows in the order of SettingsWindowLayout::rows. The reserved seventh line of the settings
// file has no row here, so from the video folder on, these indices are one less than the file's
// line numbers.
const Field fields[] = {
    {&SharedState::AppPath, &SettingsWindow::txtAppPath, "Kestrova Program Path", nullptr},
    {&SharedState::ImagePath, &SettingsWindow::txtImagePath, "Path to Course File Images", nullptr},
    {&SharedState::FilePath, &SettingsWindow::txtFilePath, "Path to Course Files", nullptr},
    {&SharedState::CrunPath, &SettingsWindow::txtCrunPath, "Course Design Application Path", nullptr},
    {&SharedState::CdPath, &SettingsWindow::txtCdPath, "Course Design File Path", nullptr},
    {&SharedState::CdExt, &SettingsWindow::txtCdExt, "Ext", "Course design file extension"},
    {&SharedState::VideoPath, &SettingsWindow::txtVideoPath, "Video Clip Path", nullptr},
    {&SharedState::ClipExt, &SettingsWindow::txtClipExt, "Ext", "Video clip extension"},
    {&SharedState::CourseDB, &SettingsWindow::txtCourseDB, "Default Course Table", nullptr},
    {&SharedState::PerfmDB, &SettingsWindow::txtPerfmDB, "Default Performance Table", nullptr},
};
constexpr int fieldCount = int(std::size(fields));
// Stops the build if the layout's row array and this table differ in length, since the constructor
// indexes both by the same row.
static_assert(sizeof(SettingsWindowLayout::rows) / sizeof(SettingsWindowLayout::Row) == fieldCount);

// The Browse buttons, each after the row it fills, in the order the Tab key goes.
struct BrowseButton
{
    QPushButton* SettingsWindow::*button;
    const char* name;
    // The fields row whose box the button is created right after. The button's place in this array
    // also picks its rectangle in layout.browse.
    int afterRow;
};

const BrowseButton browseButtons[] = {
    {&SettingsWindow::cmdBrowse, "cmdBrowse", 3},
    {&SettingsWindow::cmdBrowse2, "cmdBrowse2", 4},
    {&SettingsWindow::cmdBrowse3, "cmdBrowse3", 6},
};
// Rows that name folders, which are made on request when they do not exist.
constexpr int folderRows[] = {0, 1, 2, 4, 6};
// The index in fields of the image folder. Creating this folder also copies blank.jpg into it.
constexpr int imageFolderRow = 1;

// The error number Prompts::openFileName throws when its dialog is cancelled. browse shows any
// other number as a failure.
constexpr long cancelledDialog = 32755;
const QColor darkRed(0x80, 0x00, 0x00);

// The folder part of a chosen file's name, with its closing "/"; empty when it has none.
QString folderPart(const QString& name)
{
    // For example, "C:/Tools/design.exe" gives "C:/Tools/". A bare "design.exe" gives an empty
    // string, and browse then leaves the folder box untouched.
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash + 1);
}

// Uses the same title form as saveSettings, so every error box reads alike.
void showFailure(QWidget* parent, const AppError& failure)
{
    Prompts::message(parent, failure.description(), QStringLiteral("Error  ") + QString::number(failure.number()));
}

}

SettingsWindow::SettingsWindow(const SettingsWindowLayout& layout)
    : FormWindow(QString::fromLatin1(layout.formName))
{
    setWindowTitle(QString::fromUtf8(layout.caption));
    setGeometry(twipsRect(layout.window));

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(twipsRect(layout.version));
    lblVersion->setFont(fontOf(9.75, true, true));
    QPalette darkRedText = lblVersion->palette();
    darkRedText.setColor(QPalette::WindowText, darkRed);
    lblVersion->setPalette(darkRedText);

    const QFont labelFont = fontOf(8.25, true);
    const QFont browseFont = fontOf(8.25, true, true);
    // Each row's label and box are made first, then any Browse button that follows that row, so
    // creation order runs row by row.
    for (int row = 0; row < fieldCount; ++row) {
        const SettingsWindowLayout::Row& place = layout.rows[row];
        auto* label = new QLabel(QString::fromUtf8(fields[row].caption), this);
        label->setObjectName(QString::fromLatin1(place.labelName));
        label->setGeometry(twipsRect(place.labelPlace));
        label->setFont(fittingFont(labelFont, label->text(), label->size()));

        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(place.boxName));
        box->setGeometry(twipsRect(place.boxPlace));
        // The buddy ties the label's caption to the box. The two "Ext" captions are identical,
        // which is why those boxes also get an accessible description.
        label->setBuddy(box);
        if (fields[row].description)
            box->setAccessibleDescription(QString::fromUtf8(fields[row].description));
        // Stores the box in the window member named by the table, so showSettings and saveBoxes
        // can reach it by the same row.
        this->*fields[row].box = box;

        for (int i = 0; i < int(std::size(browseButtons)); ++i) {
            if (browseButtons[i].afterRow != row)
                continue;
            auto* button = new QPushButton(QStringLiteral("Browse"), this);
            button->setObjectName(QString::fromLatin1(browseButtons[i].name));
            button->setGeometry(twipsRect(layout.browse[i]));
            button->setFont(browseFont);
            // With auto-default off, the button never becomes the default button, so it is not
            // pressed when Enter is typed in a box.
            button->setAutoDefault(false);
            this->*browseButtons[i].button = button;
        }
    }

    // All three buttons exist by now, because rows 3, 4 and 6 are all below fieldCount.
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { browse(Browsing::Application); });
    connect(cmdBrowse2, &QPushButton::clicked, this, [this] { browse(Browsing::DesignFiles); });
    connect(cmdBrowse3, &QPushButton::clicked, this, [this] { browse(Browsing::VideoClips); });
}

QPushButton* SettingsWindow::exitButton(const char* name, const QString& caption, const QRect& place,
                                        const QColor& colour)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(twipsRect(place));
    button->setFont(fontOf(9.75, true));
    QPalette coloured = button->palette();
    coloured.setColor(QPalette::Button, colour);
    coloured.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(coloured);
    button->setAutoDefault(false);
    return button;
}

void SettingsWindow::showVersion()
{
    lblVersion->setText(QStringLiteral("Kestrova Version") + shared.VersionText);
}

void SettingsWindow::showSettings()
{
    for (const Field& field : fields)
        (this->*field.box)->setText(shared.*field.value);
}

bool SettingsWindow::saveBoxes()
{
    // The typed values reach the shared state before the file is checked, so they stay there even
    // when the save is refused.
    for (const Field& field : fields)
        shared.*field.value = (this->*field.box)->text();
    if (!saveSettings(this))
        return false;
    // Folders are offered only once the file has been written.
    offerMissingFolders();
    return true;
}

void SettingsWindow::browse(Browsing what)
{
    // The program browse and the design-file browse both fill the design folder box. Only the
    // video browse fills the video folder box.
    QLineEdit* folderBox = what == Browsing::VideoClips ? txtVideoPath : txtCdPath;
    Prompts::FileDialog dialog;
    dialog.title = what == Browsing::VideoClips ? QStringLiteral("Browse Video Clip Path") : QStringLiteral("Browse");
    dialog.proposedName = QStringLiteral("*.*");
    // The program browse opens in the folder of the program already named. The other two open at
    // their folder box's current text.
    dialog.folder = what == Browsing::Application ? folderPart(txtCrunPath->text()) : folderBox->text();
    QString chosen;
    try {
        chosen = Prompts::openFileName(this, dialog);
    } catch (const AppError& failure) {
        // Cancelled, the dialog leaves every box as it was.
        if (failure.number() != cancelledDialog)
            showFailure(this, failure);
        return;
    }
    if (what == Browsing::Application)
        txtCrunPath->setText(chosen);
    // Picking the course design program also proposes its folder as the design file folder.
    const QString folder = folderPart(chosen);
    // For the design-file and video browses, only the chosen file's folder is kept. For example,
    // choosing "D:/Clips/a.avi" sets the video box to "D:/Clips/".
    if (!folder.isEmpty())
        folderBox->setText(folder);
}

void SettingsWindow::offerMissingFolders()
{
    // Holds the folders already offered in this pass, so rows naming the same folder ask once. For
    // example, "C:/Data/" and "C:/Data" both clean to "C:/Data".
    QStringList asked;
    for (int row : folderRows) {
        const QString folder = QDir::cleanPath(shared.*fields[row].value);
        // Empty values are skipped. exists is also true for a file of that name, and then nothing
        // is offered.
        if (folder.isEmpty() || asked.contains(folder) || QFileInfo::exists(folder))
            continue;
        asked << folder;
        const QString shown = QDir::toNativeSeparators(folder);
        if (Prompts::message(this, QStringLiteral("The folder %1 does not exist. Create it?").arg(shown), windowTitle(),
                             Prompts::Buttons::YesNo)
            != Prompts::Answer::Yes)
            continue;
        std::error_code error;
        // Makes every missing parent folder as well. The error_code overload reports a failure
        // here instead of throwing, and the loop goes on to the next folder.
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
        if (error) {
            Prompts::message(this, QStringLiteral("The folder %1 could not be created: %2.")
                                       .arg(shown, QString::fromLocal8Bit(error.message().c_str())),
                             windowTitle());
            continue;
        }
        // blank.jpg is copied only into an image folder this call has just created, never into one
        // that already existed.
        if (row == imageFolderRow) {
            // The picture shown for a course that has none lives in the image folder.
            const QString blank = folder + QStringLiteral("/blank.jpg");
            // A failed copy is not reported. On success, the owner is given write permission as
            // well as read.
            if (QFile::copy(QStringLiteral(":/blank.jpg"), blank))
                QFile::setPermissions(blank, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
}

void SettingsWindow::onUnload()
{
    // Closing this window by any route also unloads the help browser window registered as
    // frmBrowser.
    WindowRegistry::instance().unload(QStringLiteral("frmBrowser"));
}
