// Printing a course whose picture is a 24-megapixel scan: Print pressed in the print window to
// the job handed to the system, next to a bare QPrinter + QPainter drawing the same picture to a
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

// The print window opened by the toolbar for a course with this picture, then Print pressed
// runs times, to a PDF file or through a CUPS queue.
int measureWindow(const QString& folder, int runs, const QString& queue)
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

    const QString pdf = folder + QStringLiteral("/window.pdf");
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        if (queue.isEmpty())
            Prompts::setNextPrintFile(pdf);
        else
            Prompts::setNextPrinter(queue);
        QElapsedTimer timer;
        timer.start();
        window->btnPrint->click();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (!Prompts::shownMessages().isEmpty())
            qFatal("printing failed: %s", qPrintable(Prompts::shownMessages().constLast().text));
    }
    std::printf("%.1f %lld %.0f\n", median(times), queue.isEmpty() ? QFileInfo(pdf).size() : 0LL,
                peakResidentMegabytes());
    return 0;
}

// The same picture, decoded, drawn over the same place of a landscape page by QPainter on a
// QPrinter writing a PDF file, and nothing else.
int measureBare(const QString& folder, int runs)
{
    const QImage picture(folder + QStringLiteral("/scan.jpg"));
    const QString pdf = folder + QStringLiteral("/bare.pdf");
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setFullPage(true);
        QPainter painter(&printer);
        const qreal dots = printer.resolution() / 1440.0;
        painter.drawImage(QRectF(720 * dots, 1000 * dots, 10440 * dots, 6960 * dots), picture);
        painter.end();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("%.1f %lld %.0f\n", median(times), QFileInfo(pdf).size(), peakResidentMegabytes());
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
    if (arguments.size() == 4 && arguments[1] == QStringLiteral("--bare"))
        return measureBare(arguments[2], arguments[3].toInt());
    const int runs = arguments.size() > 1 ? qMax(1, arguments[1].toInt()) : 5;
    const QString queue = arguments.value(2);

    QTemporaryDir folder;
    const QString scan = folder.filePath(QStringLiteral("scan.jpg"));
    writeCourseScan(scan, 1);
    const QString count = QString::number(runs);
    const QList<QByteArray> bare = runChild({QStringLiteral("--bare"), folder.path(), count});
    const QList<QByteArray> window = runChild({QStringLiteral("--window"), folder.path(), count});
    const double bareTime = bare.value(0).toDouble();
    const double windowTime = window.value(0).toDouble();

    std::printf("Course picture: 6000 x 4000 scan, JPEG, %.1f MB; median of %d runs\n",
                QFileInfo(scan).size() / (1024.0 * 1024.0), runs);
    std::printf("  bare QPrinter + QPainter to a PDF file       %8.1f ms  PDF %.1f MB  peak %s MB\n", bareTime,
                megabytes(bare.value(1)), bare.value(2).constData());
    std::printf("  print window, Print to a PDF file            %8.1f ms  PDF %.1f MB  peak %s MB\n", windowTime,
                megabytes(window.value(1)), window.value(2).constData());
    std::printf("  ratio %.2f (target <= 1.2); PDF %.1f MB (target <= 10); peak %s MB (target <= 400)\n",
                windowTime / bareTime, megabytes(window.value(1)), window.value(2).constData());
    if (!queue.isEmpty()) {
        const QList<QByteArray> cups = runChild({QStringLiteral("--window"), folder.path(), count, queue});
        const double cupsTime = cups.value(0).toDouble();
        std::printf("  print window, Print through CUPS queue %s: %.1f ms to the job handed over, ratio %.2f; "
                    "peak %s MB\n",
                    qPrintable(queue), cupsTime, cupsTime / bareTime, cups.value(2).constData());
    }
    return 0;
}
