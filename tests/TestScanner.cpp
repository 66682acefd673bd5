#include "app/AppError.h"
#include "imaging/Scanner.h"
#include "support/SaneTestBackend.h"

#include <QProcess>
#include <QtConcurrent>
#include <QtTest>

#include <chrono>
#include <optional>

#include <pthread.h>
#include <unistd.h>

namespace {

// What a backend's reader thread shows the test.
struct ReaderThread
{
    std::atomic<bool> started{false};
    std::atomic<bool> workDone{false};
};

// A reader as SANE's backends write theirs: cancellable at any instant, then a stretch of work
// with no cancellation point in it (filling a buffer), then a wait for the device. Left out of
// AddressSanitizer, like the backends: a cancelled thread's frames are unwound without it.
__attribute__((no_sanitize("address"))) void* readLikeABackend(void* state)
{
    auto* reader = static_cast<ReaderThread*>(state);
    int oldType = 0;
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &oldType);
    reader->started = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
    }
    reader->workDone = true;
    for (;;)
        pause(); // a cancellation point
}

QStringList namesOf(const QList<ScannerDevice>& devices)
{
    QStringList names;
    for (const ScannerDevice& device : devices)
        names << device.name;
    return names;
}

// One page from test:0 as its settings stand, with the resolution and area given.
QImage scanOnce(int dpi = 50, const QRectF& area = QRectF(0, 0, 40, 30))
{
    ScannerLibrary library;
    Scanner scanner(library.devices().value(0));
    scanner.setResolution(dpi);
    scanner.setArea(area);
    return scanner.scanPage();
}

// Pixels along a side of the area in millimetres: the device counts whole ones.
int pixels(double millimetres, int dpi)
{
    return int(millimetres / 25.4 * dpi);
}

// scanimage's PNM output for the scan. The test backend can hang scanimage as it ends a page (it
// cancels its reader thread at any instant, even inside the allocator), so a scan that does not
// end is tried again.
QByteArray scanimageOutput(const QStringList& arguments)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess scanimage;
        scanimage.start(QStringLiteral("scanimage"), arguments);
        if (scanimage.waitForFinished(10000))
            return scanimage.exitCode() == 0 ? scanimage.readAllStandardOutput() : QByteArray();
        scanimage.kill();
        scanimage.waitForFinished();
    }
    return QByteArray();
}

// The same scan through scanimage, as RGB32. Its PNM output is read here by hand: 16-bit samples
// come most significant byte first, and a set bit of a black-and-white page is black.
QImage scannedByScanimage(int dpi, const QSizeF& area)
{
    QByteArray output = scanimageOutput({QStringLiteral("--device-name=test:0"), QStringLiteral("--format=pnm"),
                                         QStringLiteral("--resolution=%1").arg(dpi), QStringLiteral("-x"),
                                         QString::number(area.width()), QStringLiteral("-y"),
                                         QString::number(area.height())});
    if (output.isEmpty())
        return QImage();
    QList<QByteArray> header;
    while (header.size() < (output.startsWith("P4") ? 3 : 4)) {
        const qsizetype end = output.indexOf('\n');
        const QByteArray line = output.left(end);
        output.remove(0, end + 1);
        if (!line.startsWith('#'))
            header << line.split(' ');
    }
    const QByteArray kind = header.value(0);
    const int width = header.value(1).toInt();
    const int height = header.value(2).toInt();
    const int bytesPerSample = header.value(3).toInt() > 255 ? 2 : 1;
    const int samples = kind == "P6" ? 3 : 1;
    QImage page(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int value[3] = {};
            if (kind == "P4") {
                const uchar byte = uchar(output.at(y * ((width + 7) / 8) + x / 8));
                value[0] = (byte >> (7 - x % 8)) & 1 ? 0 : 255;
            } else {
                for (int s = 0; s < samples; ++s)
                    value[s] = uchar(output.at(((qsizetype(y) * width + x) * samples + s) * bytesPerSample));
            }
            page.setPixel(x, y, samples == 3 ? qRgb(value[0], value[1], value[2]) : qRgb(value[0], value[0], value[0]));
        }
    }
    return page;
}

