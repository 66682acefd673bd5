#pragma once

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSizeF>
#include <QString>

#include <zlib.h>

// PDF files made at test time: course maps drawn through QPdfWriter (as a design program or the
// print path writes them), and documents written byte by byte for the shapes no writer makes
// (no pages, thousands of pages, pages of impossible sizes, locked ones, hostile ones).
namespace MadePdfs {

// A course map on each page, of the sizes given: a frame, numbered obstacles and a block of
// particulars. Page i (from 0) has a black square of a tenth of its width in its top left corner
// at a tenth of its width from each edge, so that where it lands shows the page was drawn whole
// and the right way up, and i + 1 small marks along its bottom edge to tell the pages apart.
inline bool writeCourseMaps(const QString& path, const QList<QPageSize>& pages,
                            QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(pages.value(0), orientation, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(QPageLayout(pages.at(i), orientation, QMarginsF()));
            writer.newPage();
        }
        // The painter keeps the first page's viewport: the page's own rectangle is the layout's.
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        const int tenth = page.width() / 10;
        painter.fillRect(QRect(tenth, tenth, tenth, tenth), Qt::black);
        painter.setPen(QPen(Qt::darkBlue, 6));
        painter.drawRect(page.adjusted(tenth / 2, tenth / 2, -tenth / 2, -tenth / 2));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        for (int n = 1; n <= 12; ++n)
            painter.drawText(QPoint(tenth * (2 + n % 6), tenth * (3 + n / 6 * 2)), QString::number(n));
        painter.drawText(QPoint(tenth * 3, tenth * 2), QStringLiteral("Judge: A. Example   Jumpers   Excellent"));
        for (qsizetype mark = 0; mark <= i; ++mark)
            painter.fillRect(QRect(tenth + int(mark) * tenth / 2, page.height() - tenth, tenth / 4, tenth / 4), Qt::red);
    }
    return painter.end();
}

// A document of these objects, numbered from 1 (the first is the catalog), with a table of
// where each begins. extraTrailer is added to the trailer's dictionary as it stands.
inline QByteArray withObjects(const QList<QByteArray>& objects, const QByteArray& extraTrailer = {})
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    QByteArray trailer = extraTrailer;
    trailer.replace("XREF", QByteArray::number(xref));
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailer
           + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A document written object by object, its pages of these sizes in points and blank.
inline QByteArray handWritten(const QList<QSizeF>& pages)
{
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (qsizetype i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    for (const QSizeF& size : pages)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(size.width(), 'f', 2) + ' '
                       + QByteArray::number(size.height(), 'f', 2) + "] >>";
    return withObjects(objects);
}

// The zlib stream (what a PDF's FlateDecode filter reads) of part written repeats times over,
// made a piece at a time so that hundreds of megabytes never stand in memory at once.
inline QByteArray deflated(const QByteArray& part, qint64 repeats)
{
    z_stream zip{};
    QByteArray packed;
    if (deflateInit(&zip, Z_BEST_COMPRESSION) != Z_OK)
        return packed;
    char out[1 << 16];
    for (qint64 i = 0; i <= repeats; ++i) {
        const bool last = i == repeats;
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.constData()));
        zip.avail_in = last ? 0 : uInt(part.size());
        do {
            zip.next_out = reinterpret_cast<Bytef*>(out);
            zip.avail_out = sizeof out;
            deflate(&zip, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(out, qsizetype(sizeof out - zip.avail_out));
        } while (zip.avail_out == 0);
    }
    deflateEnd(&zip);
    return packed;
}

// A stream object of these packed bytes, with its dictionary's other entries.
inline QByteArray streamObject(const QByteArray& entries, const QByteArray& bytes)
{
    return "<< " + entries + " /Length " + QByteArray::number(bytes.size()) + " >>\nstream\n" + bytes
        + "\nendstream";
}

// One Letter page drawing this content stream (packed by the filters named) with these resources.
inline QByteArray pageDrawing(const QByteArray& filters, const QByteArray& content, const QByteArray& resources = "<< >>",
                              const QList<QByteArray>& more = {})
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
                                  + resources + " >>",
                              streamObject(filters.isEmpty() ? QByteArray() : "/Filter " + filters, content)};
    return withObjects(objects + more);
}

