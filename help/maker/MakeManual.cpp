// Completes Kestrova's manual in the folder given, where its pages have been copied: takes the
// pictures of the windows from the running program, on a sample library, so that they show the
// windows as they are, and writes the index that the search page reads. Run by the build:
//     make_manual <manual folder>

#include "help/ManualIndex.h"
#include "help/WebEngineStart.h"
#include "help/maker/SampleLibrary.h"
#include "help/maker/WindowPictures.h"

#include "app/AppError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int fail(const QString& reason)
{
    std::fprintf(stderr, "make_manual: %s\n", qPrintable(reason));
    return 1;
}

}

int main(int argc, char* argv[])
{
    prepareWebEngine();
    QApplication application(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: make_manual <manual folder>"));
    const QString manual = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

    QTemporaryDir scratch;
    const QString programFolder = scratch.filePath(QStringLiteral("Kestrova"));
    if (!scratch.isValid() || !QDir().mkpath(programFolder))
        return fail(QStringLiteral("no temporary folder for the sample library"));
    try {
        SampleLibrary::make(programFolder);
    } catch (const AppError& error) {
        return fail(error.description());
    }
    // The help browser's picture shows this manual.
    if (!QFile::link(manual, programFolder + QStringLiteral("/manual")))
        return fail(QStringLiteral("cannot reach the manual from the sample program folder"));

    const QString pictures = manual + QStringLiteral("/pictures");
    if (!QDir().mkpath(pictures))
        return fail(QStringLiteral("cannot make ") + pictures);
    for (const WindowPicture& picture : windowPictures()) {
        const QString failure = takePicture(picture, pictures);
        if (!failure.isEmpty())
            return fail(failure);
    }

    QSaveFile index(manual + QStringLiteral("/search-index.js"));
    if (!index.open(QIODevice::WriteOnly) || index.write(searchIndexScript(readManualPages(manual))) < 0
        || !index.commit())
        return fail(QStringLiteral("cannot write the search index: ") + index.errorString());
    return 0;
}
