// Saving a course map as GIF, next to ImageMagick's convert doing the same with the same file,
// and the memory that loading and scaling a 35-megapixel scan takes. Run by hand:
//   bench_image_save [runs]
// Needs ImageMagick's convert on the PATH for the comparison. Kestrova saves in a process that is
// already running, so convert's own start (loading its libraries and coders, about 100 ms on an
// idle machine) is timed on a 1-pixel picture and taken out: both sides are judged by the work of
// the picture alone.

#include "app/AppError.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageFormat.h"
#include "imaging/ImageProcess.h"
#include "imaging/ScratchImages.h"
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// White page, black lines and obstacles, coloured numbers, smooth edges: 700 x 1000.
QImage courseMap()
{
    const int width = 700, height = 1000;
    QImage map(width, height, QImage::Format_RGB32);
    map.fill(Qt::white);
    QPainter painter(&map);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(11);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(20, 20, width - 40, height - 40);
    for (int i = 0; i < 24; ++i) {
        const QPointF centre(60 + random.bounded(width - 120), 60 + random.bounded(height - 120));
        painter.save();
        painter.translate(centre);
        painter.rotate(random.bounded(180));
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(-40, 0, 40, 0); // a jump's bar
        painter.drawLine(-40, -6, -40, 6);
        painter.drawLine(40, -6, 40, 6);
        painter.restore();
    }
    painter.setPen(QPen(QColor(40, 40, 40), 1, Qt::DashLine));
    QPainterPath path(QPointF(80, 900));
    for (int i = 0; i < 12; ++i)
        path.quadTo(QPointF(random.bounded(width), random.bounded(height)),
                    QPointF(60 + random.bounded(width - 120), 60 + random.bounded(height - 120)));
    painter.drawPath(path);
    painter.setPen(QPen(QColor(0, 90, 200), 6));
    painter.drawArc(400, 300, 180, 120, 0, 180 * 16); // the tunnel
    QFont font;
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    const QColor colours[] = {QColor(220, 0, 0), QColor(0, 140, 0), QColor(0, 0, 220), QColor(230, 120, 0)};
    for (int number = 1; number <= 20; ++number) {
        painter.setPen(colours[number % 4]);
        painter.drawText(40 + random.bounded(width - 100), 80 + random.bounded(height - 120), QString::number(number));
    }
    font.setPixelSize(18);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(30, 50, QStringLiteral("Standard - Open - Judge: A. Walker - 2026-04-01"));
    return map;
}

// Mean difference per colour channel, 0 to 255.
double meanError(const QImage& first, const QImage& second)
{
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return 255;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return double(total) / (3.0 * a.width() * a.height());
}

// Loading a picture file and saving it as GIF, as the Load Image window's Save does.
void saveAsGif(const QString& source, const QString& target)
{
    ImageFile image;
    image.loadFile(source);
    ImageProcess process;
    process.addFilter(QStringLiteral("Convert")).setProperty(1, ImageFormat::Gif);
    const std::optional<ImageFile> gif = process.apply(image);
    if (!gif)
        throw AppError(0, process.lastError());
    deleteBeforeSaving(target);
    gif->saveFile(target);
}

// A scanned A4 page at 600 dpi: 4960 x 7016, lines on off-white.
void writeLargeScan(const QString& path)
{
    QImage page(4960, 7016, QImage::Format_RGB32);
    page.fill(QColor(245, 245, 240));
    QPainter painter(&page);
    painter.setPen(QPen(Qt::black, 12));
    QRandomGenerator random(3);
    for (int i = 0; i < 300; ++i)
        painter.drawLine(random.bounded(4960), random.bounded(7016), random.bounded(4960), random.bounded(7016));
    painter.end();
    page.save(path, "JPG", 85);
}

