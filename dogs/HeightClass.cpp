/*
 * Maps HeightClass to and from the lower-case words stored in the library, and builds display
 * captions and course column names from the same words, so storedText is the one table of
 * spellings.
 */
#include "dogs/HeightClass.h"

namespace HeightClasses {

QString storedText(HeightClass heightClass)
{
    switch (heightClass) {
    case HeightClass::Large:
        return QStringLiteral("large");
    case HeightClass::Midi:
        return QStringLiteral("midi");
    case HeightClass::Mini:
        return QStringLiteral("mini");
    case HeightClass::Unknown:
        break;
    }
    return QString();
}

HeightClass fromStored(const QString& text)
{
    // Compares in any case, so "Large" reads as Large; empty or other text gives Unknown.
    for (HeightClass known : {HeightClass::Large, HeightClass::Midi, HeightClass::Mini})
        if (text.compare(storedText(known), Qt::CaseInsensitive) == 0)
            return known;
    return HeightClass::Unknown;
}

QString caption(HeightClass heightClass)
{
    const QString stored = storedText(heightClass);
    if (stored.isEmpty())
        return QStringLiteral("Not set");
    // "midi" becomes "Midi".
    return stored.left(1).toUpper() + stored.mid(1);
}

QString sctColumn(HeightClass heightClass)
{
    return QStringLiteral("SCT_") + storedText(heightClass);
}

QString yardsColumn(HeightClass heightClass)
{
    return QStringLiteral("Yards_") + storedText(heightClass);
}

}
