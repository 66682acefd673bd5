#pragma once

#include <QString>
#include <QStringList>

// How alike a text read off a map is to the values a library holds, letters and digits only,
// without regard to case, spaces or punctuation (which reading confuses most).
namespace TextMatch {

struct Best
{
    QString value;
    double similarity = 0; // 1 for the same letters; less by each letter to change, add or drop
};

// The value most like the text; values shorter than the given length are passed over.
Best closest(const QString& text, const QStringList& values, int shortest = 1);
double similarity(const QString& a, const QString& b);

}
