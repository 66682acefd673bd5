// Saving course maps as GIF, next to ImageMagick doing the same with the same files, and the memory
// that loading and scaling a 35-megapixel scan takes. Run by hand:
//   bench_image_save [runs] [pictures]
//   bench_image_save --kestrova-only [saves]   (Kestrova's side alone, for a profiler)
// Needs ImageMagick (convert, mogrify) on the PATH for the comparison.
//
// Kestrova saves in a process that is already running; ImageMagick starts a process and loads its
// libraries and coders first. Both sides are judged by the work of the pictures alone, start-up
// counted on neither: ImageMagick's mogrify converts a batch of distinct course maps in one run,
// its start taken out once, and Kestrova saves the same maps one after the other in one process.
// The start is timed on a 1-pixel PNG written as PNG. A 1-pixel GIF takes far longer (about 120 ms
// of processor time and 33,000 page faults more, against 700 for the PNG): memory that ImageMagick
// sets up for every GIF it writes, again for each picture of a batch, so work of the picture and
// not of the start. mogrify writes the same GIF as convert does. The single-picture figures with
// convert are kept, and the ratio with the 1-pixel GIF taken out, as it once was.

#include "app/AppError.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageFormat.h"
#include "imaging/ImageProcess.h"
#include "imaging/ScratchImages.h"
#include "BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// White page, black lines and obstacles, coloured numbers, smooth edges: 700 x 1000. Each seed
// draws another map.
QImage courseMap(quint32 seed = 11)
{
    const int width = 700, height = 1000;
    QImage map(width, height, QImage::Format_RGB32);
    map.fill(Qt::white);
    QPainter painter(&map);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(seed);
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

// A program of ImageMagick's started with the arguments and waited for: wall milliseconds, or a
// negative number when it could not run.
double imageMagickMilliseconds(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::printf("ImageMagick's %s did not run (%s); install imagemagick.\n", qPrintable(program),
                    qPrintable(process.errorString()));
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

double convertMilliseconds(const QString& source, const QString& target)
{
    QFile::remove(target);
    return imageMagickMilliseconds(QStringLiteral("convert"), {source, target});
}

// The source's namesake in the folder, with the format's suffix.
QString namesakeIn(const QString& folder, const QString& source, const QString& format = QStringLiteral("gif"))
{
    return QDir(folder).filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + format);
}

// mogrify writes each of the pictures in the format into the folder, under the same name.
double mogrifyMilliseconds(const QStringList& sources, const QString& folder, const QString& format)
{
    for (const QString& source : sources)
        QFile::remove(namesakeIn(folder, source, format));
    return imageMagickMilliseconds(QStringLiteral("mogrify"),
                                   QStringList{QStringLiteral("-path"), folder, QStringLiteral("-format"), format} +
                                       sources);
}

// A white 1-pixel PNG in the folder, to time ImageMagick's start on; its path.
QString onePixelPng(const QString& folder)
{
    const QString dot = QDir(folder).filePath(QStringLiteral("dot.png"));
    QImage onePixel(1, 1, QImage::Format_RGB32);
    onePixel.fill(Qt::white);
    onePixel.save(dot, "PNG");
    return dot;
}

// The maps, each written as a PNG into the folder; their paths.
QStringList writeMaps(const QString& folder, int count, std::vector<QImage>& maps)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        maps.push_back(courseMap(quint32(11 + i)));
        paths.append(QDir(folder).filePath(QStringLiteral("map%1.png").arg(i + 1, 2, 10, QLatin1Char('0'))));
        maps.back().save(paths.back(), "PNG");
    }
    return paths;
}

double meanErrorOf(const QStringList& sources, const QString& folder, const std::vector<QImage>& maps)
{
    double total = 0;
    for (int i = 0; i < sources.size(); ++i)
        total += meanError(QImage(namesakeIn(folder, sources[i])), maps[size_t(i)]);
    return total / sources.size();
}

// Kestrova's side alone, for a profiler.
int kestrovaOnly(int saves)
{
    QTemporaryDir dir;
    std::vector<QImage> maps;
    const QStringList sources = writeMaps(dir.path(), 1, maps);
    const QString target = dir.filePath(QStringLiteral("ours.gif"));
    std::vector<double> times;
    for (int i = 0; i < saves; ++i) {
        QElapsedTimer timer;
        timer.start();
        saveAsGif(sources.front(), target);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("Kestrova saved a 700 x 1000 course map as GIF %d times: median %.1f ms (load %s)\n", saves,
                median(times), qPrintable(loadAverage()));
    return 0;
}

// The single map, saved by Kestrova and by convert in turn, convert's start taken out.
bool compareOnePicture(const QString& folder, int runs)
{
    const QString source = QDir(folder).filePath(QStringLiteral("in.png"));
    const QString ours = QDir(folder).filePath(QStringLiteral("ours.gif"));
    const QString theirs = QDir(folder).filePath(QStringLiteral("convert.gif"));
    const QImage map = courseMap();
    map.save(source, "PNG");
    const QString dot = onePixelPng(folder);

    // All in turn, so that all see the same machine.
    std::vector<double> ourTimes, convertTimes, startTimes, onePixelGifTimes;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        saveAsGif(source, ours);
        ourTimes.push_back(timer.nsecsElapsed() / 1e6);

        convertTimes.push_back(convertMilliseconds(source, theirs));
        startTimes.push_back(convertMilliseconds(dot, QDir(folder).filePath(QStringLiteral("dot-copy.png"))));
        onePixelGifTimes.push_back(convertMilliseconds(dot, QDir(folder).filePath(QStringLiteral("dot.gif"))));
        if (convertTimes.back() < 0 || startTimes.back() < 0 || onePixelGifTimes.back() < 0)
            return false;
    }

    const double ourTime = median(ourTimes), convertTime = median(convertTimes), startTime = median(startTimes);
    const double convertWork = convertTime - startTime;
    const double onePixelGif = median(onePixelGifTimes);
    const double ourError = meanError(QImage(ours), map), convertError = meanError(QImage(theirs), map);
    std::printf("One 700 x 1000 course map saved as GIF, median of %d runs (load %s)\n", runs,
                qPrintable(loadAverage()));
    std::printf("  Kestrova (load PNG, Convert, save):      %7.1f ms   mean colour error %.3f   %lld bytes\n", ourTime,
                ourError, QFile(ours).size());
    std::printf("  convert in.png out.gif:                  %7.1f ms   mean colour error %.3f   %lld bytes\n",
                convertTime, convertError, QFile(theirs).size());
    std::printf("  convert's start (a 1-pixel PNG to PNG):  %7.1f ms\n", startTime);
    std::printf("  convert's work, its start taken out:     %7.1f ms\n", convertWork);
    std::printf("  a 1-pixel PNG to GIF:                    %7.1f ms (start and what each GIF sets up)\n", onePixelGif);
    std::printf("  time ratio %.2f against convert's work, %.2f against all of convert, %.2f with the 1-pixel GIF "
                "taken out as well\n\n",
                ourTime / convertWork, ourTime / convertTime, ourTime / (convertTime - onePixelGif));
    return true;
}

