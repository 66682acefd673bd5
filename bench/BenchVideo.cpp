// Playing a course's clip: "Video" pressed to the first frame shown, next to GStreamer's own
// playbin reaching its first frame of the same file, and the memory taken while playing.
// Run by hand: bench_video [folder]. The 720p MP4 clip is made once into the folder.

#include "app/Prompts.h"
#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "video/ClipDisk.h"
#include "video/ClipPlayer.h"
#include "video/MediaPlayerWindow.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdio>

namespace {

// Ten seconds of 1280 x 720 H.264 at 25 frames a second with AAC sound, as a phone records.
bool makeClip(const QString& path)
{
    if (QFileInfo(path).size() > 0)
        return true;
    std::printf("making %s ...\n", qPrintable(path));
    const QString description =
        QStringLiteral("videotestsrc num-buffers=250 pattern=ball ! video/x-raw,format=I420,width=1280,height=720,"
                       "framerate=25/1 ! openh264enc bitrate=4000000 ! h264parse ! queue ! mp4mux name=mux ! "
                       "filesink location=%1 audiotestsrc num-buffers=470 ! audio/x-raw,rate=48000,channels=2 ! "
                       "audioconvert ! avenc_aac ! queue ! mux.")
            .arg(path);
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + QProcess::splitCommand(description));
    return gst.waitForFinished(600000) && gst.exitCode() == 0 && QFileInfo(path).size() > 0;
}

void makeLibrary(const QString& clip)
{
    CourseDatabase database;
    database.open();
    QSqlQuery(database.database()).exec(QStringLiteral("delete from Courses"));
    QSqlQuery insert(database.database());
    insert.prepare(QStringLiteral("insert into Courses (Filename, VideoPath, VideoVolume) values ('run.jpg', ?, ?)"));
    insert.addBindValue(clip);
    insert.addBindValue(ClipDisk::volumeName(ClipDisk::driveOf(clip)));
    if (!insert.exec())
        qFatal("cannot make the library");
}

// "Video" pressed to the first frame reaching the player's picture, in milliseconds.
double timeToFirstFrame(CoursesWindow* courses)
{
    QElapsedTimer timer;
    timer.start();
    courses->Toolbar1->ButtonClick(courses->Toolbar1->button(QStringLiteral("Video")));
    auto* window = WindowRegistry::instance().find<MediaPlayerWindow>();
    if (!window)
        qFatal("the video window did not open");
    bool shown = false;
    double elapsed = 0;
    QObject::connect(window->WindowsMediaPlayer1->videoSink(), &QVideoSink::videoFrameChanged, window,
                     [&](const QVideoFrame& frame) {
                         if (frame.isValid() && !shown) {
                             shown = true;
                             elapsed = timer.nsecsElapsed() / 1e6;
                         }
                     });
    while (!shown && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!shown)
        qFatal("no frame within a minute");
    return elapsed;
}

// GStreamer's playbin, started as a program, to its first frame at the video sink (prerolled).
double playbinToFirstFrame(const QString& clip)
{
    QElapsedTimer timer;
    timer.start();
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("playbin"), QStringLiteral("uri=") + QUrl::fromLocalFile(clip).toString(QUrl::FullyEncoded),
               QStringLiteral("video-sink=fakesink sync=true")});
    QByteArray output;
    double elapsed = -1;
    while (elapsed < 0 && gst.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
        gst.waitForReadyRead(5);
        output += gst.readAllStandardOutput();
        if (output.contains("PREROLLED"))
            elapsed = timer.nsecsElapsed() / 1e6;
    }
    gst.kill();
    gst.waitForFinished();
    if (elapsed < 0)
        qFatal("playbin did not reach its first frame: %s", output.constData());
    return elapsed;
}

void playFor(int milliseconds)
{
    QElapsedTimer playing;
    playing.start();
    while (playing.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/kestrova-bench-video";
    QDir().mkpath(folder);
    const QString clip = folder + QStringLiteral("/run-720p.mp4");
    if (!makeClip(clip))
        qFatal("gst-launch-1.0 could not make the clip");
    setProgramFolderForTesting(folder);
    makeLibrary(clip);
    Prompts::startAnswering();
    shared.ImagePath = folder;
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    auto* courses = WindowRegistry::instance().show<CoursesWindow>();

    // Five openings each, alternating; the first opening of the program starts GStreamer too.
    std::vector<double> openings;
    std::vector<double> playbins;
    double peak = 0;
    for (int i = 0; i < 5; ++i) {
        openings.push_back(timeToFirstFrame(courses));
        playFor(i == 4 ? 5000 : 500);
        peak = peakResidentMegabytes();
        if (!Prompts::shownMessages().isEmpty())
            qFatal("a message was shown: %s", qPrintable(Prompts::shownMessages().constLast().text));
        WindowRegistry::instance().find<MediaPlayerWindow>()->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        playbins.push_back(playbinToFirstFrame(clip));
    }
    const double opening = median(openings);
    const double playbin = median(playbins);
    std::printf("\"Video\" to first frame of a 720p MP4, median of 5: %.1f ms (first, with GStreamer starting: %.1f ms)\n",
                opening, openings.front());
    std::printf("gst-launch-1.0 playbin to its first frame, median of 5: %.1f ms\n", playbin);
    std::printf("ratio %.2f (target <= 1.5)\n", opening / playbin);
    std::printf("peak resident memory while playing: %.0f MB (target <= 250)\n", peak);
    WindowRegistry::instance().unloadAll();
    return 0;
}
