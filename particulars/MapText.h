#pragma once

#include "particulars/MapWord.h"

#include <QList>

// The words read off a course map, or why there are none. Nothing here is an error to show: a
// map without text, or a machine without the language data, simply proposes nothing.
struct MapText
{
    enum class Outcome {
        Read,           // words were found
        NoText,         // the picture holds no text that could be read
        NoLanguageData, // none of the languages asked for is installed
        NoPicture,      // an empty picture
        Stopped,        // Stop was pressed
    };

    Outcome outcome = Outcome::NoPicture;
    QList<MapWord> words;
    // How far the picture was turned clockwise to stand the right way up (0, 90, 180 or 270), and
    // how far it was scaled down to be read (1 for a page at 300 dpi or less); the words' boxes
    // are on the picture so turned and scaled.
    int turnedBy = 0;
    double scaledBy = 1;
};
