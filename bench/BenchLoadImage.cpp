// The Load Image window preparing a 35-megapixel scanned page (A4 at 600 dpi, 4960 x 7016 JPEG),
// from its load to the picture shown, next to a plain full-size decode of the same file; and the
// peak memory the preparation takes. Run by hand, headless:
//   bench_load_image [runs]
// Each measurement runs in a process of its own, so that its peak memory is its own.

#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScratchImages.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Generates a noisy synthetic scanned page as a JPEG, then starts copies of this program as child
// processes. The "--decode" child times a plain QImageReader decode, and the "--prepare" child
// times the Load Image window three ways. The parent reads each child's single printed line back
// as fields by position and prints times as multiples of the decode time. A first one-run decode
// runs before the measured children so that both read the file while it is already cached.
constexpr int pageWidth = 4960;
constexpr int pageHeight = 7016;

// A page as a flatbed scanner gives it: off-white paper lit a little unevenly, two course maps
// with their obstacles, numbers and notes, and noise in every pixel.
void writeScannedPage(const QString& path)
{
    QImage page(pageWidth, pageHeight, QImage::Format_RGB32);
    for (int y = 0; y < pageHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < pageWidth; ++x) {
            // Integer division darkens the paper toward the far corner: at (0,0) the shade is 246,
            // and at (4959,7015) it is 246 - 9 - 5 = 232, with blue always 5 lower.
            const int shade = 246 - (x * 10 / pageWidth) - (y * 6 / pageHeight);
            line[x] = qRgb(shade, shade, shade - 5);
        }
    }
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fixed seed makes every run draw the same maps, so the file and the timings stay
    // comparable from one run to the next.
    QRandomGenerator random(5);
    for (int map = 0; map < 2; ++map) {
        // The two map areas are 4480 x 3200, with tops at 240 and 3640, so the second one ends at
        // 6840, inside the 7016-pixel page.
        const QRect area(240, 240 + map * 3400, pageWidth - 480, 3200);
        painter.setPen(QPen(Qt::black, 10));
        painter.drawRect(area);
        for (int i = 0; i < 22; ++i) {
            // Centres stay 200 pixels in from each edge, and each obstacle reaches 180 pixels from
            // its centre at most, so any rotation keeps it inside the area.
            const QPointF centre(area.left() + 200 + random.bounded(area.width() - 400),
                                 area.top() + 200 + random.bounded(area.height() - 400));
            painter.save();
            painter.translate(centre);
            painter.rotate(random.bounded(180));
            painter.setPen(QPen(Qt::black, 8));
            painter.drawLine(-180, 0, 180, 0);
            painter.drawLine(-180, -30, -180, 30);
            painter.drawLine(180, -30, 180, 30);
            painter.restore();
        }
        painter.setPen(QPen(QColor(0, 80, 190), 24));
        // Qt measures arc angles in sixteenths of a degree, so 180 * 16 draws half of the ellipse.
        painter.drawArc(area.left() + 1800, area.top() + 1200, 900, 600, 0, 180 * 16);
        painter.setPen(QPen(QColor(40, 40, 40), 5, Qt::DashLine));
        QPainterPath path(area.bottomLeft() + QPointF(300, -300));
        // Control points may fall anywhere in the area, but each segment's end point keeps 200
        // pixels from the edges.
        for (int i = 0; i < 14; ++i)
            path.quadTo(QPointF(area.left() + random.bounded(area.width()), area.top() + random.bounded(area.height())),
                        QPointF(area.left() + 200 + random.bounded(area.width() - 400),
                                area.top() + 200 + random.bounded(area.height() - 400)));
        painter.drawPath(path);
        QFont font;
        font.setPixelSize(150);
        font.setBold(true);
        painter.setFont(font);
        const QColor colours[] = {QColor(210, 0, 0), QColor(0, 130, 0), QColor(0, 0, 210)};
        for (int number = 1; number <= 20; ++number) {
            // number % 3 cycles the colours, so 1 is green, 2 blue and 3 red.
            painter.setPen(colours[number % 3]);
            painter.drawText(area.left() + 100 + random.bounded(area.width() - 400),
                             area.top() + 300 + random.bounded(area.height() - 400), QString::number(number));
        }
        font.setPixelSize(70);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int line = 0; line < 3; ++line)
            painter.drawText(area.left() + 120, area.top() + 120 + line * 90,
                             QStringLiteral("Standard Novice - Ring 2 - Judge: M. Okafor - SCT 52 s - 168 yards"));
    }
    painter.end();

    // Sensor noise, about +-6 levels per channel.
    quint32 state = 2463534242u;
    // A 32-bit xorshift with shifts 13, 17 and 5; its nonzero seed keeps the state from ever
    // reaching zero. state % 13 - 6 lies in -6..6, and the same offset goes to all three channels.
    // For example, 241 + 6 gives 247, and qBound clamps results at 0 and 255.
    for (int y = 0; y < pageHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < pageWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state % 13) - 6;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + noise, 255), qBound(0, qGreen(p) + noise, 255),
                           qBound(0, qBlue(p) + noise, 255));
        }
    }
    // Quality 85 sets how much the file holds, and so how much work each decode below does.
    if (!page.save(path, "JPEG", 85))
        qFatal("cannot write the scanned page");
}

// The page already in "SaveImage.jpg", as the scan window leaves it; the window's load, up to
// its picture painted.
double prepareOnce(qint16 coursesOnPage, QSize* shown)
{
    WindowRegistry& registry = WindowRegistry::instance();
    shared.ImageSource = ImageSourceCode::Scanner;
    shared.CoursesOnPage = coursesOnPage;
    QElapsedTimer timer;
    timer.start();
    // The timer covers the window being shown and its picture being painted.
    LoadImageWindow* window = registry.show<LoadImageWindow>();
    window->Picture1->repaint();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *shown = window->Picture1->pixmap().size();
    registry.unload(window);
    // Carries out pending deferred deletions, so a window unloaded here is gone before the next
    // measurement starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return elapsed;
}

