/*
 * Prints one picture frame on one page, either into a PDF file named by the printer or on a
 * printer of the system. print chooses the path from the printer's output format and file name.
 * Both paths scale the frame down through pictureFor to the pixels PrintPage allows, then draw it
 * with PrintPage::paint on a full-page painter. Every failure comes out as an AppError built by
 * failure, and a std::bad_alloc from either path gets the same out-of-memory message as a frame
 * that could not be made.
 */
#include "printing/CoursePrinter.h"

#include "app/AppError.h"
#include "imaging/ImageFile.h"
#include "imaging/NewFileWriter.h"
#include "printing/PrintPage.h"
#include "printing/PrintQueue.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <new>

namespace CoursePrinter {

namespace {

// The code that every AppError thrown from this file carries.
constexpr long printerError = 482;

AppError failure(const QString& description)
{
    return AppError(printerError, description);
}

QImage pictureFor(const ImageFile& picture, const QSizeF& printSize, int dpi)
{
    const QSize own(picture.width(), picture.height());
    // The frame is asked for at the pixels to send, not its own size: printed 10440 twips wide
    // (7.25 inches) at 300 dpi, a 6000-pixel-wide scan is sent 2175 pixels wide. A null result is
    // reported as memory running out.
    const QImage sent = picture.framePicture(picture.activeFrame(), PrintPage::pixelsToSend(printSize, dpi, own));
    if (sent.isNull())
        throw failure(QStringLiteral("There is not enough memory to print the course."));
    return sent;
}

// The PDF is made in memory and written in one go: a full disk or a missing folder is then
// reported, and a file of that name stays whole until the new one is complete.
void printToPdfFile(const QPrinter& printer, const ImageFile& picture, const QSizeF& printSize)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // Scoped so that the painter and the writer are finished with the buffer before its bytes
        // are handed to replaceFile.
        QPdfWriter writer(&pdf);
        // The printer's resolution, so that the dots pictureRect works out match those the painter
        // draws in.
        writer.setResolution(printer.resolution());
        writer.setTitle(printer.docName());
        QPageLayout page = printer.pageLayout();
        // Full-page mode puts the painter's origin at the paper's corner, which is where
        // PrintPage::paint measures the picture's place from.
        page.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(page);
        QPainter painter;
        if (!painter.begin(&writer))
            throw failure(QStringLiteral("The PDF file could not be made, so nothing was printed."));
        PrintPage::paint(painter, writer.resolution(), pictureFor(picture, printSize, writer.resolution()), printSize);
        painter.end();
    }
    replaceFile(printer.outputFileName(), pdf.data());
}

void printOnPrinter(QPrinter& printer, const ImageFile& picture, const QSizeF& printSize)
{
    const QString name = printer.printerName();
    // Asked before the picture is scaled, so a stopped or unknown printer is reported without that
    // work.
    if (const QString why = PrintQueue::whyNotReady(name); !why.isEmpty())
        throw failure(why);
    const QImage sent = pictureFor(picture, printSize, printer.resolution());
    // As for the PDF: the origin at the paper's corner, not at the printable area's.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw failure(QStringLiteral("The printer \"%1\" could not start the job, so nothing was printed.").arg(name));
    PrintPage::paint(painter, printer.resolution(), sent, printSize);
    painter.end();
    // Read only after painter.end(), which is when the job has been handed to the printing
    // service.
    if (const QString refusal = PrintQueue::refusalOfLastJob(name); !refusal.isEmpty())
        throw failure(refusal);
}

}

void print(QPrinter& printer, const ImageFile& picture, const QSizeF& printSize)
{
    try {
        // A PDF format with no file name goes down the printer path, where the printer's name is
        // checked.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            printToPdfFile(printer, picture, printSize);
        else
            printOnPrinter(printer, picture, printSize);
    } catch (const std::bad_alloc&) {
        // Allocations made anywhere under either path, Qt's included, end here as the same message
        // pictureFor gives.
        throw failure(QStringLiteral("There is not enough memory to print the course."));
    }
}

}
