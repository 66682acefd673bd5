// Large pictures through the toolbar's "Load" to the Load Image window, the way a handler opens
// them: a 150-megapixel PNG (a scan at 1200 dpi), whose peak memory is set against one plain
// full decode of the same file; a 90-megapixel PNG of 16 bits a channel, which must be shown; a
// floating-point TIFF with transparency, whose peak memory is set against one decode of the same
// pixels in an 8-bit TIFF; and a multi-page TIFF and an animated GIF at two frame counts, whose time per frame must not
// grow with the count. Run by hand, headless:
//   bench_large_pictures [folder] [frames]
// The PNGs take a while to make; they are kept in the folder (a temporary one by default) and
// reused. The many-frame pictures have `frames` (10,000 by default) and four times as many.
// Each measurement runs in a process of its own, so that its peak memory is its own.

#include "app/ProgramFolder.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "support/AnimatedGif.h"
#include "support/MultiPageTiff.h"
#include "BenchSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int pngWidth = 10000;
constexpr int pngHeight = 15000;
constexpr int deepWidth = 7500;
constexpr int deepHeight = 12000;
constexpr int floatSide = 6000;

// A course map page as a scanner gives it at 1200 dpi: off-white paper, the ring's lines,
// obstacles and numbers, and a little noise in every pixel, which PNG cannot squeeze away.
void writeLargePng(const QString& path)
{
    QImage page(pngWidth, pngHeight, QImage::Format_RGB32);
    page.fill(QColor(244, 243, 238));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(3);
    painter.setPen(QPen(Qt::black, 16));
    painter.drawRect(400, 400, pngWidth - 800, pngHeight - 800);
    for (int i = 0; i < 60; ++i) {
        painter.save();
        painter.translate(600 + random.bounded(pngWidth - 1200), 600 + random.bounded(pngHeight - 1200));
        painter.rotate(random.bounded(180));
        painter.drawLine(-300, 0, 300, 0);
        painter.restore();
    }
    QFont font;
    font.setPixelSize(260);
    font.setBold(true);
    painter.setFont(font);
    for (int number = 1; number <= 20; ++number) {
        painter.setPen(number % 2 ? QColor(200, 0, 0) : QColor(0, 0, 190));
        painter.drawText(600 + random.bounded(pngWidth - 1400), 800 + random.bounded(pngHeight - 1400),
                         QString::number(number));
    }
    painter.end();
    quint32 state = 2463534242u;
    for (int y = 0; y < pngHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < pngWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state % 7) - 3;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + noise, 255), qBound(0, qGreen(p) + noise, 255),
                           qBound(0, qBlue(p) + noise, 255));
        }
    }
    QImageWriter writer(path + QStringLiteral(".part"), "png");
    if (!writer.write(page) || !QFile::rename(path + QStringLiteral(".part"), path))
        qFatal("cannot write the large PNG: %s", qPrintable(writer.errorString()));
}

// A smooth 16-bit scan: more than 80 megapixels, where a limit of 4 bytes a pixel refused it.
void writeDeepPng(const QString& path)
{
    QImage page(deepWidth, deepHeight, QImage::Format_RGBX64);
    for (int y = 0; y < deepHeight; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(page.scanLine(y));
        for (int x = 0; x < deepWidth; ++x) {
            const bool ink = (x / 40 + y / 40) % 97 == 0;
            line[x] = ink ? QRgba64::fromRgba64(2000, 2000, 2500, 0xFFFF)
                          : QRgba64::fromRgba64(quint16(60000 - x), quint16(60000 - y / 2), 55000, 0xFFFF);
        }
    }
    QImageWriter writer(path + QStringLiteral(".part"), "png");
    if (!writer.write(page) || !QFile::rename(path + QStringLiteral(".part"), path))
        qFatal("cannot write the 16-bit PNG: %s", qPrintable(writer.errorString()));
}

