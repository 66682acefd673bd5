#include "dogs/DogNames.h"

namespace DogNames {

QString keyOf(const QString& name)
{
    // Upper case first: Qt folds one letter to one letter, but "ß" in capitals is "SS", and the
    // final "ς" is "Σ" as "σ" is.
    return name.trimmed().toUpper().toCaseFolded();
}

}
