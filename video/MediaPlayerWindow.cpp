/*
 * Shows the current course's video clip in a player with two buttons over its bottom edge, and
 * lets the user attach a different clip to the course. On load, shared.VideoClipMode picks between
 * playing the course's stored clip once its volume is checked and asking for a clip to attach.
 * Play Another clears the static clip state and runs choose, read volume, write fields and play as
 * separate steps. The clip path and volume go to the Courses window as a pending change, and
 * abandoning a choice clicks that window's Cancel and closes this one. Playback failures arrive
 * later through the player's failed signal and are explained by the file's fault and by which
 * handler started the clip.
 */
#include "video/MediaPlayerWindow.h"

#include "app/AppError.h"
#include "app/CaptionFit.h"
#include "app/FlatButtonStyle.h"
#include "app/Fonts.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "video/ClipDisk.h"
#include "video/ClipFault.h"
#include "video/ClipPlayer.h"

#include <QFileInfo>
#include <QPushButton>

namespace {

const QString crLf = QStringLiteral("\r\n");
const QString orPlayAnother = QStringLiteral("             or") + crLf + QStringLiteral("Play Another Video Clip");
// The dialog's proposed name; a title equal to it counts as no clip chosen in both load paths and
// in Play Another.
const QString noClipChosen = QStringLiteral("*.*");

// The AppError number compared against when the file dialog is cancelled: chooseClip lets Play
// Another swallow it, and showLoadFailure answers it with "Operation Canceled".
constexpr long cancelledDialog = 32755;
// The player could not open the clip.
constexpr long clipNotOpened = -1072885388;

// Sizes are in twips; the player is as tall as the window and 60 twips narrower (7515 - 7455).
constexpr int windowWidth = 7515;
constexpr int windowHeight = 4815;
constexpr QRect playerPlace(0, 0, 7455, 4815);

// Everything button() needs to build one button; place is turned into pixels by twipsRect.
struct ButtonSpec
{
    const char* name;
    const char* caption;
    QRect place; // twips
    QColor colour;
    const char* toolTip;
};

// Both buttons start at 4200 and are 615 tall, ending at 4815, the window's bottom; Play Another
// ends at 6015 (5040 + 975), leaving 105 twips before Add Video at 6120.
const ButtonSpec playAnotherButton = {"cmdPlayAnother", "Play Another", {5040, 4200, 975, 615}, QColor(0x00, 0x80, 0x00),
                                      "Play Another Video Clip"};
const ButtonSpec videoButton = {"cmdVideo", "Add Video", {6120, 4200, 855, 615}, QColor(0x00, 0x00, 0xFF),
                                "Add Clip to Database"};

// The whole caption shows, its words on two lines where this system's type is too wide for one.
void setCaption(QPushButton* button, const QString& caption)
{
    button->setText(caption);
    button->setAccessibleName(caption);
    fitCaption(button, fontOf(8.25, true));
}

// Auto-default is off so a focused button does not become the window's default button.
QPushButton* button(QWidget* parent, const ButtonSpec& spec)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromUtf8(spec.name));
    b->setGeometry(twipsRect(spec.place));
    b->setToolTip(QString::fromUtf8(spec.toolTip));
    // White on the dark colour reads better than the default black.
    b->setStyleSheet(flatButtonStyle(spec.colour, Qt::white));
    b->setAutoDefault(false);
    setCaption(b, QString::fromUtf8(spec.caption));
    return b;
}

// An empty path gives an empty title, which Play Another's early return relies on after a
// cancelled dialog.
QString fileTitle(const QString& path)
{
    return QFileInfo(path).fileName();
}

// What Play Another says of a step that failed.
QString playAnotherFailure(long number, const QString& description)
{
    // The description follows the bracket with no space: number 5 with "x" gives "Operation
    // Canceled because(5)x".
    return QStringLiteral("Operation Canceled because(") + QString::number(number) + QStringLiteral(")") + description;
}

}

MediaPlayerWindow::MediaPlayerWindow()
    : FormWindow(QStringLiteral("frmMediaPlayer"))
{
    setWindowTitle(QStringLiteral("Video"));
    resize(twips(windowWidth), twips(windowHeight));
    buildControls();
}

void MediaPlayerWindow::buildControls()
{
    WindowsMediaPlayer1 = new ClipPlayer(this);
    WindowsMediaPlayer1->setObjectName(QStringLiteral("WindowsMediaPlayer1"));
    WindowsMediaPlayer1->setAccessibleName(QStringLiteral("Video clip"));
    WindowsMediaPlayer1->setToolTip(QStringLiteral("Play Video Clip"));
    // The player stays hidden until play() shows it, so a load that finds no clip shows only the
    // buttons.
    WindowsMediaPlayer1->setGeometry(twipsRect(playerPlace));
    WindowsMediaPlayer1->hide();

    cmdPlayAnother = button(this, playAnotherButton);
    cmdVideo = button(this, videoButton);
    // The buttons lie over the right end of the player's control bar.
    WindowsMediaPlayer1->setControlBarRoom(twips(playAnotherButton.place.left()));
    // Raised so the buttons stay above the player they overlap.
    cmdPlayAnother->raise();
    cmdVideo->raise();

    connect(cmdPlayAnother, &QPushButton::clicked, this, &MediaPlayerWindow::onPlayAnother);
    // Add Video only closes the window; the course fields already written stay as a pending
    // change.
    connect(cmdVideo, &QPushButton::clicked, this, &FormWindow::unload);
    connect(WindowsMediaPlayer1, &ClipPlayer::failed, this, &MediaPlayerWindow::onPlayerFailed);
}

