// Draws Kestrova's scalable icon at the fixed sizes of the hicolor icon theme, for the desktops
// and menus that look for a PNG of the size they show.
//
//     render_icon ICON.svg THEME_FOLDER SIZE...
//
// writes THEME_FOLDER/<size>x<size>/apps/<name of ICON>.png for each size.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: render_icon ICON.svg THEME_FOLDER SIZE...\n");
        return 2;
    }
    const QString iconPath = arguments.at(1);
    const QString themeFolder = arguments.at(2);

    QSvgRenderer renderer(iconPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: %s is not a drawing that can be read\n", qPrintable(iconPath));
        return 1;
    }
    const QString iconName = QFileInfo(iconPath).completeBaseName();
    for (const QString& sizeText : arguments.mid(3)) {
        bool isNumber = false;
        const int size = sizeText.toInt(&isNumber);
        if (!isNumber || size <= 0) {
            std::fprintf(stderr, "render_icon: %s is not a size in pixels\n", qPrintable(sizeText));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();

        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(themeFolder).arg(size);
        const QString path = folder + QLatin1Char('/') + iconName + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
