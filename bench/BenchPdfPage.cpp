// A one-page PDF course map (Letter) opened as the toolbar's Load opens it, up to its page shown
// in the Load Image window, next to poppler's own pdftoppm drawing the same page to the same
// size; and the PDF reader alone drawing it to that size. Run by hand, headless:
//   bench_pdf_page [runs]
// The times are wall-clock medians; the target is Load within 1.2 x pdftoppm.

#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "imaging/LoadImageWindow.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfOpening.h"
#include "support/MadePdfs.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

double openOnce(const QString& pdf, QSize* shown)
{
    WindowRegistry& registry = WindowRegistry::instance();
    shared.ScaleDivisor = 20;
    QElapsedTimer timer;
    timer.start();
    if (!PdfOpening::open(nullptr, pdf))
        qFatal("the PDF did not open");
    LoadImageWindow* window = registry.find<LoadImageWindow>();
    window->Picture1->repaint();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *shown = window->Picture1->pixmap().size();
    registry.unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return elapsed;
}

double pdftoppmOnce(const QString& pdf, QSize size, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    QProcess tool;
    tool.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-scale-to-x"), QString::number(size.width()), QStringLiteral("-scale-to-y"),
                QString::number(size.height()), QStringLiteral("-singlefile"), pdf, folder + QStringLiteral("/page")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        qFatal("pdftoppm failed");
    return timer.nsecsElapsed() / 1e6;
}

double readerOnce(const QString& pdf, QSize size)
{
    QElapsedTimer timer;
    timer.start();
    const QImage page = PdfDocument::pageFitting(pdf, 1, size);
    if (page.isNull())
        qFatal("the reader drew nothing");
    return timer.nsecsElapsed() / 1e6;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    Prompts::startAnswering();
    QTemporaryDir folder;
    shared.ImagePath = folder.path();
    const QString pdf = folder.filePath(QStringLiteral("Jumpers.pdf"));
    if (!MadePdfs::writeCourseMaps(pdf, {QPageSize(QPageSize::Letter)}))
        qFatal("cannot write the PDF");

    QSize shown;
    std::vector<double> load, tool, reader;
    for (int run = 0; run < runs; ++run) {
        load.push_back(openOnce(pdf, &shown));
        tool.push_back(pdftoppmOnce(pdf, shown, folder.path()));
        reader.push_back(readerOnce(pdf, shown));
    }
    std::printf("A Letter PDF page shown at %d x %d, median of %d runs (load average %s):\n", shown.width(),
                shown.height(), runs, qPrintable(loadAverage()));
    std::printf("  Load to the Load Image window: %8.1f ms\n", median(load));
    std::printf("  pdftoppm, same page and size:  %8.1f ms\n", median(tool));
    std::printf("  the PDF reader at that size:    %8.1f ms\n", median(reader));
    std::printf("  ratio Load / pdftoppm: %.2f (target <= 1.2)\n", median(load) / median(tool));
    return 0;
}