// The batch: the same distinct maps saved by Kestrova one after the other, and by one mogrify run.
bool compareBatch(const QString& folder, int runs, int pictures)
{
    std::vector<QImage> maps;
    const QStringList sources = writeMaps(folder, pictures, maps);
    const QString ours = QDir(folder).filePath(QStringLiteral("kestrova"));
    const QString theirs = QDir(folder).filePath(QStringLiteral("imagemagick"));
    QDir(folder).mkpath(ours);
    QDir(folder).mkpath(theirs);
    const QString dot = onePixelPng(folder);

    // Wall times, and the processor times that a busy machine stretches less.
    std::vector<double> ourTimes, batchTimes, startTimes, ourProcessor, batchProcessor, startProcessor;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        double processor = processorMilliseconds(RUSAGE_SELF);
        for (const QString& source : sources)
            saveAsGif(source, namesakeIn(ours, source));
        ourTimes.push_back(timer.nsecsElapsed() / 1e6);
        ourProcessor.push_back(processorMilliseconds(RUSAGE_SELF) - processor);

        processor = processorMilliseconds(RUSAGE_CHILDREN);
        batchTimes.push_back(mogrifyMilliseconds(sources, theirs, QStringLiteral("gif")));
        batchProcessor.push_back(processorMilliseconds(RUSAGE_CHILDREN) - processor);
        processor = processorMilliseconds(RUSAGE_CHILDREN);
        startTimes.push_back(mogrifyMilliseconds({dot}, theirs, QStringLiteral("png")));
        startProcessor.push_back(processorMilliseconds(RUSAGE_CHILDREN) - processor);
        if (batchTimes.back() < 0 || startTimes.back() < 0)
            return false;
    }

    const double ourTime = median(ourTimes) / pictures;
    const double startTime = median(startTimes);
    const double theirWork = (median(batchTimes) - startTime) / pictures;
    const double theirTime = median(batchTimes) / pictures;
    const double ourError = meanErrorOf(sources, ours, maps), theirError = meanErrorOf(sources, theirs, maps);
    std::printf("%d distinct 700 x 1000 course maps saved as GIF in one run each side, median of %d runs (load %s)\n",
                pictures, runs, qPrintable(loadAverage()));
    std::printf("  Kestrova (load PNG, Convert, save), per map:            %7.1f ms   mean colour error %.3f\n",
                ourTime, ourError);
    std::printf("  mogrify -format gif on all %2d, its start taken out, per map: %5.1f ms   mean colour error %.3f\n",
                pictures, theirWork, theirError);
    std::printf("  mogrify's start (a 1-pixel PNG to PNG), once for all:   %7.1f ms\n", startTime);
    std::printf("  mogrify's whole run, per map:                           %7.1f ms\n", theirTime);
    std::printf("  time ratio %.2f (target <= 0.5), %.2f against mogrify's whole run; colour error %s ImageMagick's\n",
                ourTime / theirWork, ourTime / theirTime, ourError <= theirError ? "no worse than" : "WORSE than");
    const double ourProcessorTime = median(ourProcessor) / pictures;
    const double theirProcessorWork = (median(batchProcessor) - median(startProcessor)) / pictures;
    std::printf("  processor time (user + system, every thread) per map: Kestrova %.1f ms, mogrify %.1f ms its start "
                "taken out; ratio %.2f\n\n",
                ourProcessorTime, theirProcessorWork, ourProcessorTime / theirProcessorWork);
    return true;
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--large-scan"))
        return scaleLargeScan(arguments[2]);
    if (arguments.size() >= 2 && arguments[1] == QStringLiteral("--kestrova-only"))
        return kestrovaOnly(arguments.size() > 2 ? qMax(1, arguments[2].toInt()) : 50);
    const int runs = arguments.size() > 1 ? qMax(1, arguments[1].toInt()) : 5;
    const int pictures = arguments.size() > 2 ? qMax(1, arguments[2].toInt()) : 12;

    QTemporaryDir dir;
    if (!compareBatch(dir.path(), runs, pictures) || !compareOnePicture(dir.path(), runs))
        return 1;
    std::fflush(stdout);

    const QString scan = dir.filePath(QStringLiteral("scan.jpg"));
    writeLargeScan(scan);
    QProcess large;
    large.setProcessChannelMode(QProcess::ForwardedChannels);
    large.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--large-scan"), scan});
    large.waitForFinished(300000);
    return 0;
}
