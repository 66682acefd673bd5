// kestrova-pdf-reader: reads a PDF file through poppler and writes what it holds to standard
// output as frames (see pdf/PdfFrames.h). It runs as a child of Kestrova, under limits of memory
// and processor time, because a PDF comes from someone else and poppler is not safe on crafted
// files: a file that makes it crash, loop or swell ends this process, never Kestrova.
//
//     kestrova-pdf-reader FILE --document              the pages and their sizes
//     kestrova-pdf-reader FILE --page N --fit W H      page N (from 1) drawn to fit W x H pixels
//     kestrova-pdf-reader FILE --page N --dpi D        page N drawn at D dots to the inch
//     kestrova-pdf-reader FILE --page N --size W H     page N drawn to exactly W x H pixels
//     kestrova-pdf-reader FILE --thumbnails W H        every page in turn, each to fit W x H
//
// Each form sends the document frame first. The password, if any, is read from standard input.
// Exit status: 0 done, 2 wrong arguments, 3 the file or page could not be read (a frame says why).
#include "app/ReaderChild.h"
#include "pdf/PdfFrames.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QImage>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr rlim_t MemoryLimit = rlim_t(1536) * 1024 * 1024;
constexpr rlim_t ProcessorSeconds = 20;

ChildFrameWriter out;

int fail(const std::string& message)
{
    out.begin(PdfFrames::Error);
    out.add(message);
    out.end();
    std::fflush(stdout);
    return 3;
}

QByteArray passwordFromInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return QByteArray();
    // A password is a line; more is no password.
    return input.read(1024);
}

// Opens the document with the password, tried as it was typed (UTF-8, what newer files use) and
// in Latin-1 (what older files use).
bool unlock(Poppler::Document& document, const QByteArray& password)
{
    if (document.isLocked())
        document.unlock(password, password);
    if (document.isLocked()) {
        const QByteArray latin1 = QString::fromUtf8(password).toLatin1();
        if (latin1 != password)
            document.unlock(latin1, latin1);
    }
    return !document.isLocked();
}

void sendDocument(Poppler::Document& document)
{
    const int pages = document.numPages();
    out.begin(PdfFrames::Document);
    out.add((long long)pages);
    if (pages <= PdfFrames::MaxPages) {
        for (int i = 0; i < pages; ++i) {
            const std::unique_ptr<Poppler::Page> page = document.page(i);
            const QSizeF size = page ? page->pageSizeF() : QSizeF();
            out.add(size.width());
            out.add(size.height());
        }
    }
    out.end();
}

int sendPage(Poppler::Document& document, int number, const char* how, double first, double second)
{
    if (number < 1 || number > document.numPages() || document.numPages() > PdfFrames::MaxPages)
        return fail("The document has no page " + std::to_string(number) + ".");
    const std::unique_ptr<Poppler::Page> page = document.page(number - 1);
    if (!page)
        return fail("Page " + std::to_string(number) + " cannot be read: the file is damaged.");
    const QSizeF points = page->pageSizeF();
    if (!(points.width() > 0 && points.height() > 0 && points.width() <= PdfFrames::MaxPageSide
          && points.height() <= PdfFrames::MaxPageSide))
        return fail("Page " + std::to_string(number) + " has no size a page can have.");
    // The picture's size first, then the resolution across and down that gives exactly that size:
    // a page drawn again later (at full resolution) is the size its caller counted on.
    double width = 0, height = 0;
    if (std::strcmp(how, "--size") == 0) {
        width = first;
        height = second;
    } else {
        const double dpi = std::strcmp(how, "--fit") == 0
            ? 72.0 * std::min(first / points.width(), second / points.height())
            : first;
        width = std::ceil(points.width() * dpi / 72.0 - 1e-6);
        height = std::ceil(points.height() * dpi / 72.0 - 1e-6);
        if (std::strcmp(how, "--fit") == 0) {
            width = std::min(width, first);
            height = std::min(height, second);
        }
    }
    if (!(width >= 1 && height >= 1) || width * height > double(PdfFrames::MaxPixels))
        return fail("Page " + std::to_string(number) + " is too large to draw at that size.");
    QImage image = page->renderToImage(72.0 * width / points.width(), 72.0 * height / points.height(), 0, 0,
                                       int(width), int(height));
    if (image.isNull())
        return fail("Page " + std::to_string(number) + " could not be drawn: the file is damaged.");
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    out.begin(PdfFrames::Page);
    out.add((long long)image.width());
    out.add((long long)image.height());
    out.add((long long)image.bytesPerLine());
    out.end();
    for (int y = 0; y < image.height(); ++y)
        std::fwrite(image.constScanLine(y), 1, size_t(image.bytesPerLine()), stdout);
    return 0;
}

// Poppler's complaints about a damaged file would only clutter the parent's error output.
void quiet(const QString&, const QVariant&) {}

}

int main(int argc, char** argv)
{
    limitChildResources(MemoryLimit, ProcessorSeconds);
    const bool documentOnly = argc == 3 && std::strcmp(argv[2], "--document") == 0;
    const bool page = argc == 7 && std::strcmp(argv[2], "--page") == 0 && std::strcmp(argv[4], "--fit") == 0;
    const bool pageAtDpi = argc == 6 && std::strcmp(argv[2], "--page") == 0 && std::strcmp(argv[4], "--dpi") == 0;
    const bool pageSized = argc == 7 && std::strcmp(argv[2], "--page") == 0 && std::strcmp(argv[4], "--size") == 0;
    const bool thumbnails = argc == 5 && std::strcmp(argv[2], "--thumbnails") == 0;
    if (!documentOnly && !page && !pageAtDpi && !pageSized && !thumbnails) {
        std::fprintf(stderr, "usage: %s FILE --document | FILE --page N --fit W H | FILE --page N --dpi D | "
                             "FILE --page N --size W H | FILE --thumbnails W H\n",
                     argv[0]);
        return 2;
    }
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    Poppler::setDebugErrorFunction(quiet, QVariant());

    const QByteArray password = passwordFromInput();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromLocal8Bit(argv[1]));
    if (!document)
        return fail("It is not a PDF file, or it is damaged.");
    if (document->isLocked() && !unlock(*document, password)) {
        out.begin(PdfFrames::Locked);
        out.add(std::string(password.isEmpty() ? "none" : "wrong"));
        out.end();
        std::fflush(stdout);
        return 0;
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    sendDocument(*document);
    int status = 0;
    if (thumbnails) {
        for (int number = 1; number <= document->numPages() && number <= PdfFrames::MaxPages && status == 0; ++number)
            status = sendPage(*document, number, "--fit", std::atof(argv[3]), std::atof(argv[4]));
    } else if (!documentOnly) {
        status = sendPage(*document, std::atoi(argv[3]), argv[4], std::atof(argv[5]), argc == 7 ? std::atof(argv[6]) : 0);
    }
    std::fflush(stdout);
    return status;
}
