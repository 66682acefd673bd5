#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

// Real clips made by GStreamer at test time: two seconds of test picture and tone in the
// containers handlers' clips come in, or of picture alone. Each kind is made once per test
// program.
namespace TestClips {

enum class Kind { Avi, MpegProgramStream, Mp4, UnknownCodecAvi, PictureOnlyAvi };

inline QSize pictureSize(Kind kind)
{
    return kind == Kind::MpegProgramStream ? QSize(352, 288) : QSize(320, 240);
}

inline QStringList pipeline(Kind kind, const QString& location)
{
    const QSize size = pictureSize(kind);
    const QString picture = QStringLiteral("videotestsrc num-buffers=50 ! video/x-raw,format=I420,width=%1,height=%2,"
                                           "framerate=25/1")
                                .arg(size.width())
                                .arg(size.height());
    const QString tone = QStringLiteral("audiotestsrc num-buffers=94 ! audio/x-raw,rate=48000,channels=2 ! audioconvert");
    const QString file = QStringLiteral("filesink location=") + location;
    QString description;
    switch (kind) {
    case Kind::Avi:
        description = picture + " ! avenc_mpeg4 ! queue ! avimux name=mux ! " + file + " " + tone
                      + " ! lamemp3enc ! queue ! mux.";
        break;
    case Kind::MpegProgramStream:
        // mpegpsmux, not mplex: mplex now and then deadlocks between its pads on a busy machine
        // (2 of 60 encodings hung), and the clip never comes.
        description = picture + " ! mpeg2enc format=3 ! queue ! mpegpsmux name=mux ! " + file + " " + tone
                      + " ! avenc_mp2 ! mpegaudioparse ! queue ! mux.";
        break;
    case Kind::Mp4:
        description = picture + " ! openh264enc ! h264parse ! queue ! mp4mux name=mux ! " + file + " " + tone
                      + " ! avenc_aac ! queue ! mux.";
        break;
    case Kind::UnknownCodecAvi:
    case Kind::PictureOnlyAvi:
        description = picture + " ! avenc_mpeg4 ! avimux ! " + file;
        break;
    }
    return QProcess::splitCommand(description);
}

inline QString madeClip(Kind kind)
{
    static QTemporaryDir folder;
    static const char* const names[] = {"clip.avi", "clip.mpg", "clip.mp4", "codec.avi", "silent.avi"};
    const QString path = folder.filePath(QString::fromLatin1(names[int(kind)]));
    if (QFileInfo(path).size() > 0)
        return path;
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + pipeline(kind, path));
    if (!gst.waitForFinished(120000) || gst.exitCode() != 0)
        return QString();
    if (kind == Kind::UnknownCodecAvi) {
        // A four-character code no decoder knows, in the stream header and its format.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return QString();
        QByteArray header = file.read(1024);
        header.replace("DIVX", "QQQQ");
        file.seek(0);
        file.write(header);
    }
    return path;
}

// Puts a clip of this kind at path, making its folder. Whether it was made.
inline bool placeClip(Kind kind, const QString& path)
{
    const QString made = madeClip(kind);
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    return !made.isEmpty() && QFile::copy(made, path);
}

// Writes a file that is no good clip, making its folder.
inline bool placeBytes(const QByteArray& bytes, const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first part of a real clip, as a copy broken off would leave it.
inline bool placeTruncatedClip(Kind kind, const QString& path)
{
    QFile made(madeClip(kind));
    if (!made.open(QIODevice::ReadOnly))
        return false;
    return placeBytes(made.read(made.size() * 6 / 10), path);
}

}
