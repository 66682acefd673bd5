// Thumbnails of 200 distinct 24-megapixel scans (JPEG), cold (no thumbnail cached yet), made by
// Kestrova's pool into the desktop's cache, next to ImageMagick making the same 256-pixel PNG
// thumbnails of the same files in one process run (mogrify, so that its start-up is counted once
// and its pictures are read one at a time). Judged by the ratio of the two times: <= 0.3.
// Run by hand: bench_thumbnails [folder]
// The scans are generated once into the folder (about 2 GB) and reused by later runs: one page of
// a course with scanner noise, and in each file a number of its own drawn over it.

#include "thumbnails/ThumbnailPool.h"
#include "BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>

#include <cstdio>

namespace {

constexpr int scans = 200;

QStringList scanPaths(const QString& folder)
{
    QStringList paths;
    for (int i = 0; i < scans; ++i)
        paths << QStringLiteral("%1/scan%2.jpg").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
    return paths;
}

void makeScans(const QString& folder, const QStringList& paths)
{
    if (std::all_of(paths.begin(), paths.end(), [](const QString& path) { return QFile::exists(path); }))
        return;
    std::printf("generating %d scans of 24 megapixels in %s ...\n", scans, qPrintable(folder));
    std::fflush(stdout);
    const QString base = folder + "/base.jpg";
    if (!QFile::exists(base))
        writeCourseScan(base, 1);
    const QImage page(base);
    QtConcurrent::blockingMap(paths, [&page](const QString& path) {
        QImage scan = page.copy();
        QPainter painter(&scan);
        QFont font;
        font.setPixelSize(300);
        painter.setFont(font);
        const int number = QFileInfo(path).baseName().mid(4).toInt();
        painter.fillRect(200 + number * 20, 200 + number * 10, 900, 400, QColor(250, 250, 245));
        painter.drawText(250 + number * 20, 500 + number * 10, QStringLiteral("No %1").arg(number));
        painter.end();
        scan.save(path, "JPG", 85);
    });
}

// Reads every file once, so that both sides find them in the system's file cache alike.
void readAll(const QStringList& paths)
{
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) {
            }
    }
}

double kestrovaSeconds(const QStringList& paths, const QString& cacheRoot, int* made, int* threads)
{
    ThumbnailPool pool(ThumbnailCache::SizeClass::Large, cacheRoot);
    *threads = pool.threadCount();
    int answered = 0;
    QEventLoop loop;
    QObject::connect(&pool, &ThumbnailPool::ready, [&](const QString&, const QImage& image, qint64) {
        *made += image.isNull() ? 0 : 1;
        if (++answered == paths.size())
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    for (const QString& path : paths)
        pool.request(path);
    loop.exec();
    return clock.nsecsElapsed() / 1e9;
}

double imageMagickSeconds(const QString& program, const QStringList& paths, const QString& output)
{
    QProcess mogrify;
    mogrify.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    mogrify.start(program, QStringList{"-path", output, "-format", "png", "-thumbnail", "256x256"} + paths);
    if (!mogrify.waitForFinished(-1) || mogrify.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return clock.nsecsElapsed() / 1e9;
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QDir::tempPath() + QStringLiteral("/kestrova-bench-thumbnails");
    QDir().mkpath(folder);
    const QString mogrify = QStandardPaths::findExecutable(QStringLiteral("mogrify"));
    if (mogrify.isEmpty()) {
        std::printf("ImageMagick's mogrify is not on the PATH (package imagemagick)\n");
        return 1;
    }
    const QStringList paths = scanPaths(folder);
    makeScans(folder, paths);
    const QSize scanSize = QImageReader(paths.first()).size();
    qint64 bytes = 0;
    for (const QString& path : paths)
        bytes += QFileInfo(path).size();

    QTemporaryDir work;
    const QString cacheRoot = work.filePath("thumbnails");
    const QString magickOut = work.filePath("imagemagick");
    QDir().mkpath(magickOut);

    readAll(paths);
    int made = 0, threads = 0;
    const double kestrova = kestrovaSeconds(paths, cacheRoot, &made, &threads);
    readAll(paths);
    const double magick = imageMagickSeconds(mogrify, paths, magickOut);

    const int written = QDir(cacheRoot + "/large").entryList(QDir::Files).size();
    const int magickWritten = QDir(magickOut).entryList(QDir::Files).size();
    std::printf("%d scans of %d x %d (JPEG, %.0f MB in all), thumbnails of 256 pixels, cold\n", scans,
                scanSize.width(), scanSize.height(), bytes / 1e6);
    std::printf("  Kestrova (pool of %d threads, reduced decode): %.2f s, %d made, %d written to the cache\n",
                threads, kestrova, made, written);
    std::printf("  ImageMagick mogrify -thumbnail 256x256, one run: %.2f s, %d written\n", magick, magickWritten);
    std::printf("  ratio Kestrova / ImageMagick: %.3f (target <= 0.3)\n", kestrova / magick);
    QFile load(QStringLiteral("/proc/loadavg"));
    std::printf("  load average (1, 5, 15 minutes): %s\n",
                load.open(QIODevice::ReadOnly) ? load.readAll().trimmed().constData() : "unknown");
    return 0;
}