// The toolbar's way: the image entry window copies the file to "SaveImage.jpg" first.
double openImageFileOnce(const QString& page, QSize* shown)
{
    WindowRegistry& registry = WindowRegistry::instance();
    shared.ImageSource = ImageSourceCode::ImageFile;
    shared.PendingImagePath = page;
    shared.ScaleDivisor = 20;
    QElapsedTimer timer;
    timer.start();
    registry.show<ImageEntryWindow>();
    // The window is looked up straight after the image entry window is shown, so the timing
    // depends on that window having opened the Load Image window by the time show returns.
    LoadImageWindow* window = registry.find<LoadImageWindow>();
    window->Picture1->repaint();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *shown = window->Picture1->pixmap().size();
    // Both windows opened on this path are unloaded, not just the Load Image window.
    registry.unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return elapsed;
}

int measurePreparation(const QString& folder, int runs)
{
    shared.ImagePath = folder;
    const QString page = folder + QStringLiteral("/page.jpg");
    // QFile::copy does not overwrite an existing file, so the old scratch image has to be removed
    // first.
    QFile::remove(scratchImagePath(ScratchImage::Unedited));
    QFile::copy(page, scratchImagePath(ScratchImage::Unedited));
    QSize oneCourse, severalCourses, fromFile;
    std::vector<double> one, several, file;
    // All three kinds of measurement share this process, so the peak memory printed afterwards is
    // the highest across all of them, not the peak of any single kind.
    for (int run = 0; run < runs; ++run) {
        one.push_back(prepareOnce(0, &oneCourse));
        several.push_back(prepareOnce(1, &severalCourses));
        file.push_back(openImageFileOnce(page, &fromFile));
    }
    // The first field is the word "prepare". It is followed by three groups of time, width and
    // height, and then the peak, at positions 1 to 10, which main reads by index.
    std::printf("prepare %.1f %d %d %.1f %d %d %.1f %d %d %.0f\n", median(one), oneCourse.width(), oneCourse.height(),
                median(several), severalCourses.width(), severalCourses.height(), median(file), fromFile.width(),
                fromFile.height(), peakResidentMegabytes());
    return 0;
}

int measureFullDecode(const QString& page, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QImageReader reader(page);
        // The limit is in megabytes. The page decodes to 4960 x 7016 x 4 = 139,197,440 bytes,
        // which is above the 128 MB default.
        reader.setAllocationLimit(1024); // Qt's 128 MB default refuses a page this size
        const QImage image = reader.read();
        times.push_back(timer.nsecsElapsed() / 1e6);
        // A read that fails gives an image of the wrong size, which ends the measurement with the
        // reader's error.
        if (image.size() != QSize(pageWidth, pageHeight)) {
            std::printf("full decode failed: %s\n", qPrintable(reader.errorString()));
            return 1;
        }
    }
    std::printf("decode %.1f %.0f\n", median(times), peakResidentMegabytes());
    return 0;
}

}

int main(int argc, char** argv)
{
    // Uses the offscreen platform so the windows need no display, unless the caller has chosen a
    // platform already.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Each child mode expects exactly three arguments: its mode, a path and a run count.
    if (arguments.size() == 4 && arguments[1] == QStringLiteral("--prepare"))
        return measurePreparation(arguments[2], arguments[3].toInt());
    if (arguments.size() == 4 && arguments[1] == QStringLiteral("--decode"))
        return measureFullDecode(arguments[2], arguments[3].toInt());
    // A run count that is not a number converts to 0 and is raised to 1; with no argument, 5 runs
    // are made.
    const int runs = arguments.size() > 1 ? qMax(1, arguments[1].toInt()) : 5;

    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("page.jpg"));
    writeScannedPage(page);
    // A decode first, so both measurements find the file in the page cache.
    runChild({QStringLiteral("--decode"), page, QStringLiteral("1")});

    // Each child is its own process, so the peak memory it reports belongs to its measurement
    // alone.
    const QList<QByteArray> prepared = runChild({QStringLiteral("--prepare"), folder.path(), QString::number(runs)});
    const QList<QByteArray> decoded = runChild({QStringLiteral("--decode"), page, QString::number(runs)});
    const double decodeTime = decoded.value(1).toDouble();
    // first is the position of a time field, and the two fields after it are the width and height
    // of the shown picture.
    auto row = [&](const char* what, int first) {
        const double time = prepared.value(first).toDouble();
        std::printf("  %-44s %7.1f ms  %.2f x the full decode  (shown %s x %s)\n", what, time, time / decodeTime,
                    prepared.value(first + 1).constData(), prepared.value(first + 2).constData());
    };
    std::printf("Scanned A4 page at 600 dpi, %d x %d JPEG, %lld KB; median of %d runs\n", pageWidth, pageHeight,
                QFile(page).size() / 1024, runs);
    std::printf("  %-44s %7.1f ms\n", "full QImage decode", decodeTime);
    // Positions 1, 4 and 7 are the three time groups printed by measurePreparation, and position
    // 10 holds its peak memory.
    row("Load Image window, one course a page (/20)", 1);
    row("Load Image window, two courses a page (/8)", 4);
    row("toolbar Load: image entry + Load Image (/20)", 7);
    std::printf("Peak resident memory (VmHWM): preparations %s MB, full decode %s MB\n", prepared.value(10).constData(),
                decoded.value(2).constData());
    return 0;
}
