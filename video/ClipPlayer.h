#pragma once

#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QTimer;
class QToolButton;
class QVideoSink;
class QVideoWidget;

// The video window's player: the clip's picture above a bar with the usual controls (play or
// pause, stop, position, volume). GStreamer plays the clip, picture and sound.
class ClipPlayer : public QWidget
{
    Q_OBJECT

public:
    explicit ClipPlayer(QWidget* parent = nullptr);
    ~ClipPlayer() override;

    // Opens the clip and starts playing it.
    void setURL(const QString& path);
    QString URL() const;
    void stop();

    QMediaPlayer* mediaPlayer() const { return m_player; }
    // Where the frames go: a grab of the picture shows nothing, the sink sees every frame.
    QVideoSink* videoSink() const;

    // The height of the bar of controls under the picture, in twips.
    static constexpr int controlBarHeight = 615;
    // The bar's controls keep to its left part: the window may lay buttons over the rest.
    void setControlBarRoom(int width);

Q_SIGNALS:
    // The clip could not be opened or played, in the player's own words. Said once a clip.
    void failed(const QString& description);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControlBar();
    void reportFailure(const QString& description);
    void showState();
    void showPosition();

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_frames = nullptr;
    QVideoWidget* m_picture = nullptr;
    QWidget* m_controlBar = nullptr;
    QToolButton* m_playPause = nullptr;
    QToolButton* m_stop = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QSlider* m_volume = nullptr;
    QTimer* m_openingWatch = nullptr;
    int m_controlBarRoom = 0;
    bool m_failureSaid = false;
};
