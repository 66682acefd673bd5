// Large pictures through the toolbar's "Load" to the Load Image window, the way a handler opens them,
// and large pictures near Kestrova's ceiling where they are only shown: the Course Map window on a
// 150-megapixel full-resolution copy (peak memory, against 400 MB; its first view, against one scaled
// decode of the copy; then 1:1 and the far corner at 1:1; then the course printed from it to a PDF
// file, peak memory against 400 MB), and a 12,600 x 12,600 PNG of 16 bits a
// channel as a course's picture in the Courses window (peak memory, against 400 MB); the same
// 150-megapixel scan as a TIFF and as a BMP through the Course Map window, printing and the Courses
// window (peak memory, against 400 MB and beside Qt's plain decode). Those alone:
// bench_large_pictures [folder] --near-the-ceiling. Also: a 150-megapixel PNG (a scan at 1200 dpi),
// whose peak memory is set against one plain full decode of the same file; a 90-megapixel PNG of 16
// bits a channel, which must be shown; a floating-point TIFF with transparency, whose peak memory is
// set against one decode of the same pixels in an 8-bit TIFF; and a multi-page TIFF and an animated
// GIF at two frame counts, whose time per frame must not grow with the count. Run by hand, headless:
//   bench_large_pictures [folder] [frames]
// The PNGs take a while to make; they are kept in the folder (a temporary one by default) and reused.
// The many-frame pictures have `frames` (10,000 by default) and four times as many. Each measurement
// runs in a process of its own, so that its peak memory is its own.

#include "app/ProgramFolder.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseMapWindow.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/BmpWriter.h"
#include "imaging/FullResolution.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/PictureReader.h"
#include "imaging/ZoomingPictureView.h"
#include "printing/PrintCourseWindow.h"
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
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <png.h>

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

constexpr int hugeDeepSide = 12600;

