#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>
#include <QTemporaryDir>
#include <QTransform>

// What poppler's tools (pdfinfo, pdftoppm, pdfimages) read from a PDF file.
namespace PdfPages {

inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Its page count; 0 when it is no PDF poppler can read.
inline int pageCount(const QString& path)
{
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {path}));
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// Its first page drawn at dpi dots to the inch; null when it cannot be drawn.
inline QImage firstPage(const QString& path, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-png"), path, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// A page printed landscape as a printer lays it on a portrait sheet (turned a quarter to the
// left), turned back, so that it reads as it was drawn; a landscape sheet as it is.
inline QImage asLandscape(const QImage& page)
{
    return page.height() > page.width() ? page.transformed(QTransform().rotate(90)) : page;
}

// The pixel sizes of the pictures it holds.
inline QList<QSize> pictureSizes(const QString& path)
{
    QList<QSize> sizes;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n'));
    // "page num type width height ...", a dashed line, then one line a picture.
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() > 4)
            sizes << QSize(fields.at(3).toInt(), fields.at(4).toInt());
    }
    return sizes;
}

// The smallest rectangle holding every pixel that is not paper white; empty for a blank page.
inline QRect inkBox(const QImage& page)
{
    QRect box;
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (qRed(line[x]) < 235 || qGreen(line[x]) < 235 || qBlue(line[x]) < 235)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}