// Every pixel of the picture in one colour; which, or "mixed".
QString solidColourOf(const QImage& page)
{
    const QRgb first = page.pixel(0, 0);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) != first)
                return QStringLiteral("mixed");
    return QColor(first).name();
}

}

class TestScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void devicesConnected_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("anyScanner");
        QTest::addColumn<QStringList>("devices");
        QTest::newRow("two") << QStringList() << true << QStringList{"test:0", "test:1"};
        QTest::newRow("one") << QStringList{"number_of_devices 1"} << true << QStringList{"test:0"};
        QTest::newRow("none") << QStringList() << false << QStringList();
    }
    void devicesConnected()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, anyScanner);
        QFETCH(QStringList, devices);
        const SaneTestBackend backend(settings, anyScanner);
        ScannerLibrary library;
        const QList<ScannerDevice> found = library.devices();
        QCOMPARE(namesOf(found), devices);
        for (const ScannerDevice& device : found)
            QCOMPARE(device.description(), QStringLiteral("Noname frontend-tester (%1)").arg(device.name));
    }

    void settingsTheDeviceOffers()
    {
        const SaneTestBackend backend;
        ScannerLibrary library;
        Scanner scanner(library.devices().value(1));
        QCOMPARE(scanner.device().name, QStringLiteral("test:1"));
        QCOMPARE(scanner.sources(), (QStringList{"Flatbed", "Automatic Document Feeder"}));
        QCOMPARE(scanner.modes(), (QStringList{"Gray", "Color"}));
        QCOMPARE(scanner.mode(), QStringLiteral("Gray"));
        // Any value from 1 to 1200: the usual ones, and the one set now.
        QCOMPARE(scanner.resolutions(), (QList<int>{75, 100, 150, 200, 300, 400, 600, 1200}));
        QCOMPARE(scanner.largestArea(), QRectF(0, 0, 200, 200));

        scanner.setMode(QStringLiteral("Color"));
        scanner.setSource(QStringLiteral("Automatic Document Feeder"));
        scanner.setResolution(300);
        scanner.setArea(QRectF(10, 20, 105, 148));
        QCOMPARE(scanner.mode(), QStringLiteral("Color"));
        QCOMPARE(scanner.source(), QStringLiteral("Automatic Document Feeder"));
        QCOMPARE(scanner.resolution(), 300);
        QCOMPARE(scanner.area(), QRectF(10, 20, 105, 148));
    }

    void aSettingTheDeviceRefuses()
    {
        const SaneTestBackend backend;
        ScannerLibrary library;
        Scanner scanner(library.devices().value(0));
        try {
            scanner.setMode(QStringLiteral("Infrared"));
            QFAIL("an unknown mode was taken");
        } catch (const AppError& error) {
            QCOMPARE(error.number(), ScannerError::DeviceFailed);
            QVERIFY2(error.description().startsWith(QStringLiteral("The scanner would not take \"Infrared\"")),
                     qPrintable(error.description()));
        }
        QCOMPARE(scanner.mode(), QStringLiteral("Gray"));
    }

    // Each layout a device may send becomes the page scanimage, SANE's own command-line program,
    // makes of the same scan, in the form its mode calls for.
    void pageLayouts_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("width");
        QTest::newRow("grey") << QStringList() << int(QImage::Format_Grayscale8) << 157;
        QTest::newRow("grey, 16 bits") << QStringList{"depth 16"} << int(QImage::Format_Grayscale8) << 157;
        QTest::newRow("black and white") << QStringList{"depth 1"} << int(QImage::Format_Mono) << 157;
        QTest::newRow("colour") << QStringList{"mode Color"} << int(QImage::Format_RGB32) << 157;
        QTest::newRow("colour, 16 bits") << QStringList{"mode Color", "depth 16"} << int(QImage::Format_RGB32) << 157;
        QTest::newRow("colour, one colour at a time")
            << QStringList{"mode Color", "three-pass true"} << int(QImage::Format_RGB32) << 157;
        QTest::newRow("colour, one at a time, blue first")
            << QStringList{"mode Color", "three-pass true", "three-pass-order BGR"} << int(QImage::Format_RGB32) << 157;
        QTest::newRow("a few bytes at a time")
            << QStringList{"read-limit true", "read-limit-size 7"} << int(QImage::Format_Grayscale8) << 157;
    }
    void pageLayouts()
    {
        QFETCH(QStringList, settings);
        QFETCH(int, format);
        QFETCH(int, width);
        const SaneTestBackend backend(settings + QStringList{"test-picture \"Color pattern\""});
        const QImage page = scanOnce(100, QRectF(0, 0, 40, 30));
        QCOMPARE(page.format(), QImage::Format(format));
        QCOMPARE(page.size(), QSize(width, pixels(30, 100)));
        QCOMPARE(solidColourOf(page), QStringLiteral("mixed"));
        QCOMPARE(page.convertToFormat(QImage::Format_RGB32), scannedByScanimage(100, QSizeF(40, 30)));
    }

    // Bytes at the end of each line that hold no pixels: scanimage writes them as pixels, so the
    // page is the one scanned without them, short of the pixels lost.
    void pixelsLostAtTheLinesEnd()
    {
        QImage whole;
        {
            const SaneTestBackend backend({"mode Color", "test-picture \"Color pattern\""});
            whole = scanOnce(100, QRectF(0, 0, 40, 30));
        }
        const SaneTestBackend backend({"mode Color", "test-picture \"Color pattern\"", "ppl-loss 7"});
        const QImage page = scanOnce(100, QRectF(0, 0, 40, 30));
        QCOMPARE(page.size(), QSize(whole.width() - 7, whole.height()));
        QCOMPARE(page, whole.copy(0, 0, page.width(), page.height()));
    }

    // A hand scanner knows the page's length only at its end.
    void pageOfUnknownLength()
    {
        const SaneTestBackend backend({"hand-scanner true", "test-picture \"Solid white\""});
        ScannerLibrary library;
        Scanner scanner(library.devices().value(0));
        scanner.setResolution(100);
        std::atomic<double> progress{0};
        const QImage page = scanner.scanPage(&progress);
        QCOMPARE(progress.load(), -1.0);
        QCOMPARE(page.width(), pixels(110, 100)); // its fixed width
        QVERIFY2(page.height() > 0, "no lines");
        QCOMPARE(solidColourOf(page), QStringLiteral("#ffffff"));
    }

    void progressFollowsThePage()
    {
        const SaneTestBackend backend({"read-limit true", "read-limit-size 4096", "read-delay true",
                                       "read-delay-duration 1000"});
        ScannerLibrary library;
        Scanner scanner(library.devices().value(0));
        scanner.setResolution(300);
        scanner.setArea(QRectF(0, 0, 100, 100));
        std::atomic<double> progress{0};
        QList<double> seen;
        QFuture<QImage> scan = QtConcurrent::run([&] { return scanner.scanPage(&progress); });
        while (!scan.isFinished()) {
            if (seen.isEmpty() || seen.constLast() != progress)
                seen << progress;
            QThread::msleep(1);
        }
        QCOMPARE(scan.result().size(), QSize(pixels(100, 300), pixels(100, 300)));
        QCOMPARE(progress.load(), 1.0);
        QVERIFY2(seen.size() > 2, "no progress was seen on the way");
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    }

    void failureInTheMiddleOfAScan_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("words");
        QTest::newRow("jam") << "SANE_STATUS_JAMMED" << "The paper is jammed in the scanner.";
        QTest::newRow("feeder empty") << "SANE_STATUS_NO_DOCS" << "There is no paper in the scanner's document feeder.";
        QTest::newRow("cover open") << "SANE_STATUS_COVER_OPEN" << "The scanner's cover is open.";
        QTest::newRow("unplugged") << "SANE_STATUS_IO_ERROR" << "The scanner stopped answering.";
        QTest::newRow("busy") << "SANE_STATUS_DEVICE_BUSY" << "The scanner is busy";
        QTest::newRow("out of memory") << "SANE_STATUS_NO_MEM" << "There is not enough memory for this scan.";
        QTest::newRow("ended at once") << "SANE_STATUS_EOF" << "The scanner sent no picture.";
    }
    void failureInTheMiddleOfAScan()
    {
        QFETCH(QString, status);
        QFETCH(QString, words);
        const SaneTestBackend backend({QStringLiteral("read-status-code \"%1\"").arg(status)});
        try {
            const QImage page = scanOnce(100, QRectF(0, 0, 100, 100));
            QFAIL(qPrintable(QStringLiteral("a %1 x %2 page came back").arg(page.width()).arg(page.height())));
        } catch (const AppError& error) {
            QCOMPARE(error.number(), ScannerError::DeviceFailed);
            QVERIFY2(error.description().startsWith(QStringLiteral("The scan did not finish. ") + words),
                     qPrintable(error.description()));
        }
        // The device is free again for the next page.
        const SaneTestBackend fine;
        QCOMPARE(scanOnce().size(), QSize(pixels(40, 50), pixels(30, 50)));
    }

    void cancelledWhileReading_data()
    {
        QTest::addColumn<QStringList>("settings");
        const QStringList slowly{"read-limit true", "read-limit-size 512", "read-delay true", "read-delay-duration 20000"};
        QTest::newRow("asking for data") << slowly;
        QTest::newRow("waiting for data") << slowly + QStringList{"select-fd true"};
    }
    void cancelledWhileReading()
    {
        QFETCH(QStringList, settings);
        const SaneTestBackend backend(settings);
        ScannerLibrary library;
        Scanner scanner(library.devices().value(0));
        scanner.setResolution(100);
        scanner.setArea(QRectF(0, 0, 200, 200)); // 787 x 787: about 30 s at this pace
        std::atomic<double> progress{0};
        QElapsedTimer clock;
        clock.start();
        QFuture<QImage> scan = QtConcurrent::run([&] { return scanner.scanPage(&progress); });
        QTRY_VERIFY(progress > 0);
        scanner.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), 5000);
        QVERIFY(scan.result().isNull());
        QVERIFY2(clock.elapsed() < 10000, "the cancel was not seen until the end of the page");

        // And the next scan runs whole.
        std::atomic<double> again{0};
        scanner.setArea(QRectF(0, 0, 10, 10));
        QCOMPARE(scanner.scanPage(&again).size(), QSize(pixels(10, 100), pixels(10, 100)));
    }
    // A backend's reader thread asks to be cancellable at any instant, and is cancelled at the end
    // of every page. It must stop only where it waits, never in the middle of its work: inside the
    // allocator, that would leave it locked for every other thread.
    void readerThreadsStopOnlyWhereTheyWait()
    {
        ReaderThread reader;
        pthread_t thread;
        QCOMPARE(pthread_create(&thread, nullptr, readLikeABackend, &reader), 0);
        while (!reader.started)
            QThread::yieldCurrentThread();
        QCOMPARE(pthread_cancel(thread), 0);
        void* result = nullptr;
        QCOMPARE(pthread_join(thread, &result), 0);
        QCOMPARE(result, PTHREAD_CANCELED);
        QVERIFY(reader.workDone);
    }
};

QTEST_GUILESS_MAIN(TestScanner)
#include "TestScanner.moc"
