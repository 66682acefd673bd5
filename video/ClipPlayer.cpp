#include "video/ClipPlayer.h"

#include "app/Twips.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

// Longer than a disk takes to spin up: the existence test before playing has woken it already.
constexpr int openingTimeout = 15000;

QString clock(qint64 milliseconds)
{
    const QTime time = QTime(0, 0).addMSecs(int(qMin<qint64>(milliseconds, 86'399'000)));
    return time.toString(milliseconds >= 3'600'000 ? QStringLiteral("h:mm:ss") : QStringLiteral("m:ss"));
}

}

ClipPlayer::ClipPlayer(QWidget* parent)
    : QWidget(parent)
{
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);

    m_picture = new QVideoWidget(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAccessibleName(QStringLiteral("Video picture"));
    // The picture is drawn in a window of its own inside the video widget: name that too.
    for (QWidget* surface : m_picture->findChildren<QWidget*>())
        surface->setAccessibleName(m_picture->accessibleName());
    // The player fills a sink of our own, which hands each frame on to the picture. The picture's
    // sink is given an OpenGL context when its window first draws, after the clip has started: the
    // player then swaps its video element while the clip starts, and now and then the new one never
    // gets a frame (the picture stays black, the time stops for good). This sink never has a
    // context: the frames come in ordinary memory, and the picture's window uploads them itself.
    m_frames = new QVideoSink(this);
    m_player->setVideoSink(m_frames);
    QVideoSink* shown = m_picture->videoSink();
    connect(m_frames, &QVideoSink::videoFrameChanged, shown, &QVideoSink::setVideoFrame);
    connect(m_frames, &QVideoSink::subtitleTextChanged, shown, &QVideoSink::setSubtitleText);

    buildControlBar();

    // Queued: the player's news is handled from the event loop, never inside Qt Multimedia's own
    // calls, so that nothing of ours runs under its frames (the leak checker tells them apart so).
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &ClipPlayer::showState, Qt::QueuedConnection);
    connect(m_player, &QMediaPlayer::durationChanged, this, &ClipPlayer::showPosition, Qt::QueuedConnection);
    connect(m_player, &QMediaPlayer::positionChanged, this, &ClipPlayer::showPosition, Qt::QueuedConnection);
    connect(
        m_player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error error, const QString& text) {
            if (error != QMediaPlayer::NoError)
                reportFailure(text);
        },
        Qt::QueuedConnection);
    // Now and then GStreamer's report of a clip it cannot open never reaches the player (a
    // truncated MP4 about one time in twenty): a clip still opening after a long while failed.
    m_openingWatch = new QTimer(this);
    m_openingWatch->setSingleShot(true);
    m_openingWatch->setInterval(openingTimeout);
    connect(m_openingWatch, &QTimer::timeout, this, [this] {
        if (m_player->mediaStatus() == QMediaPlayer::LoadingMedia) {
            m_player->stop();
            reportFailure(QStringLiteral("The clip did not open within %1 seconds.").arg(openingTimeout / 1000));
        }
    });
    connect(
        m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) {
            if (status != QMediaPlayer::LoadingMedia)
                m_openingWatch->stop();
        },
        Qt::QueuedConnection);
    showState();
    showPosition();
}

ClipPlayer::~ClipPlayer()
{
    // Let the pipeline go before the picture it draws into.
    m_player->stop();
    m_player->setVideoOutput(nullptr);
}

void ClipPlayer::buildControlBar()
{
    m_controlBar = new QWidget(this);
    m_controlBar->setObjectName(QStringLiteral("controlBar"));
    auto* row = new QHBoxLayout(m_controlBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    m_playPause = new QToolButton(m_controlBar);
    m_playPause->setObjectName(QStringLiteral("playPauseButton"));
    m_stop = new QToolButton(m_controlBar);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    m_stop->setText(QStringLiteral("Stop"));
    m_stop->setToolTip(QStringLiteral("Stop"));
    m_stop->setAccessibleName(QStringLiteral("Stop"));

    m_position = new QSlider(Qt::Horizontal, m_controlBar);
    m_position->setObjectName(QStringLiteral("positionSlider"));
    m_position->setAccessibleName(QStringLiteral("Position in the clip"));
    m_position->setToolTip(QStringLiteral("Position in the clip"));
    m_time = new QLabel(m_controlBar);
    m_time->setObjectName(QStringLiteral("timeLabel"));

    m_volume = new QSlider(Qt::Horizontal, m_controlBar);
    m_volume->setObjectName(QStringLiteral("volumeSlider"));
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    m_volume->setToolTip(QStringLiteral("Volume"));
    m_volume->setRange(0, 100);
    m_volume->setValue(qRound(m_audio->volume() * 100));
    m_volume->setFixedWidth(60);

    row->addWidget(m_playPause);
    row->addWidget(m_stop);
    row->addWidget(m_position, 1);
    row->addWidget(m_time);
    row->addWidget(m_volume);

    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_stop, &QToolButton::clicked, m_player, &QMediaPlayer::stop);
    connect(m_position, &QSlider::sliderMoved, m_player, [this](int position) { m_player->setPosition(position); });
    connect(m_volume, &QSlider::valueChanged, m_audio, [this](int volume) { m_audio->setVolume(volume / 100.0); });
}

void ClipPlayer::setControlBarRoom(int width)
{
    m_controlBarRoom = width;
    resizeEvent(nullptr);
}

void ClipPlayer::resizeEvent(QResizeEvent*)
{
    const int barHeight = twips(controlBarHeight);
    m_picture->setGeometry(0, 0, width(), qMax(0, height() - barHeight));
    const int room = m_controlBarRoom > 0 ? qMin(m_controlBarRoom, width()) : width();
    m_controlBar->setGeometry(0, height() - barHeight, room, barHeight);
}

void ClipPlayer::setURL(const QString& path)
{
    m_failureSaid = false;
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
    if (m_player->mediaStatus() == QMediaPlayer::LoadingMedia && !m_failureSaid)
        m_openingWatch->start();
}

// GStreamer reports one failure in several messages: the first says what went wrong.
void ClipPlayer::reportFailure(const QString& description)
{
    m_openingWatch->stop();
    if (m_failureSaid)
        return;
    m_failureSaid = true;
    Q_EMIT failed(description);
}

QString ClipPlayer::URL() const
{
    return m_player->source().toLocalFile();
}

void ClipPlayer::stop()
{
    m_openingWatch->stop();
    m_player->stop();
}

QVideoSink* ClipPlayer::videoSink() const
{
    return m_picture->videoSink();
}

void ClipPlayer::showState()
{
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    const QString action = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    m_playPause->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_playPause->setText(action);
    m_playPause->setToolTip(action);
    m_playPause->setAccessibleName(action);
}

void ClipPlayer::showPosition()
{
    const qint64 duration = m_player->duration();
    m_position->setRange(0, int(qMin<qint64>(duration, INT_MAX)));
    if (!m_position->isSliderDown())
        m_position->setValue(int(qMin<qint64>(m_player->position(), INT_MAX)));
    m_time->setText(clock(m_player->position()) + QStringLiteral(" / ") + clock(duration));
}
