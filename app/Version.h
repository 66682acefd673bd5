#pragma once

#include <QString>

// Two spaces, then each number as the user has always seen it: a blank (or the minus sign)
// before its digits, points between. 1.3.21 gives "   1. 3. 21".
QString versionText(int major, int minor, int revision);

// This build's version as programs print it: 1.3.21.
QString programVersion();

// The text of this build's own version numbers.
QString programVersionText();

QString copyrightText();
