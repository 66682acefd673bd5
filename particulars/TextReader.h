#pragma once

#include "particulars/MapText.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>

// Reads the words of a course map with Tesseract. A map lying on its side or upside down is
// turned the right way up first (Tesseract's orientation detection, when its "osd" data is
// installed). Each thread keeps its own Tesseract engine, made on its first read: an engine may
// not be shared between threads, and making one costs more than reading a small map.
namespace TextReader {

struct Options
{
    // Tesseract's language names, read together ("eng", "deu"); those not installed are left out.
    QStringList languages{QStringLiteral("eng")};
    // Where the language data is; empty for the system's own place.
    QString dataFolder;
    // The picture's resolution, for the sizes of letters Tesseract expects.
    int dotsPerInch = 300;
};

// Stops soon after stop becomes true, with the outcome Stopped. Never throws.
MapText read(const QImage& picture, const Options& options, const std::atomic_bool& stop);

// The folder the language data is taken from when Options::dataFolder is empty.
QString systemDataFolder();
// The languages installed in that folder ("osd", Tesseract's orientation data, is not one).
QStringList installedLanguages(const QString& dataFolder = QString());

}
