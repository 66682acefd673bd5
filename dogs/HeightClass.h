#pragma once

#include <QString>

// The height classes a course gives figures for. Stored as the words "large", "midi", "mini".
enum class HeightClass { Unknown, Large, Midi, Mini };

namespace HeightClasses {

QString storedText(HeightClass heightClass);     // "large"; empty for Unknown
HeightClass fromStored(const QString& text);     // anything else is Unknown
QString caption(HeightClass heightClass);        // "Large"; "Not set" for Unknown
// The course columns holding that class's figures: "SCT_large", "Yards_large".
QString sctColumn(HeightClass heightClass);
QString yardsColumn(HeightClass heightClass);

}
