#include "particulars/ReadingLanguages.h"

#include "app/ProgramFolder.h"

#include <QFile>
#include <QRegularExpression>

namespace ReadingLanguages {

namespace {

// A line of names is short; a larger file is not one of ours.
constexpr qint64 kLongestFile = 4096;

}

QString settingsFilePath()
{
    return programFolder() + QStringLiteral("/Languages.cfg");
}

QStringList parse(const QString& line)
{
    static const QRegularExpression separators(QStringLiteral("[+,\\s]+"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]+$"));
    QStringList names;
    for (const QString& part : line.split(separators, Qt::SkipEmptyParts)) {
        // A name is a file name inside the data folder: nothing that could lead out of it.
        if (name.match(part).hasMatch() && !names.contains(part))
            names << part;
    }
    return names;
}

QStringList read()
{
    QFile file(settingsFilePath());
    QStringList names;
    if (file.size() <= kLongestFile && file.open(QIODevice::ReadOnly))
        names = parse(QString::fromUtf8(file.readAll()));
    return names.isEmpty() ? QStringList{QStringLiteral("eng")} : names;
}

}
