#pragma once

#include <QUrl>

// What the text typed into the help browser's Address box asks for: a web address, a file, or,
// when it is neither ("backup database"), the manual's pages that mention those words.
// Empty text asks for nothing (an invalid URL).
QUrl addressUrl(const QString& text);
