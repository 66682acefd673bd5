#pragma once

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPair>
#include <QSize>

// A file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The picture format a file holds by its content ("jpeg", "bmp", ...) and its size.
inline QPair<QByteArray, QSize> pictureFileAt(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return {reader.format(), reader.size()};
}
