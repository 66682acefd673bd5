#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// How a library spells its dates ("3/14/2026", "2026-03-14", "March 14, 2026" ...), so that a date
// read off a map is proposed as the handler already writes them.
namespace DateSpelling {

// The format (QDate's format letters) most of the texts are written in; empty when none is known.
// A text that fits month-first and day-first alike ("3/4/2026") counts for both.
QString mostUsed(const QStringList& dates);
// The date a text on a map spells, and the format it is in. Numbers alone that could be either
// month-first or day-first are read as the format preferred says, month-first when it says neither.
QDate read(const QString& text, const QString& preferred, QString* format = nullptr);
// The date in the format, in English month names.
QString spell(const QDate& date, const QString& format);

}