void MediaPlayerWindow::open()
{
    WindowRegistry& registry = WindowRegistry::instance();
    registry.load<MediaPlayerWindow>();
    // A Load that closed the window (a cancelled dialog, most failures) leaves it closed.
    if (registry.find<MediaPlayerWindow>())
        registry.show<MediaPlayerWindow>();
}

CoursesWindow& MediaPlayerWindow::courses()
{
    // Looked up afresh on each call; if the Courses window is gone the AppError goes to
    // showLoadFailure during Load, or to a step message in Play Another.
    auto* window = WindowRegistry::instance().find<CoursesWindow>();
    if (!window)
        throw AppError(91, QStringLiteral("The Courses window is not open."));
    return *window;
}

void MediaPlayerWindow::onLoad()
{
    try {
        // A non-zero mode means the course already has a clip; errors from either path all end in
        // showLoadFailure.
        if (shared.VideoClipMode != 0)
            loadCourseClip();
        else
            loadChosenClip();
    } catch (const AppError& error) {
        showLoadFailure(error);
    }
}

void MediaPlayerWindow::onUnload()
{
    // Silence at once, not when the window is finally destroyed.
    WindowsMediaPlayer1->stop();
}

// The course has a clip: make sure its volume is in, then play it.
void MediaPlayerWindow::loadCourseClip()
{
    cmdVideo->hide();
    setCaption(cmdPlayAnother, QStringLiteral("Change Video"));
    ClipPath = courses().fieldText(CoursesWindow::videoPathField);
    ClipVolume = courses().fieldText(CoursesWindow::videoVolumeField);
    // Returning here leaves the window open with the player hidden, so Play Another is the way on.
    if (ClipPath.isEmpty() || ClipFileTitle == noClipChosen)
        return;

    // The drive is read from the relocated path, not the stored one.
    ClipPath = ClipDisk::relocated(ClipPath, ClipVolume);
    m_drive = ClipDisk::driveOf(ClipPath);
    // Tested once, before any prompt: a disk inserted while the prompt waits is not looked at.
    m_clipFound = ClipDisk::existingFileName(ClipPath, ClipVolume);

    // Any volume other than the local disk is asked for, then the drive at the same root is read
    // again and its label remembered; a wrong label only warns, and the earlier existence test
    // still decides whether to play.
    if (ClipVolume != ClipDisk::localDisk) {
        Prompts::message(this, QStringLiteral("Insert the following Volume ") + QStringLiteral(" - ") + ClipVolume + crLf);
        m_drive = ClipDisk::driveOf(m_drive.root);
        m_lastLabelRead = m_drive.label;
        if (m_drive.label != ClipVolume)
            Prompts::message(this, QStringLiteral("Wrong Volume Inserted") + crLf);
    } else if (m_clipFound.isEmpty()) {
        Prompts::message(this, QStringLiteral("File not found. Choose another Clip..."));
    }
    // With no file found nothing plays and the window stays open.
    if (!m_clipFound.isEmpty())
        play(Handler::Load);
}

// The course has no clip yet: choose one, attach it and play it.
void MediaPlayerWindow::loadChosenClip()
{
    // A cancel here is thrown on to showLoadFailure, which closes the window. The volume is read
    // before the fields are written so both go to the course together.
    chooseClip(true);
    m_drive = ClipDisk::driveOf(ClipPath);
    ClipVolume = volumeNameOfClip();
    writeCourseFields();
    if (!ClipFileTitle.isEmpty() && ClipFileTitle != noClipChosen)
        play(Handler::Load);
    else
        cancelClip();
}

void MediaPlayerWindow::showLoadFailure(const AppError& error)
{
    switch (error.number()) {
    case cancelledDialog:
        Prompts::message(this, QStringLiteral("Operation Canceled "));
        unload();
        break;
    // Only this case keeps the window open, so the user can insert the volume or use Play Another.
    case ClipDisk::noDisk:
        Prompts::message(this, QStringLiteral("Wrong Volume or No Volume Inserted") + crLf + crLf + QStringLiteral("Insert ")
                                   + ClipVolume + crLf + orPlayAnother);
        break;
    default:
        Prompts::message(this, QStringLiteral("Operation2 Canceled ") + QString::number(error.number())
                                   + QStringLiteral("  ") + error.description());
        unload();
        break;
    }
}