// The same course map twice: in four 32-bit floats a pixel, which compression keeps small on
// disk as the floating-point files that ask most memory are, and at 8 bits a channel, the
// picture Kestrova keeps of it.
void writeFloatTiffs(const QString& floatPath, const QString& eightBitPath)
{
    QImage page(floatSide, floatSide, QImage::Format_RGBA32FPx4);
    page.fill(QColor::fromRgbF(0.95f, 0.94f, 0.9f));
    QPainter painter(&page);
    painter.setPen(QPen(QColor::fromRgbF(0.1f, 0.1f, 0.15f), 6));
    for (int at = 150; at < floatSide; at += 300) {
        painter.drawLine(at, 0, at, floatSide);
        painter.drawLine(0, at, floatSide, at);
    }
    painter.end();
    for (const auto& [path, picture] : {std::make_pair(floatPath, page), std::make_pair(eightBitPath, page.convertToFormat(QImage::Format_ARGB32))}) {
        QImageWriter writer(path + QStringLiteral(".part"), "tiff");
        writer.setCompression(1);
        if (!writer.write(picture) || !QFile::rename(path + QStringLiteral(".part"), path))
            qFatal("cannot write %s: %s", qPrintable(path), qPrintable(writer.errorString()));
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString tiffPath(const QString& folder, int pages)
{
    return QStringLiteral("%1/pages%2.tif").arg(folder).arg(pages);
}

QString gifPath(const QString& folder, int frames)
{
    return QStringLiteral("%1/frames%2.gif").arg(folder).arg(frames);
}

void writeFramedPictures(const QString& folder, const int (&frameCounts)[2])
{
    QImage page(16, 12, QImage::Format_RGB32);
    page.fill(Qt::darkGreen);
    for (int count : frameCounts) {
        writeFile(tiffPath(folder, count), multiPageTiff(QVector<QImage>(count, page)));
        writeFile(gifPath(folder, count), animatedGif(count, 16, 12));
    }
}

// In a process of its own: the toolbar's "Load" with the picture chosen in its dialog, up to
// the Load Image window painted with it, `runs` times. Prints the median time, the size shown
// and the peak memory.
int measureLoad(const QString& picture, int runs)
{
    QTemporaryDir programFolder;
    setProgramFolderForTesting(programFolder.path());
    shared.ImagePath = programFolder.path();
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    shared.ScaleDivisor = 20;
    Prompts::startAnswering();
    WindowRegistry& registry = WindowRegistry::instance();
    auto* courses = registry.show<CoursesWindow>();
    QAction* load = courses->Toolbar1->button(QStringLiteral("Load"));

    std::vector<double> times;
    QSize shown;
    for (int run = 0; run < runs; ++run) {
        Prompts::setNextFileName(picture);
        QElapsedTimer timer;
        timer.start();
        courses->Toolbar1->ButtonClick(load);
        LoadImageWindow* window = registry.find<LoadImageWindow>();
        if (!window)
            qFatal("no Load Image window");
        window->Picture1->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
        shown = window->Picture1->pixmap().size();
        registry.unload(window);
        if (auto* entry = registry.find<ImageEntryWindow>())
            registry.unload(entry);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("%.1f %d %d %.0f\n", median(times), shown.width(), shown.height(), peakResidentMegabytes());
    registry.unloadAll();
    return 0;
}

// In a process of its own: one plain full decode, as any program opening the picture does it.
int measureDecode(const QString& picture)
{
    QElapsedTimer timer;
    timer.start();
    QImageReader reader(picture);
    reader.setAllocationLimit(0);
    const QImage image = reader.read();
    if (image.isNull())
        qFatal("full decode failed: %s", qPrintable(reader.errorString()));
    std::printf("%.1f %.0f\n", timer.nsecsElapsed() / 1e6, peakResidentMegabytes());
    return 0;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QStringLiteral("--load"))
        return measureLoad(arguments[2], arguments[3].toInt());
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--decode"))
        return measureDecode(arguments[2]);

    const QString folder =
        arguments.size() > 1 ? arguments[1] : QDir::tempPath() + QStringLiteral("/kestrova-bench-large");
    const int frames = arguments.size() > 2 ? qMax(1, arguments[2].toInt()) : 10000;
    const int frameCounts[] = {frames, 4 * frames};
    QDir().mkpath(folder);
    const QString png = folder + QStringLiteral("/scan1200dpi.png");
    if (!QFile::exists(png)) {
        std::printf("making a %d x %d PNG in %s ...\n", pngWidth, pngHeight, qPrintable(folder));
        std::fflush(stdout);
        writeLargePng(png);
    }
    const QString deepPng = folder + QStringLiteral("/scan16bit.png");
    if (!QFile::exists(deepPng)) {
        std::printf("making a %d x %d PNG of 16 bits a channel in %s ...\n", deepWidth, deepHeight, qPrintable(folder));
        std::fflush(stdout);
        writeDeepPng(deepPng);
    }
    const QString floatTiff = folder + QStringLiteral("/float.tif");
    const QString eightBitTiff = folder + QStringLiteral("/float-as-8bit.tif");
    if (!QFile::exists(floatTiff) || !QFile::exists(eightBitTiff)) {
        std::printf("making a %d x %d floating-point TIFF in %s ...\n", floatSide, floatSide, qPrintable(folder));
        std::fflush(stdout);
        writeFloatTiffs(floatTiff, eightBitTiff);
    }
    writeFramedPictures(folder, frameCounts);

    // A decode first, so that both measurements find the file in the page cache.
    runChild({QStringLiteral("--decode"), png});
    const QList<QByteArray> decoded = runChild({QStringLiteral("--decode"), png});
    const QList<QByteArray> loaded = runChild({QStringLiteral("--load"), png, QStringLiteral("1")});
    const double decodePeak = decoded.value(1).toDouble();
    const double loadPeak = loaded.value(3).toDouble();
    std::printf("%d x %d PNG (%.0f megapixels), %lld MB\n", pngWidth, pngHeight, pngWidth * double(pngHeight) / 1e6,
                QFile(png).size() >> 20);
    std::printf("  full QImage decode            %8.1f ms  peak %6.0f MB\n", decoded.value(0).toDouble(), decodePeak);
    std::printf("  Load to the Load Image window %8.1f ms  peak %6.0f MB  (shown %s x %s)\n",
                loaded.value(0).toDouble(), loadPeak, loaded.value(1).constData(), loaded.value(2).constData());
    std::printf("  peak ratio %.2f (target <= 1.3)\n", loadPeak / decodePeak);
    std::fflush(stdout);

    const QList<QByteArray> deepDecoded = runChild({QStringLiteral("--decode"), deepPng});
    const QList<QByteArray> deepLoaded = runChild({QStringLiteral("--load"), deepPng, QStringLiteral("1")});
    std::printf("%d x %d PNG of 16 bits a channel (%.0f megapixels), %lld MB\n", deepWidth, deepHeight,
                deepWidth * double(deepHeight) / 1e6, QFile(deepPng).size() >> 20);
    std::printf("  full QImage decode            %8.1f ms  peak %6.0f MB\n", deepDecoded.value(0).toDouble(),
                deepDecoded.value(1).toDouble());
    std::printf("  Load to the Load Image window %8.1f ms  peak %6.0f MB  (shown %s x %s; target: shown)\n",
                deepLoaded.value(0).toDouble(), deepLoaded.value(3).toDouble(), deepLoaded.value(1).constData(),
                deepLoaded.value(2).constData());
    std::fflush(stdout);

    const QList<QByteArray> eightBitDecoded = runChild({QStringLiteral("--decode"), eightBitTiff});
    const QList<QByteArray> floatDecoded = runChild({QStringLiteral("--decode"), floatTiff});
    const QList<QByteArray> floatLoaded = runChild({QStringLiteral("--load"), floatTiff, QStringLiteral("1")});
    std::printf("%d x %d TIFF of four floats a pixel (%.0f megapixels), %lld MB\n", floatSide, floatSide,
                floatSide * double(floatSide) / 1e6, QFile(floatTiff).size() >> 20);
    std::printf("  8-bit TIFF of it, QImage decode %6.1f ms  peak %6.0f MB\n", eightBitDecoded.value(0).toDouble(),
                eightBitDecoded.value(1).toDouble());
    std::printf("  full QImage decode            %8.1f ms  peak %6.0f MB\n", floatDecoded.value(0).toDouble(),
                floatDecoded.value(1).toDouble());
    std::printf("  Load to the Load Image window %8.1f ms  peak %6.0f MB  (shown %s x %s)\n",
                floatLoaded.value(0).toDouble(), floatLoaded.value(3).toDouble(), floatLoaded.value(1).constData(),
                floatLoaded.value(2).constData());
    std::printf("  peak ratio to the 8-bit decode %.2f (target <= 1.3)\n",
                floatLoaded.value(3).toDouble() / eightBitDecoded.value(1).toDouble());
    std::fflush(stdout);

    // Time per frame at two counts: linear loading keeps it the same.
    for (const auto& [kind, pathOf] : {std::make_pair("multi-page TIFF", &tiffPath), std::make_pair("animated GIF", &gifPath)}) {
        std::vector<double> perFrame;
        for (int count : frameCounts) {
            const QList<QByteArray> result = runChild({QStringLiteral("--load"), pathOf(folder, count), QStringLiteral("3")});
            const double time = result.value(0).toDouble();
            perFrame.push_back(time / count);
            std::printf("%-16s %6d frames: Load to the Load Image window %9.1f ms, %.3f ms a frame (shown %s x %s)\n",
                        kind, count, time, time / count, result.value(1).constData(), result.value(2).constData());
            std::fflush(stdout);
        }
        std::printf("%-16s time a frame at %d frames / at %d: %.2f (target <= 1.5)\n", kind, frameCounts[1],
                    frameCounts[0], perFrame[1] / perFrame[0]);
    }
    return 0;
}
