/*
 * Gives the executable's folder, unless a test has set a folder of its own, which then wins.
 */
#include "app/ProgramFolder.h"

#include <QCoreApplication>

namespace {
QString& testingFolder()
{
    static QString folder;
    return folder;
}
}

QString programFolder()
{
    if (!testingFolder().isEmpty())
        return testingFolder();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolderForTesting(const QString& folder)
{
    testingFolder() = folder;
}
