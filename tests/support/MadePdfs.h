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

// PDF files made at test time: course maps drawn through QPdfWriter (as a design program or the
// print path writes them), and documents written byte by byte for the shapes no writer makes
// (no pages, thousands of pages, pages of impossible sizes, locked ones).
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
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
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
