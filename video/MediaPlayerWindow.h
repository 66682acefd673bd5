#pragma once

#include "app/FormWindow.h"
#include "video/VolumeSource.h"

class AppError;
class ClipPlayer;
class CoursesWindow;
class QPushButton;

// Plays the current course's video clip once the right volume is in, and attaches another clip
// to the course. The clip fields it writes are a pending change of the course, which the
// Courses window's Update stores and its Cancel discards.
class MediaPlayerWindow : public FormWindow
{
    Q_OBJECT

public:
    MediaPlayerWindow();

    // Loads the window for the current course and shows it, unless its Load closed it.
    static void open();

    // The clip being shown or just chosen. Kept from one opening of the window to the next.
    static inline QString ClipPath;
    static inline QString ClipVolume;
    static inline QString ClipFileTitle;

    ClipPlayer* WindowsMediaPlayer1 = nullptr;
    QPushButton* cmdPlayAnother = nullptr;
    QPushButton* cmdVideo = nullptr;

protected:
    void onLoad() override;
    void onUnload() override;

private:
    enum class Handler { Load, PlayAnother };

    void buildControls();
    void loadCourseClip();
    void loadChosenClip();
    void onPlayAnother();
    void showLoadFailure(const AppError& error);
    void onPlayerFailed(const QString& description);

    // Shows the clip dialog; ClipPath and ClipFileTitle take what it returns.
    void chooseClip(bool cancelIsFailure);
    // The stored name of ClipPath's volume, remembered as the last label read.
    QString volumeNameOfClip();
    void writeCourseFields();
    void play(Handler handler);
    // Abandons the chosen clip: the Courses window's Cancel, and this window closes.
    void cancelClip();

    static CoursesWindow& courses();

    // The volume of the clip's path, the result of its existence test, the last label read and
    // who started the clip playing: kept while the window works.
    Volume m_drive;
    QString m_clipFound;
    QString m_lastLabelRead;
    Handler m_playedBy = Handler::Load;
};
