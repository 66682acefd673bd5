#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <climits>

// A picture in blocks of their own colour, so that every block can be followed through cuts,
// turns, flips and prints.

inline const QMap<QString, QRgb> blockColours{
    {"red", 0xFFFF0000},  {"teal", 0xFF008080},   {"green", 0xFF00FF00},
    {"blue", 0xFF0000FF}, {"purple", 0xFF800080}, {"yellow", 0xFFFFFF00},
};

inline constexpr int block = 234;

// 702 x 468 in three by two blocks of their own colour ("red teal green / blue purple yellow"):
// it fits the picture area at the start-up divisor exactly, so it is shown unscaled and every
// block can be followed through cuts and turns.
inline QImage blockPicture()
{
    QImage picture(3 * block, 2 * block, QImage::Format_RGB32);
    const char* names[2][3] = {{"red", "teal", "green"}, {"blue", "purple", "yellow"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            for (int y = 0; y < block; ++y)
                for (int x = 0; x < block; ++x)
                    picture.setPixel(column * block + x, row * block + y, blockColours.value(names[row][column]));
    return picture;
}

// The block colour nearest to a pixel, so that a JPEG's slight shifts still tell the blocks apart.
inline QString colourName(QRgb pixel)
{
    QString nearest;
    int nearestDistance = INT_MAX;
    for (auto colour = blockColours.cbegin(); colour != blockColours.cend(); ++colour) {
        const int distance = qAbs(qRed(pixel) - qRed(*colour)) + qAbs(qGreen(pixel) - qGreen(*colour))
            + qAbs(qBlue(pixel) - qBlue(*colour));
        if (distance < nearestDistance) {
            nearest = colour.key();
            nearestDistance = distance;
        }
    }
    return nearestDistance < 60 ? nearest : QStringLiteral("?");
}

// The colours at the centres of a picture's blocks, row by row: "red teal / blue purple".
inline QString blocksOf(const QImage& picture)
{
    QStringList rows;
    for (int y = block / 2; y < picture.height(); y += block) {
        QStringList row;
        for (int x = block / 2; x < picture.width(); x += block)
            row << colourName(picture.pixel(x, y));
        rows << row.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral(" / "));
}

// The same for a picture of columns by rows blocks at any size, such as a print of one.
inline QString blocksOf(const QImage& picture, int columns, int rows)
{
    QStringList lines;
    for (int row = 0; row < rows; ++row) {
        QStringList line;
        for (int column = 0; column < columns; ++column)
            line << colourName(picture.pixel((2 * column + 1) * picture.width() / (2 * columns),
                                             (2 * row + 1) * picture.height() / (2 * rows)));
        lines << line.join(QLatin1Char(' '));
    }
    return lines.join(QStringLiteral(" / "));
}