// A smooth 16-bit grey-blue scan of 12,600 x 12,600 (159 megapixels, just under the ceiling),
// written a row at a time: held whole at 16 bits it would take 1.3 GB.
void writeHugeDeepPng(const QString& path)
{
    const QString part = path + QStringLiteral(".part");
    FILE* file = std::fopen(QFile::encodeName(part).constData(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!file || !png || !info || setjmp(png_jmpbuf(png)))
        qFatal("cannot write the 12,600 x 12,600 PNG");
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, hugeDeepSide, hugeDeepSide, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(hugeDeepSide) * 6);
    for (int y = 0; y < hugeDeepSide; ++y) {
        for (int x = 0; x < hugeDeepSide; ++x) {
            const bool ink = (x / 50 + y / 50) % 89 == 0;
            const quint16 channels[3] = {quint16(ink ? 3000 : 60000 - x * 2), quint16(ink ? 3000 : 60000 - y * 2),
                                         quint16(ink ? 3500 : 52000)};
            for (int c = 0; c < 3; ++c) {
                row[size_t(x) * 6 + size_t(c) * 2] = png_byte(channels[c] >> 8);
                row[size_t(x) * 6 + size_t(c) * 2 + 1] = png_byte(channels[c] & 0xFF);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    if (!QFile::rename(part, path))
        qFatal("cannot write the 12,600 x 12,600 PNG");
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

// A program folder whose library holds one course, its picture at picture.
void makeLibrary(const QString& folder, const QString& picture)
{
    setProgramFolderForTesting(folder);
    shared.ImagePath = folder;
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    Prompts::startAnswering();
    CourseDatabase database;
    database.open();
    QSqlQuery insert(database.database());
    insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values ('Jumpers.jpg', ?)"));
    insert.addBindValue(picture);
    if (!insert.exec())
        qFatal("cannot make the library");
}

// Events handled until the Course Map window's view shows what is in sight sharp.
void waitUntilSharp(ZoomingPictureView* view)
{
    QElapsedTimer waiting;
    waiting.start();
    while (!view->isSharp()) {
        if (waiting.elapsed() > 120000)
            qFatal("the Course Map window never read the part in sight");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    view->viewport()->repaint();
}

// In a process of its own: the Course Map window opened on a course kept at full resolution, as
// a double-click on the Courses window's picture opens it, to its first view painted; then 1:1
// and the far corner at 1:1, each to the part in sight read. Prints the three times and the
// peak memory.
int measureCourseMap(const QString& stored)
{
    QTemporaryDir programFolder;
    makeLibrary(programFolder.path(), stored);
    shared.ImagePath = QFileInfo(stored).absolutePath();
    WindowRegistry& registry = WindowRegistry::instance();
    auto* courses = registry.show<CoursesWindow>();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    const double processorBefore = processorMilliseconds(RUSAGE_SELF);
    CourseMapWindow::open(courses, stored);
    auto* window = registry.find<CourseMapWindow>();
    if (!window || window->shownPath() != FullResolution::pathFor(stored))
        qFatal("the Course Map window did not open on the full-resolution copy");
    window->picture->viewport()->repaint();
    const double firstView = timer.nsecsElapsed() / 1e6;
    const double firstViewProcessor = processorMilliseconds(RUSAGE_SELF) - processorBefore;

    timer.start();
    window->cmdActualSize->click();
    waitUntilSharp(window->picture);
    const double actualSize = timer.nsecsElapsed() / 1e6;

    timer.start();
    window->picture->horizontalScrollBar()->setValue(window->picture->horizontalScrollBar()->maximum());
    window->picture->verticalScrollBar()->setValue(window->picture->verticalScrollBar()->maximum());
    waitUntilSharp(window->picture);
    const double farCorner = timer.nsecsElapsed() / 1e6;
    std::printf("%.1f %.1f %.1f %.0f %.1f\n", firstView, actualSize, farCorner, peakResidentMegabytes(),
                firstViewProcessor);
    registry.unloadAll();
    return 0;
}

// In a process of its own: the course printed to a PDF file from the print window, as the
// toolbar's Print opens it, from its full-resolution copy. Prints the time of Print and the peak
// memory.
int measurePrint(const QString& stored)
{
    QTemporaryDir programFolder;
    makeLibrary(programFolder.path(), stored);
    shared.ImagePath = QFileInfo(stored).absolutePath();
    WindowRegistry& registry = WindowRegistry::instance();
    auto* courses = registry.show<CoursesWindow>();
    courses->Toolbar1->ButtonClick(courses->Toolbar1->button(QStringLiteral("Print")));
    auto* window = registry.find<PrintCourseWindow>();
    if (!window || window->fullResolution().isNull())
        qFatal("the print window did not find the picture kept at full resolution");
    Prompts::setNextPrintFile(programFolder.filePath(QStringLiteral("course.pdf")));
    QElapsedTimer timer;
    timer.start();
    window->btnPrint->click();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (!Prompts::shownMessages().isEmpty())
        qFatal("printing failed: %s", qPrintable(Prompts::shownMessages().constLast().text));
    std::printf("%.1f %.0f\n", elapsed, peakResidentMegabytes());
    registry.unloadAll();
    return 0;
}

// In a process of its own: the decode the Course Map window's first view needs, alone, through
// Kestrova's reader (scaled as it reads) and through Qt's (whole, then scaled). Prints both times
// and this process's peak memory.
int measureScaledDecode(const QString& picture)
{
    const QSize needed(2048, 2048);
    QElapsedTimer timer;
    timer.start();
    const double processorBefore = processorMilliseconds(RUSAGE_SELF);
    const QImage ours = PictureReader::read(picture, needed);
    const double oursTime = timer.nsecsElapsed() / 1e6;
    const double oursProcessor = processorMilliseconds(RUSAGE_SELF) - processorBefore;
    const double oursPeak = peakResidentMegabytes();
    timer.start();
    QImageReader reader(picture);
    reader.setAllocationLimit(0);
    reader.setScaledSize(reader.size().scaled(needed, Qt::KeepAspectRatio));
    const QImage qts = reader.read();
    const double qtTime = timer.nsecsElapsed() / 1e6;
    if (ours.isNull() || qts.isNull())
        qFatal("scaled decode failed");
    std::printf("%.1f %.0f %.1f %.0f %.1f\n", oursTime, oursPeak, qtTime, peakResidentMegabytes(), oursProcessor);
    return 0;
}

// In a process of its own: the Courses window opened on a library whose one course's picture is
// the file, to that picture shown. Prints the time and the peak memory.
int measureCoursesWindow(const QString& picture)
{
    QTemporaryDir programFolder;
    makeLibrary(programFolder.path(), picture);
    QElapsedTimer timer;
    timer.start();
    auto* window = WindowRegistry::instance().show<CoursesWindow>();
    while (!window->showsFullPicture())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    window->repaint();
    if (window->imgCourse->pixmap().isNull())
        qFatal("the Courses window shows no picture");
    std::printf("%.1f %.0f\n", timer.nsecsElapsed() / 1e6, peakResidentMegabytes());
    WindowRegistry::instance().unloadAll();
    return 0;
}

// A course in the folder maps, stored at the window's size, kept at full resolution as the scan.
// Returns the stored picture's path.
QString keptAtFullResolution(const QString& maps, const QString& scan)
{
    QDir().mkpath(maps + QStringLiteral("/Full resolution"));
    const QString stored = maps + QStringLiteral("/Jumpers.jpg");
    if (!QFile::exists(stored)) {
        QImage small(700, 1050, QImage::Format_RGB32);
        small.fill(QColor(244, 243, 238));
        if (!small.save(stored, "JPEG"))
            qFatal("cannot write the stored picture");
    }
    const QString full = FullResolution::pathFor(stored);
    if (!QFileInfo::exists(full) && !QFile::link(scan, full))
        qFatal("cannot keep the scan as the full-resolution copy");
    return stored;
}

// The 150-megapixel scan as a TIFF (LZW, in strips, as Qt writes it) and as a 24-bit BMP, made
// from the PNG once and kept.
void writeScanAsTiffAndBmp(const QString& png, const QString& tiff, const QString& bmp)
{
    QImageReader reader(png);
    reader.setAllocationLimit(0);
    const QImage scan = reader.read().convertToFormat(QImage::Format_RGB32);
    if (scan.isNull())
        qFatal("cannot read the large PNG: %s", qPrintable(reader.errorString()));
    QImageWriter tiffWriter(tiff + QStringLiteral(".part"), "tiff");
    tiffWriter.setCompression(1);
    if (!tiffWriter.write(scan) || !QFile::rename(tiff + QStringLiteral(".part"), tiff))
        qFatal("cannot write the large TIFF: %s", qPrintable(tiffWriter.errorString()));
    QFile bmpFile(bmp + QStringLiteral(".part"));
    if (!bmpFile.open(QIODevice::WriteOnly) || !writeRgbBmp(scan, &bmpFile) || !bmpFile.flush()
        || !QFile::rename(bmp + QStringLiteral(".part"), bmp))
        qFatal("cannot write the large BMP");
}

// The Course Map window, printing and the Courses window on the scan as a TIFF and as a BMP, each
// against 400 MB and beside one plain decode of the file by Qt's reader.
void measureTiffAndBmpNearTheCeiling(const QString& folder, const QString& png)
{
    const QString tiff = folder + QStringLiteral("/scan1200dpi.tif");
    const QString bmp = folder + QStringLiteral("/scan1200dpi.bmp");
    if (!QFile::exists(tiff) || !QFile::exists(bmp)) {
        std::printf("making the %d x %d scan as a TIFF and a BMP in %s ...\n", pngWidth, pngHeight,
                    qPrintable(folder));
        std::fflush(stdout);
        writeScanAsTiffAndBmp(png, tiff, bmp);
    }
    for (const auto& [kind, scan] : {std::make_pair("TIFF", tiff), std::make_pair("BMP", bmp)}) {
        const QString stored = keptAtFullResolution(folder + QStringLiteral("/maps-") + QString::fromLatin1(kind).toLower(),
                                                    scan);
        runChild({QStringLiteral("--decode"), scan}); // into the page cache
        const QList<QByteArray> decoded = runChild({QStringLiteral("--decode"), scan});
        const QList<QByteArray> map = runChild({QStringLiteral("--course-map"), stored});
        const QList<QByteArray> printed = runChild({QStringLiteral("--print"), stored});
        const QList<QByteArray> courses = runChild({QStringLiteral("--courses-window"), scan});
        const double qtPeak = decoded.value(1).toDouble();
        std::printf("The %.0f-megapixel scan as a %s, %lld MB; load average %s\n", pngWidth * double(pngHeight) / 1e6,
                    kind, QFile(scan).size() >> 20, qPrintable(loadAverage()));
        std::printf("  one plain decode, Qt's reader  %8.1f ms  peak %6.0f MB\n", decoded.value(0).toDouble(), qtPeak);
        std::printf("  Course Map window, first view  %8.1f ms; 1:1 %.1f ms; far corner %.1f ms\n",
                    map.value(0).toDouble(), map.value(1).toDouble(), map.value(2).toDouble());
        std::printf("  Course Map window              peak %6.0f MB (target <= 400), ratio %.2f to the plain decode\n",
                    map.value(3).toDouble(), map.value(3).toDouble() / qtPeak);
        std::printf("  Print                          %8.1f ms  peak %6.0f MB (target <= 400)\n",
                    printed.value(0).toDouble(), printed.value(1).toDouble());
        std::printf("  Courses window, picture shown  %8.1f ms  peak %6.0f MB (target <= 400)\n",
                    courses.value(0).toDouble(), courses.value(1).toDouble());
        std::fflush(stdout);
    }
}

// The Course Map window on a 150-megapixel copy and the Courses window on a 159-megapixel 16-bit
// PNG, each against 400 MB; then the same scan as a TIFF and a BMP.
void measureNearTheCeiling(const QString& folder, const QString& png)
{
    const QString stored = keptAtFullResolution(folder + QStringLiteral("/maps"), png);
    const QString full = FullResolution::pathFor(stored);

    runChild({QStringLiteral("--scaled-decode"), full}); // into the page cache
    const QList<QByteArray> decoded = runChild({QStringLiteral("--scaled-decode"), full});
    const QList<QByteArray> map = runChild({QStringLiteral("--course-map"), stored});
    const double scaledDecode = decoded.value(0).toDouble();
    std::printf("Course Map window on a %d x %d full-resolution copy (%.0f megapixels)\n", pngWidth, pngHeight,
                pngWidth * double(pngHeight) / 1e6);
    std::printf("  one scaled decode, Kestrova's  %8.1f ms  peak %6.0f MB\n", scaledDecode,
                decoded.value(1).toDouble());
    std::printf("  one scaled decode, Qt's        %8.1f ms  (peak of both %s MB)\n", decoded.value(2).toDouble(),
                decoded.value(3).constData());
    std::printf("  first view                     %8.1f ms  ratio %.2f to Kestrova's scaled decode (target <= 1.0)\n",
                map.value(0).toDouble(), map.value(0).toDouble() / scaledDecode);
    std::printf("  processor time: scaled decode %.1f ms, first view %.1f ms, ratio %.2f; load average %s\n",
                decoded.value(4).toDouble(), map.value(4).toDouble(),
                map.value(4).toDouble() / decoded.value(4).toDouble(), qPrintable(loadAverage()));
    std::printf("  1:1, the part in sight read    %8.1f ms\n", map.value(1).toDouble());
    std::printf("  the far corner at 1:1          %8.1f ms\n", map.value(2).toDouble());
    std::printf("  peak memory                              %6.0f MB (target <= 400)\n", map.value(3).toDouble());
    const QList<QByteArray> printed = runChild({QStringLiteral("--print"), stored});
    std::printf("Printing that course to a PDF file from its full-resolution copy\n");
    std::printf("  Print                          %8.1f ms  peak %6.0f MB (target <= 400)\n",
                printed.value(0).toDouble(), printed.value(1).toDouble());
    std::fflush(stdout);

    const QString hugeDeep = folder + QStringLiteral("/scan12600-16bit.png");
    if (!QFile::exists(hugeDeep)) {
        std::printf("making a %d x %d PNG of 16 bits a channel in %s ...\n", hugeDeepSide, hugeDeepSide,
                    qPrintable(folder));
        std::fflush(stdout);
        writeHugeDeepPng(hugeDeep);
    }
    runChild({QStringLiteral("--courses-window"), hugeDeep}); // into the page cache
    const QList<QByteArray> courses = runChild({QStringLiteral("--courses-window"), hugeDeep});
    std::printf("Courses window on a %d x %d PNG of 16 bits a channel (%.0f megapixels), %lld MB\n", hugeDeepSide,
                hugeDeepSide, hugeDeepSide * double(hugeDeepSide) / 1e6, QFile(hugeDeep).size() >> 20);
    std::printf("  to its picture shown           %8.1f ms  peak %6.0f MB (target <= 400)\n",
                courses.value(0).toDouble(), courses.value(1).toDouble());
    std::fflush(stdout);

    measureTiffAndBmpNearTheCeiling(folder, png);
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
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--course-map"))
        return measureCourseMap(arguments[2]);
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--scaled-decode"))
        return measureScaledDecode(arguments[2]);
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--print"))
        return measurePrint(arguments[2]);
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--courses-window"))
        return measureCoursesWindow(arguments[2]);
    const bool nearTheCeilingOnly = arguments.contains(QStringLiteral("--near-the-ceiling"));

    const QString folder = arguments.size() > 1 && !arguments[1].startsWith(QStringLiteral("--"))
        ? arguments[1]
        : QDir::tempPath() + QStringLiteral("/kestrova-bench-large");
    const int frames = arguments.size() > 2 ? qMax(1, arguments[2].toInt()) : 10000;
    const int frameCounts[] = {frames, 4 * frames};
    QDir().mkpath(folder);
    const QString png = folder + QStringLiteral("/scan1200dpi.png");
    if (!QFile::exists(png)) {
        std::printf("making a %d x %d PNG in %s ...\n", pngWidth, pngHeight, qPrintable(folder));
        std::fflush(stdout);
        writeLargePng(png);
    }
    if (nearTheCeilingOnly) {
        measureNearTheCeiling(folder, png);
        return 0;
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

    measureNearTheCeiling(folder, png);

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
