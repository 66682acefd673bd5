#pragma once

#include <QString>

// Whether `candidate` is a regular file (not a link to one) that is `file` itself under a second
// name, or a copy holding the same bytes.
bool isSameFile(const QString& candidate, const QString& file);
