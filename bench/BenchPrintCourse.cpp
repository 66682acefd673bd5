// Printing a course whose picture is a 24-megapixel scan: Print pressed in the print window to
// the job handed to the system, next to a bare QPrinter + QPainter sending the same pixels to a
// PDF file; the size of the PDF and the peak memory while printing. Then a course stored from a
// 600-dpi scan of the same 24 megapixels: its picture as the Load Image window stores it (702
// pixels wide) and, kept beside it, the scan at full resolution, which the print is made from;
// both sides read that PNG at each print. Run by hand, headless:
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
#include "imaging/FullResolution.h"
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

// The course's picture: the scan itself, or the picture stored from it with the scan kept at full resolution.
QString coursePicture(const QString& folder, bool fullResolution)
{
    return folder + (fullResolution ? QStringLiteral("/stored.jpg") : QStringLiteral("/scan.jpg"));
}

// The print window as the toolbar opens it for a course whose picture is the folder's scan.
PrintCourseWindow* openPrintWindow(const QString& folder, bool fullResolution)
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
        // One course: the folder's library may hold the one an earlier measurement made.
        if (!insert.exec(QStringLiteral("delete from Courses")))
            qFatal("cannot empty the library");
        insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values ('scan', ?)"));
        insert.addBindValue(coursePicture(folder, fullResolution));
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
    if (fullResolution == window->fullResolution().isNull())
        qFatal("the print window did not find the picture kept at full resolution");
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
double bareOnce(QImage picture, const QString& pdf, const QString& readFirst = QString())
{
    QElapsedTimer timer;
    timer.start();
    if (!readFirst.isEmpty())
        picture = QImage(readFirst);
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
int measureWindow(const QString& folder, int runs, const QString& queue, bool fullResolution)
{
    PrintCourseWindow* window = openPrintWindow(folder, fullResolution);
    const QString pdf = folder + QStringLiteral("/window.pdf");
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(printOnce(window, pdf, queue));
    std::printf("%.1f %lld %.0f\n", median(times), queue.isEmpty() ? QFileInfo(pdf).size() : 0LL,
                peakResidentMegabytes());
    return 0;
}

// The window's prints and the bare ones taken in turn, so that both see the same machine.
int compare(const QString& folder, int runs, const QString& queue, bool fullResolution)
{
    PrintCourseWindow* window = openPrintWindow(folder, fullResolution);
    // The window reads the full-resolution picture at each print; so does the bare side.
    const QString kept = FullResolution::pathFor(coursePicture(folder, true));
    const QImage picture = fullResolution ? QImage() : QImage(folder + QStringLiteral("/scan.jpg"));
    std::vector<double> windowTimes, bareTimes;
    for (int run = 0; run < runs; ++run) {
        bareTimes.push_back(bareOnce(picture, folder + QStringLiteral("/bare.pdf"), fullResolution ? kept : QString()));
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
    const bool fullResolution = arguments.size() >= 2 && arguments[1].startsWith(QStringLiteral("--full-"));
    if (arguments.size() >= 4 && arguments[1].endsWith(QStringLiteral("window")))
        return measureWindow(arguments[2], arguments[3].toInt(), arguments.value(4), fullResolution);
    if (arguments.size() >= 4 && arguments[1].endsWith(QStringLiteral("compare")))
        return compare(arguments[2], arguments[3].toInt(), arguments.value(4), fullResolution);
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

    // The same scan taken as a 600-dpi scan of 254 x 169 mm, stored as a course: 702 x 468 pixels,
    // and kept at full resolution as Kestrova keeps it.
    const QImage page(scan);
    const QImage stored = page.scaled(702, 468, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!stored.save(coursePicture(folder.path(), true)))
        qFatal("cannot write the stored picture");
    QElapsedTimer writing;
    writing.start();
    FullResolution::write(page, coursePicture(folder.path(), true));
    const double written = writing.nsecsElapsed() / 1e6;
    std::printf("Course stored from a 600-dpi scan: 702 x 468 JPEG, kept at 6000 x 4000 in PNG, %.1f MB, written "
                "in %.0f ms\n",
                QFileInfo(FullResolution::pathFor(coursePicture(folder.path(), true))).size() / (1024.0 * 1024.0),
                written);
    const QList<QByteArray> fullToFile = runChild({QStringLiteral("--full-compare"), folder.path(), count});
    const QList<QByteArray> fullAlone = runChild({QStringLiteral("--full-window"), folder.path(), count});
    const double fullTime = fullToFile.value(0).toDouble(), fullBare = fullToFile.value(1).toDouble();
    std::printf("  bare: PNG read, 2175 x 1450 pixels to PDF %8.1f ms  PDF %.1f MB\n", fullBare,
                megabytes(fullToFile.value(2)));
    std::printf("  print window, from the full resolution    %8.1f ms  PDF %.1f MB  peak %s MB\n", fullTime,
                megabytes(fullAlone.value(1)), fullAlone.value(2).constData());
    std::printf("  ratio %.2f (target <= 1.2)\n", fullTime / fullBare);
    return 0;
}
