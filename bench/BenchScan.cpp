// Scanning a page through the scan window to the Load Image window, next to the road a user could
// take by hand: scanimage reading the same page to a file, then the toolbar's "Load" opening that
// file in the Load Image window. The road by hand is timed with each of the file formats scanimage
// writes that Kestrova opens, and judged by the fastest of them. On SANE's test backend, which
// hands a page over almost at once, so that the figures are Kestrova's own work: the largest page
// it offers (200 x 200 mm), in colour at 600 dpi (about 22 megapixels) and at 1200 dpi. Run by
// hand, headless:
//   bench_scan [rounds]
// (rounds of three runs a side at 600 dpi, default 3; one run at 1200 dpi). Needs scanimage
// (package sane-utils) on the PATH. Each measurement runs in a process of its own, so that its
// peak memory is its own.

#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScanDialog.h"
#include "imaging/ScanWindow.h"
#include "imaging/ScratchImages.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int pageMillimetres = 200;

double rawPageMegabytes(int dpi)
{
    const double side = pageMillimetres / 25.4 * dpi;
    return side * side * 3 / (1024.0 * 1024.0);
}

// The test backend's own folder: one device, a page with something on it.
void writeScannerSettings(const QString& folder)
{
    QFile dll(folder + QStringLiteral("/dll.conf"));
    QFile test(folder + QStringLiteral("/test.conf"));
    if (!dll.open(QIODevice::WriteOnly) || !test.open(QIODevice::WriteOnly))
        qFatal("cannot write the scanner settings");
    dll.write("test\n");
    test.write("number_of_devices 1\ntest-picture \"Color pattern\"\n");
}

// The peak memory when the Load Image window is made: what the scan itself took, before that
// window reads the page back.
class ScanPeak : public QObject
{
public:
    double megabytes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && watched->objectName() == QLatin1String("frmLoadForm")
            && megabytes == 0)
            megabytes = peakResidentMegabytes();
        return false;
    }
};

