#pragma once

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QTransform>

#include <array>

// Course maps as a handler photographs them at the ring: a map drawn, then laid on a darker table
// at an angle, softened by the lens, grainy, shaded across, and saved as a phone's JPEG.

// A course map of the given size: a white sheet with a black ring, numbered obstacles, a red
// handler's line and a block of particulars.
inline QImage drawnCourseMap(const QSize& size)
{
    QImage map(size, QImage::Format_RGB32);
    map.fill(Qt::white);
    QPainter painter(&map);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size.width() / 100.0;
    painter.setPen(QPen(Qt::black, unit * 0.6));
    painter.drawRect(QRectF(8 * unit, 20 * unit, size.width() - 16 * unit, size.height() - 28 * unit));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(3 * unit));
    painter.setFont(font);
    painter.drawText(QPointF(8 * unit, 8 * unit), QStringLiteral("Judge: A. Whitfield    Date: 12/05/2026"));
    painter.drawText(QPointF(8 * unit, 13 * unit), QStringLiteral("Standard Jumpers    Yards 142    SCT 41"));
    QRandomGenerator layout(7);
    QPolygonF path;
    for (int number = 1; number <= 14; ++number) {
        const QPointF at(15 * unit + layout.bounded(70.0) * unit,
                         28 * unit + layout.bounded(size.height() / unit - 45) * unit);
        path << at;
        painter.setPen(QPen(Qt::black, unit * 0.5));
        painter.drawLine(at - QPointF(3 * unit, 0), at + QPointF(3 * unit, 0));
        painter.drawText(at + QPointF(2 * unit, -2 * unit), QString::number(number));
    }
    painter.setPen(QPen(QColor(200, 20, 20), unit * 0.5));
    painter.drawPolyline(path);
    return map;
}

// The map laid on a table, its corners (top left, top right, bottom right, bottom left) at the
// given places of a photo of the given size, and photographed: the phone's JPEG file.
// The table is a dark wooden one unless another colour is given.
inline QByteArray photographedJpeg(const QImage& map, const QSize& photoSize, const std::array<QPointF, 4>& corners,
                                   quint32 seed = 1, const QColor& table = QColor(92, 74, 58))
{
    QImage photo(photoSize, QImage::Format_RGB32);
    photo.fill(table);
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPolygonF from(QRectF(QPointF(0, 0), QSizeF(map.size())));
        QTransform onTable;
        QTransform::quadToQuad(QPolygonF{from[0], from[1], from[2], from[3]},
                               QPolygonF{corners[0], corners[1], corners[2], corners[3]}, onTable);
        painter.setTransform(onTable);
        painter.drawImage(QPointF(0, 0), map);
        painter.resetTransform();
        // A shadow falling across from one side.
        QLinearGradient shadow(QPointF(0, 0), QPointF(photoSize.width(), photoSize.height() / 3.0));
        shadow.setColorAt(0, QColor(0, 0, 0, 0));
        shadow.setColorAt(1, QColor(20, 10, 0, 110));
        painter.fillRect(photo.rect(), shadow);
    }
    // The lens's softness: down and up again, smoothly.
    photo = photo.scaled(photoSize / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(photoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The sensor's grain.
    QRandomGenerator grain(seed);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int noise = grain.bounded(-10, 11);
            const QRgb pixel = line[x];
            line[x] = qRgb(qBound(0, qRed(pixel) + noise, 255), qBound(0, qGreen(pixel) + noise, 255),
                           qBound(0, qBlue(pixel) + noise, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(70);
    writer.write(photo);
    return jpeg;
}

// The same photo as the picture read from that file.
inline QImage photographed(const QImage& map, const QSize& photoSize, const std::array<QPointF, 4>& corners,
                           quint32 seed = 1, const QColor& table = QColor(92, 74, 58))
{
    QByteArray jpeg = photographedJpeg(map, photoSize, corners, seed, table);
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "jpeg").read().convertToFormat(QImage::Format_RGB32);
}