// Run in a process of its own, so that its peak memory is that of loading and scaling alone.
int scaleLargeScan(const QString& path)
{
    const double atStart = peakResidentMegabytes();
    QElapsedTimer timer;
    timer.start();
    ImageFile scan;
    scan.loadFile(path);
    ImageProcess process;
    ImageFilter& scale = process.addFilter(QStringLiteral("Scale"));
    scale.setProperty(QStringLiteral("MaximumWidth"), 702.0);
    scale.setProperty(QStringLiteral("MaximumHeight"), 574.5);
    const std::optional<ImageFile> scaled = process.apply(scan);
    const qint64 elapsed = timer.elapsed();
    if (!scaled) {
        std::printf("scaling failed: %s\n", qPrintable(process.lastError()));
        return 1;
    }
    std::printf("35-megapixel scan (4960 x 7016 JPEG, %lld KB): load + Scale to %d x %d in %lld ms; "
                "peak memory %.0f MB (%.0f MB at start)\n",
                QFile(path).size() / 1024, scaled->width(), scaled->height(), elapsed, peakResidentMegabytes(), atStart);
    return 0;
}

// convert source target, started and waited for: wall milliseconds, or a negative number when
// convert could not run.
double convertMilliseconds(const QString& source, const QString& target)
{
    QFile::remove(target);
    QProcess convert;
    QElapsedTimer timer;
    timer.start();
    convert.start(QStringLiteral("convert"), {source, target});
    if (!convert.waitForFinished(60000) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0) {
        std::printf("ImageMagick's convert did not run (%s); install imagemagick.\n", qPrintable(convert.errorString()));
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--large-scan"))
        return scaleLargeScan(arguments[2]);
    const int runs = arguments.size() > 1 ? qMax(1, arguments[1].toInt()) : 9;

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.png"));
    const QString ours = dir.filePath(QStringLiteral("ours.gif"));
    const QString theirs = dir.filePath(QStringLiteral("convert.gif"));
    const QImage map = courseMap();
    map.save(source, "PNG");
    const QString dot = dir.filePath(QStringLiteral("dot.png"));
    const QString dotGif = dir.filePath(QStringLiteral("dot.gif"));
    QImage onePixel(1, 1, QImage::Format_RGB32);
    onePixel.fill(Qt::white);
    onePixel.save(dot, "PNG");

    // The three in turn, so that all see the same machine.
    std::vector<double> ourTimes, convertTimes, startTimes;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        saveAsGif(source, ours);
        ourTimes.push_back(timer.nsecsElapsed() / 1e6);

        convertTimes.push_back(convertMilliseconds(source, theirs));
        startTimes.push_back(convertMilliseconds(dot, dotGif));
        if (convertTimes.back() < 0 || startTimes.back() < 0)
            return 1;
    }

    const double ourTime = median(ourTimes), convertTime = median(convertTimes), startTime = median(startTimes);
    const double convertWork = convertTime - startTime;
    const double ourError = meanError(QImage(ours), map), convertError = meanError(QImage(theirs), map);
    std::printf("700 x 1000 course map saved as GIF, median of %d runs\n", runs);
    std::printf("  Kestrova (load PNG, Convert, save):      %7.1f ms   mean colour error %.3f   %lld bytes\n", ourTime,
                ourError, QFile(ours).size());
    std::printf("  convert in.png out.gif:                  %7.1f ms   mean colour error %.3f   %lld bytes\n",
                convertTime, convertError, QFile(theirs).size());
    std::printf("  convert's start (a 1-pixel PNG to GIF):  %7.1f ms\n", startTime);
    std::printf("  convert's work, its start taken out:     %7.1f ms\n", convertWork);
    std::printf("  time ratio %.2f against convert's work (target <= 0.5), %.2f against all of convert; colour "
                "error %s convert's\n",
                ourTime / convertWork, ourTime / convertTime, ourError <= convertError ? "no worse than" : "WORSE than");

    std::fflush(stdout);

    const QString scan = dir.filePath(QStringLiteral("scan.jpg"));
    writeLargeScan(scan);
    QProcess large;
    large.setProcessChannelMode(QProcess::ForwardedChannels);
    large.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--large-scan"), scan});
    large.waitForFinished(300000);
    return 0;
}
