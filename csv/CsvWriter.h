#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

// Lines of a CSV file as RFC 4180 has them: UTF-8, fields separated by commas, every line ended
// by CR LF, a field quoted when it holds a comma, a quote or a line break, quotes inside doubled.
// Values are guarded against running as spreadsheet formulas (FormulaGuard). A null value is an
// empty field and an empty text a quoted empty field (""), so that reading tells them apart.
namespace CsvWriter {

QByteArray field(const QVariant& value);
QByteArray line(const QVector<QVariant>& values);

}
