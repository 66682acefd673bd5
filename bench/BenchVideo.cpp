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
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>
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
    // Waiting as the program does, in its event loop: a busy wait would take the processor
    // from GStreamer's own threads.
    QEventLoop waiting;
    double elapsed = -1;
    QObject::connect(window->WindowsMediaPlayer1->videoSink(), &QVideoSink::videoFrameChanged, &waiting,
                     [&](const QVideoFrame& frame) {
                         if (frame.isValid() && elapsed < 0) {
                             elapsed = timer.nsecsElapsed() / 1e6;
                             waiting.quit();
                         }
                     });
    QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
    waiting.exec();
    if (elapsed < 0)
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
    QEventLoop playing;
    QTimer::singleShot(milliseconds, &playing, &QEventLoop::quit);
    playing.exec();
}

// The first press of "Video" in a program just started, as a handler's first clip of the day:
// this program again, asked for that one figure.
double firstPressInNewProgram(const QString& folder)
{
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-press"), folder});
    if (!program.waitForFinished(120000) || program.exitCode() != 0)
        qFatal("the first press failed: %s", program.readAllStandardError().constData());
    return program.readAllStandardOutput().trimmed().toDouble();
}

CoursesWindow* openLibrary(const QString& folder)
{
    setProgramFolderForTesting(folder);
    Prompts::startAnswering();
    shared.ImagePath = folder;
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    return WindowRegistry::instance().show<CoursesWindow>();
}

void closeVideoWindow()
{
    if (!Prompts::shownMessages().isEmpty())
        qFatal("a message was shown: %s", qPrintable(Prompts::shownMessages().constLast().text));
    WindowRegistry::instance().find<MediaPlayerWindow>()->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--first-press") == 0) {
        CoursesWindow* courses = openLibrary(QString::fromLocal8Bit(argv[2]));
        playFor(200);
        std::printf("%.1f\n", timeToFirstFrame(courses));
        closeVideoWindow();
        WindowRegistry::instance().unloadAll();
        return 0;
    }

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/kestrova-bench-video";
    QDir().mkpath(folder);
    const QString clip = folder + QStringLiteral("/run-720p.mp4");
    if (!makeClip(clip))
        qFatal("gst-launch-1.0 could not make the clip");
    setProgramFolderForTesting(folder);
    makeLibrary(clip);

    // Each side starts cold, five times, alternating: a new program's first "Video", and a new
    // gst-launch-1.0.
    std::vector<double> firstPresses;
    std::vector<double> playbins;
    for (int i = 0; i < 5; ++i) {
        firstPresses.push_back(firstPressInNewProgram(folder));
        playbins.push_back(playbinToFirstFrame(clip));
    }

    // Later presses in the same program, and the memory while playing.
    CoursesWindow* courses = openLibrary(folder);
    std::vector<double> laterPresses;
    double peak = 0;
    for (int i = 0; i < 6; ++i) {
        const double press = timeToFirstFrame(courses);
        if (i > 0)
            laterPresses.push_back(press);
        playFor(i == 5 ? 5000 : 500);
        peak = peakResidentMegabytes();
        closeVideoWindow();
    }

    const double firstPress = median(firstPresses);
    const double playbin = median(playbins);
    std::printf("\"Video\" to first frame of a 720p MP4, first press in a new program, median of 5: %.1f ms\n",
                firstPress);
    std::printf("gst-launch-1.0 playbin to its first frame, median of 5: %.1f ms\n", playbin);
    std::printf("ratio %.2f (target <= 1.5)\n", firstPress / playbin);
    std::printf("later presses in the same program, median of 5: %.1f ms\n", median(laterPresses));
    std::printf("peak resident memory while playing: %.0f MB (target <= 250)\n", peak);
    WindowRegistry::instance().unloadAll();
    return 0;
}
