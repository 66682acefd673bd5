#pragma once

#include <QString>
#include <QStringList>

// The languages course maps are read in: English unless the handler names others in the file
// Languages.cfg in the program folder, one line of Tesseract's language names ("eng+deu",
// "eng deu" or "eng, deu"). Read afresh at each reading, so that a change needs no restart.
// Names of languages not installed are passed over by the reading; when none is installed it
// says so quietly.
namespace ReadingLanguages {

QString settingsFilePath();
// The names the file gives, in its order, each once; English when there is no file or no name.
QStringList read();
// The names a line gives: words of letters, digits, '_' and '-' between '+', ',' or blanks.
QStringList parse(const QString& line);

}