// A Letter page holding nothing but a photo (a phone's JPEG, as a scanning app saves one), drawn
// over the whole page.
inline QByteArray photoPage(const QByteArray& jpeg, const QSize& pixels)
{
    const QByteArray photo = streamObject("/Type /XObject /Subtype /Image /Width " + QByteArray::number(pixels.width())
                                              + " /Height " + QByteArray::number(pixels.height())
                                              + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                          jpeg);
    return pageDrawing({}, "q 612 0 0 792 0 0 cm /Photo Do Q", "<< /XObject << /Photo 5 0 R >> >>", {photo});
}

// Hostile documents: small files that make a reader draw, loop or swell without end.

// Drawing operators inflating to megabytes of a path that is never painted (a path growing in
// memory), packed twice so that the file stays a few kilobytes.
inline QByteArray inflatingPage(qint64 megabytes)
{
    QByteArray lines;
    while (lines.size() < 1 << 20)
        lines += "10 10 m 20 20 l 30 10 l ";
    lines.truncate(1 << 20);
    lines.truncate(lines.lastIndexOf(' ') + 1);
    const QByteArray once = deflated(lines, megabytes);
    return pageDrawing("[/FlateDecode /FlateDecode]", deflated(once, 1));
}

// A page tree whose Kids lead back to the tree's root, never to a page, though it counts one.
inline QByteArray loopingPageTree()
{
    return withObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"});
}

// A table of objects whose earlier table (Prev) is itself.
inline QByteArray selfPrecedingTable()
{
    return withObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                       "/Prev XREF");
}

// A table of objects kept as a stream, which says the page tree lies inside object stream 4,
// and object 4 inside itself.
inline QByteArray selfHoldingObjectStream()
{
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i == 0 ? 1 : 3) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const QByteArray held = "2 0 ";
    const QByteArray heldObject = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    pdf += "4 0 obj\n"
        + streamObject("/Type /ObjStm /N 1 /First " + QByteArray::number(held.size()) + " /Extends 4 0 R",
                       held + heldObject)
        + "\nendobj\n";
    // Entries of 1 + 4 + 2 bytes: kind (0 free, 1 at an offset, 2 inside an object stream).
    auto entry = [](int kind, quint32 field, quint16 second) {
        QByteArray bytes;
        bytes += char(kind);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char(field >> shift);
        bytes += char(second >> 8);
        bytes += char(second);
        return bytes;
    };
    const qsizetype tableAt = pdf.size();
    const QByteArray table = entry(0, 0, 0xffff) + entry(1, quint32(offsets.at(0)), 0) + entry(2, 4, 0)
        + entry(1, quint32(offsets.at(1)), 0) + entry(2, 4, 1) + entry(1, quint32(tableAt), 0);
    pdf += "5 0 obj\n" + streamObject("/Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R", table) + "\nendobj\n";
    pdf += "startxref\n" + QByteArray::number(tableAt) + "\n%%EOF\n";
    return pdf;
}

// A page drawing a picture that says it is 100,000 by 100,000 pixels (30 GB in colour), of a
// few bytes.
inline QByteArray hugePicturePage()
{
    const QByteArray picture = streamObject("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 "
                                            "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                            deflated(QByteArray(1 << 16, '\x80'), 16));
    return pageDrawing({}, "q 612 0 0 792 0 0 cm /Picture Do Q", "<< /XObject << /Picture 5 0 R >> >>", {picture});
}

// A page of millions of tiny filled squares, each its own path: its content stream draws a form
// of a thousand squares over and over, so that even a fast computer spends minutes on it.
inline QByteArray tinyPathsPage(int millions)
{
    QByteArray squares;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 25; ++x)
            squares += QByteArray::number(20 + x * 23) + ' ' + QByteArray::number(20 + y * 19) + " 0.5 0.5 re f\n";
    }
    const QByteArray form = streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter /FlateDecode",
                                         deflated(squares, 1));
    return pageDrawing("/FlateDecode", deflated("/Squares Do\n", qint64(millions) * 1000),
                       "<< /XObject << /Squares 5 0 R >> >>", {form});
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A copy of the PDF source locked by the password, written by Ghostscript's PDF writer (which
// the PDF printer's driver uses): 128-bit encryption, as documents are locked today.
inline bool writeLocked(const QString& source, const QString& path, const QString& password)
{
    QProcess gs;
    gs.start(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                    QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                                    QStringLiteral("-sOwnerPassword=owner-") + password,
                                    QStringLiteral("-sUserPassword=") + password, QStringLiteral("-dEncryptionR=3"),
                                    QStringLiteral("-dKeyLength=128"), QStringLiteral("-o"), path, source});
    return gs.waitForFinished(60000) && gs.exitStatus() == QProcess::NormalExit && gs.exitCode() == 0;
}

}