// Scan pressed to the Load Image window shown with the page. Prints the median time, the
// resident memory before the first scan, the peak of the scan itself and the peak of it all.
int measureScanWindow(const QString& folder, int dpi, int runs)
{
    shared.ImagePath = folder;
    Prompts::startAnswering();
    WindowRegistry& registry = WindowRegistry::instance();
    ScanPeak scanPeak;
    qApp->installEventFilter(&scanPeak);
    const double before = residentMegabytes();
    std::vector<double> times;
    QSize page;
    for (int run = 0; run < runs; ++run) {
        shared.ImageSource = ImageSourceCode::Scanner;
        ScanWindow* window = registry.show<ScanWindow>();
        Prompts::setNextDialogAnswer([dpi](QDialog& dialog) {
            auto& scan = dynamic_cast<ScanDialog&>(dialog);
            scan.cboPageSize->setCurrentIndex(0); // the whole scan area
            scan.cboResolution->setCurrentIndex(scan.cboResolution->findData(dpi));
            scan.btnScan->click();
        });
        QElapsedTimer timer;
        timer.start();
        window->btnScan->click();
        LoadImageWindow* load = registry.find<LoadImageWindow>();
        if (!load)
            qFatal("the scan did not reach the Load Image window: %s",
                   qPrintable(Prompts::shownMessages().value(0).text));
        load->Picture1->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
        page = QImageReader(scratchImagePath(ScratchImage::Unedited)).size();
        registry.unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("%.1f %.0f %.0f %d %d %.0f\n", median(times), before, peakResidentMegabytes(), page.width(),
                page.height(), scanPeak.megabytes);
    return 0;
}

// The toolbar's "Load" on a file: the image entry window copies it, the Load Image window
// prepares it.
int measureLoad(const QString& folder, const QString& file, int runs)
{
    shared.ImagePath = folder;
    WindowRegistry& registry = WindowRegistry::instance();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        shared.ImageSource = ImageSourceCode::ImageFile;
        shared.PendingImagePath = file;
        shared.ScaleDivisor = 20;
        QElapsedTimer timer;
        timer.start();
        ImageEntryWindow::open();
        LoadImageWindow* load = registry.find<LoadImageWindow>();
        if (!load || load->WorkImage.isNull())
            qFatal("the Load Image window did not open %s", qPrintable(file));
        load->Picture1->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
        registry.unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("%.1f %.0f\n", median(times), peakResidentMegabytes());
    return 0;
}

// The formats scanimage writes that the toolbar's Load opens (its raw PNM is not one of them):
// uncompressed in a TIFF, compressed losslessly and with loss.
constexpr const char* byHandFormats[][2] = {{"tiff", "tif"}, {"png", "png"}, {"jpeg", "jpg"}};

// scanimage writing the page to a file of the format Kestrova opens; the median wall time.
double scanimageMilliseconds(const QString& file, const QString& format, int dpi, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(file);
        QProcess scanimage;
        QElapsedTimer timer;
        timer.start();
        scanimage.start(QStringLiteral("scanimage"),
                        {QStringLiteral("--device-name=test:0"), QStringLiteral("--mode=Color"),
                         QStringLiteral("--resolution=%1").arg(dpi), QStringLiteral("-x"),
                         QString::number(pageMillimetres), QStringLiteral("-y"), QString::number(pageMillimetres),
                         QStringLiteral("--format=%1").arg(format), QStringLiteral("--output-file=%1").arg(file)});
        // The test device hangs scanimage now and then as it ends a page; such a run is not counted.
        if (!scanimage.waitForFinished(60000)) {
            scanimage.kill();
            scanimage.waitForFinished();
            --run;
            continue;
        }
        if (scanimage.exitCode() != 0)
            qFatal("scanimage failed: %s", scanimage.readAllStandardError().constData());
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// Rounds of Kestrova's scans and each road by hand in turn, so that all see the same machine;
// each figure is the median of its rounds' medians.
void compare(const QString& folder, int dpi, int rounds, int runs)
{
    struct ByHand
    {
        QString format;
        std::vector<double> scanimage;
        std::vector<double> load;
        qint64 bytes = 0;
        double total() const { return median(scanimage) + median(load); }
    };
    std::vector<ByHand> roads;
    for (const auto& format : byHandFormats) {
        roads.emplace_back();
        roads.back().format = QLatin1String(format[0]);
    }
    QList<QByteArray> ours;
    std::vector<double> scanTimes;
    const QString count = QString::number(runs);
    for (int round = 0; round < rounds; ++round) {
        ours = runChild({QStringLiteral("--scan"), folder, QString::number(dpi), count});
        scanTimes.push_back(ours.value(0).toDouble());
        for (size_t i = 0; i < roads.size(); ++i) {
            ByHand& road = roads[i];
            const QString file = folder + QStringLiteral("/page.") + QLatin1String(byHandFormats[i][1]);
            road.scanimage.push_back(scanimageMilliseconds(file, road.format, dpi, runs));
            road.bytes = QFile(file).size();
            road.load.push_back(runChild({QStringLiteral("--load"), folder, file, count}).value(0).toDouble());
            QFile::remove(file);
        }
    }
    const ByHand& fastest = *std::min_element(roads.begin(), roads.end(), [](const ByHand& a, const ByHand& b) {
        return a.total() < b.total();
    });
    const double scanTime = median(scanTimes);
    const double byHand = fastest.total();
    const double raw = rawPageMegabytes(dpi);
    const double before = ours.value(1).toDouble();
    const double peak = ours.value(2).toDouble();
    const double scanPeak = ours.value(5).toDouble();
    std::printf("%d dpi, %s x %s pixels, raw page %.0f MB; %d rounds of %d runs\n", dpi, ours.value(3).constData(),
                ours.value(4).constData(), raw, rounds, runs);
    std::printf("  %-46s %8.1f ms\n", "Scan pressed to Load Image window shown", scanTime);
    std::printf("  by hand: scanimage to a file, then the toolbar's Load of it to the Load Image window\n");
    for (const ByHand& road : roads)
        std::printf("    %-5s %6.1f MB: scanimage %8.1f ms + Load %8.1f ms = %8.1f ms\n", qPrintable(road.format),
                    road.bytes / (1024.0 * 1024.0), median(road.scanimage), median(road.load), road.total());
    std::printf("  ratio Kestrova / the fastest by hand (%s): %.2f (target <= 1.0)\n", qPrintable(fastest.format),
                scanTime / byHand);
    std::printf("  peak resident memory of the scan, up to the page in SaveImage.jpg: %.0f MB, %.0f MB above\n"
                "  the %.0f MB before the first scan: %.2f x the raw page in all, %.2f x for the scan alone "
                "(target <= 2.5)\n",
                scanPeak, scanPeak - before, before, scanPeak / raw, (scanPeak - before) / raw);
    std::printf("  peak up to the Load Image window shown: %.0f MB,\n"
                "  %.2f x the raw page in all, %.2f x above the start\n",
                peak, peak / raw, (peak - before) / raw);
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QStringList arguments = [&] {
        QStringList all;
        for (int i = 0; i < argc; ++i)
            all << QString::fromLocal8Bit(argv[i]);
        return all;
    }();
    if (arguments.size() == 5 && arguments[1] == QStringLiteral("--scan")) {
        QApplication app(argc, argv);
        return measureScanWindow(arguments[2], arguments[3].toInt(), arguments[4].toInt());
    }
    if (arguments.size() == 5 && arguments[1] == QStringLiteral("--load")) {
        QApplication app(argc, argv);
        return measureLoad(arguments[2], arguments[3], arguments[4].toInt());
    }
    QCoreApplication app(argc, argv);
    const int rounds = arguments.size() > 1 ? qMax(1, arguments[1].toInt()) : 3;
    QTemporaryDir folder;
    writeScannerSettings(folder.path());
    // The scanner interface reads its settings from here, in every process started below.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder.path()));
    compare(folder.path(), 600, rounds, 3);
    compare(folder.path(), 1200, 1, 1);
    return 0;
}
