// Printing a course whose picture is a 24-megapixel scan: Print pressed in the print window to
// the job handed to the system, next to a bare QPrinter + QPainter sending the same pixels to a
// PDF file; the size of the PDF and the peak memory while printing. Run by hand, headless:
//   bench_print_course [runs] [CUPS queue]
// Without a queue the window prints to a PDF file; with one (tools/test.sh adds KestrovaTestPDF)
// it also prints through that queue. Each measurement runs in a process of its own, so that its
// peak memory is its own; both start with the picture decoded, as the window shows it.

#include "app/ProgramFolder.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "printing/PrintCourseWindow.h"
#include "BenchSupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// The print window as the toolbar opens it for a course whose picture is the folder's scan.
PrintCourseWindow* openPrintWindow(const QString& folder)
{
    setProgramFolderForTesting(folder);
    shared.ImagePath = folder;
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    Prompts::startAnswering();
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values ('scan', ?)"));
        insert.addBindValue(folder + QStringLiteral("/scan.jpg"));
        if (!insert.exec())
            qFatal("cannot make the library");
    }
    WindowRegistry& registry = WindowRegistry::instance();
    auto* courses = registry.show<CoursesWindow>();
    courses->Toolbar1->ButtonClick(courses->Toolbar1->button(QStringLiteral("Print")));
    auto* window = registry.find<PrintCourseWindow>();
    window->Picture1->repaint();
    if (window->picture().isNull())
        qFatal("the print window shows no picture");
    return window;
}

// Print pressed, to the PDF file or, given one, through a CUPS queue: milliseconds until it
// returns, the job handed over.
double printOnce(PrintCourseWindow* window, const QString& pdf, const QString& queue)
{
    if (queue.isEmpty())
        Prompts::setNextPrintFile(pdf);
    else
        Prompts::setNextPrinter(queue);
    QElapsedTimer timer;
    timer.start();
    window->btnPrint->click();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (!Prompts::shownMessages().isEmpty())
        qFatal("printing failed: %s", qPrintable(Prompts::shownMessages().constLast().text));
    return elapsed;
}

// The same picture, decoded, sent as the window sends it: scaled to 300 pixels to the inch of its
// 10440 x 6960 twips on paper (2175 x 1450 pixels), and drawn over the same place of a landscape
// page by QPainter on a QPrinter writing a PDF file, and nothing else.
double bareOnce(const QImage& picture, const QString& pdf)
{
    QElapsedTimer timer;
    timer.start();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    const QImage sent = picture.scaled(10440 * 300 / 1440, 6960 * 300 / 1440, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    QPainter painter(&printer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dots = printer.resolution() / 1440.0;
    painter.drawImage(QRectF(720 * dots, 1000 * dots, 10440 * dots, 6960 * dots), sent);
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

// The window's prints alone, for their PDF and the process's peak memory.
int measureWindow(const QString& folder, int runs, const QString& queue)
{
    PrintCourseWindow* window = openPrintWindow(folder);
    const QString pdf = folder + QStringLiteral("/window.pdf");
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(printOnce(window, pdf, queue));
    std::printf("%.1f %lld %.0f\n", median(times), queue.isEmpty() ? QFileInfo(pdf).size() : 0LL,
                peakResidentMegabytes());
    return 0;
}

// The window's prints and the bare ones taken in turn, so that both see the same machine.
int compare(const QString& folder, int runs, const QString& queue)
{
    PrintCourseWindow* window = openPrintWindow(folder);
    const QImage picture(folder + QStringLiteral("/scan.jpg"));
    std::vector<double> windowTimes, bareTimes;
    for (int run = 0; run < runs; ++run) {
        bareTimes.push_back(bareOnce(picture, folder + QStringLiteral("/bare.pdf")));
        windowTimes.push_back(printOnce(window, folder + QStringLiteral("/window.pdf"), queue));
    }
    std::printf("%.1f %.1f %lld\n", median(windowTimes), median(bareTimes),
                QFileInfo(folder + QStringLiteral("/bare.pdf")).size());
    return 0;
}

double megabytes(const QByteArray& bytes)
{
    return bytes.toDouble() / (1024 * 1024);
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 4 && arguments[1] == QStringLiteral("--window"))
        return measureWindow(arguments[2], arguments[3].toInt(), arguments.value(4));
    if (arguments.size() >= 4 && arguments[1] == QStringLiteral("--compare"))
        return compare(arguments[2], arguments[3].toInt(), arguments.value(4));
    const int runs = arguments.size() > 1 ? qMax(1, arguments[1].toInt()) : 15;
    const QString queue = arguments.value(2);

    QTemporaryDir folder;
    const QString scan = folder.filePath(QStringLiteral("scan.jpg"));
    writeCourseScan(scan, 1);
    const QString count = QString::number(runs);
    std::printf("Course picture: 6000 x 4000 scan, JPEG, %.1f MB; medians of %d runs, the window's prints and the "
                "bare ones in turn\n",
                QFileInfo(scan).size() / (1024.0 * 1024.0), runs);

    const QList<QByteArray> toFile = runChild({QStringLiteral("--compare"), folder.path(), count});
    const QList<QByteArray> alone = runChild({QStringLiteral("--window"), folder.path(), count});
    const double windowTime = toFile.value(0).toDouble(), bareTime = toFile.value(1).toDouble();
    std::printf("  bare QPrinter + QPainter, 2175 x 1450 pixels %8.1f ms  PDF %.1f MB\n", bareTime,
                megabytes(toFile.value(2)));
    std::printf("  print window, Print to a PDF file            %8.1f ms  PDF %.1f MB  peak %s MB\n", windowTime,
                megabytes(alone.value(1)), alone.value(2).constData());
    std::printf("  ratio %.2f (target <= 1.2); PDF %.1f MB (target <= 10); peak %s MB (target <= 400)\n",
                windowTime / bareTime, megabytes(alone.value(1)), alone.value(2).constData());
    if (!queue.isEmpty()) {
        const QList<QByteArray> cups = runChild({QStringLiteral("--compare"), folder.path(), count, queue});
        const QList<QByteArray> cupsAlone = runChild({QStringLiteral("--window"), folder.path(), count, queue});
        const double cupsTime = cups.value(0).toDouble(), cupsBare = cups.value(1).toDouble();
        std::printf("  print window, Print through CUPS queue %s: %.1f ms to the job handed over, bare %.1f ms, "
                    "ratio %.2f; peak %s MB\n",
                    qPrintable(queue), cupsTime, cupsBare, cupsTime / cupsBare, cupsAlone.value(2).constData());
    }
    return 0;
}
