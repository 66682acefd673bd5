#pragma once

#include <QString>

// A dog is known by its name as the results spell it, without regard to case or surrounding
// blanks, in any alphabet.
namespace DogNames {

QString keyOf(const QString& name);

}