void MediaPlayerWindow::onPlayAnother()
{
    // Each failing step is said, and the next step runs.
    auto step = [this](auto&& action) {
        try {
            action();
        } catch (const AppError& error) {
            Prompts::message(this, playAnotherFailure(error.number(), error.description()));
        }
    };

    cmdVideo->show();
    ClipPath.clear();
    ClipVolume.clear();
    // Clearing the mode makes the next opening go through loadChosenClip.
    shared.VideoClipMode = 0;
    ClipFileTitle.clear();
    step([this] { chooseClip(false); });
    // A cancelled dialog leaves the title empty, and so does any other failure of the first step,
    // since the title was cleared above.
    if (ClipFileTitle.isEmpty())
        return;
    step([this] {
        // A drive that cannot be read leaves the last label this window read, or "Local Disk".
        ClipVolume = m_lastLabelRead.isEmpty() ? ClipDisk::localDisk : m_lastLabelRead;
        // volumeNameOfClip overwrites ClipVolume, so the fallback set just before survives only if
        // reading the drive throws.
        m_drive = ClipDisk::driveOf(ClipPath);
        ClipVolume = volumeNameOfClip();
    });
    step([this] { writeCourseFields(); });
    // A "*.*" title abandons the clip through the Courses window's Cancel rather than playing it.
    step([this] {
        if (ClipFileTitle != noClipChosen)
            play(Handler::PlayAnother);
        else
            cancelClip();
    });
}

void MediaPlayerWindow::chooseClip(bool cancelIsFailure)
{
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Open Video Clip");
    dialog.folder = shared.VideoPath;
    dialog.proposedName = noClipChosen;
    // Handlers' clips come from phones as well as from DVDs.
    dialog.filter = QStringLiteral("AVI File (*.avi)|*.avi|VOB File (*.vob)|*.vob|MPEG File (*.mpg)|*.mpg|"
                                   "MP4 File (*.mp4)|*.mp4|MOV File (*.mov)|*.mov|MKV File (*.mkv)|*.mkv|"
                                   "All Files (*.*)|*.*");
    QString chosen;
    try {
        chosen = Prompts::openFileName(this, dialog);
    } catch (const AppError& error) {
        // When Play Another's cancel is swallowed, chosen stays empty, so ClipPath and
        // ClipFileTitle are cleared.
        if (cancelIsFailure || error.number() != cancelledDialog)
            throw;
    }
    ClipPath = chosen;
    ClipFileTitle = fileTitle(chosen);
}

QString MediaPlayerWindow::volumeNameOfClip()
{
    // The label is remembered before the name is looked up, so it is kept even if volumeName
    // throws.
    m_lastLabelRead = m_drive.label;
    return ClipDisk::volumeName(m_drive);
}

void MediaPlayerWindow::writeCourseFields()
{
    // Path and volume go in one pending change, which the Courses window's Update stores or its
    // Cancel discards.
    courses().writePendingChange({{CoursesWindow::videoPathField, ClipPath},
                                  {CoursesWindow::videoVolumeField, ClipVolume}});
}

void MediaPlayerWindow::play(Handler handler)
{
    // Recorded so onPlayerFailed can word its message for the handler that started the clip.
    m_playedBy = handler;
    WindowsMediaPlayer1->setURL(ClipPath);
    WindowsMediaPlayer1->setEnabled(true);
    WindowsMediaPlayer1->show();
}

void MediaPlayerWindow::cancelClip()
{
    // Cancel runs first, discarding the pending clip fields, and then this window closes.
    courses().cmdCancel->click();
    unload();
}

// The player reports a clip it cannot open after Load or Play Another has returned.
void MediaPlayerWindow::onPlayerFailed(const QString& description)
{
    // The failed signal can arrive after the window was unloaded or replaced in the registry.
    if (WindowRegistry::instance().find<MediaPlayerWindow>() != this)
        return; // closed meanwhile
    WindowsMediaPlayer1->hide();
    const ClipFault fault = clipFault(ClipPath);
    // A file the computer cannot decode gets the same message whichever handler played it,
    // followed by the player's own description.
    if (fault == ClipFault::Undecodable) {
        Prompts::message(this, QStringLiteral("\"%1\" cannot be played: the file is damaged, or its picture or sound "
                                              "is in a format this computer has no decoder for.")
                                       .arg(fileTitle(ClipPath))
                                   + crLf + crLf + description);
        return;
    }
    if (m_playedBy == Handler::PlayAnother) {
        if (fault == ClipFault::Missing)
            Prompts::message(this, QStringLiteral("File not found or wrong volume inserted"));
        else
            Prompts::message(this, playAnotherFailure(clipNotOpened, description));
        return;
    }
    // rightVolume starts false, so unless the check completes and finds ClipVolume on the drive,
    // the wrong-volume message is shown.
    bool rightVolume = false;
    skipOnError([&] { rightVolume = ClipDisk::carries(ClipDisk::driveOf(ClipPath), ClipVolume); });
    if (rightVolume)
        Prompts::message(this, QStringLiteral("File Not Found..."));
    else
        Prompts::message(this, QStringLiteral("Wrong Volume Inserted") + crLf + crLf + QStringLiteral("Insert ") + ClipVolume
                                   + crLf + crLf + orPlayAnother);
}
