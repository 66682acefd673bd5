#include "legacy/LegacyReader.h"

#include "app/AppError.h"
#include "legacy/FrameReader.h"
#include "legacy/ReaderEnding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

namespace LegacyReader {

// The failure number of a reader that could not run.
constexpr long ErrNoReader = 3709;

QByteArray Row::bytes(int column) const
{
    return isNull(column) ? QByteArray() : QByteArray(data(column), length(column));
}

namespace {

const QString programName = QStringLiteral("kestrova-jet-reader");
// The child's last words kept for a message, never more.
constexpr qsizetype stderrKept = 2000;
// What libmdb writes to standard error when the file is shorter than a page it reads: "offset
// 1234567 is beyond EOF".
const QByteArray pageBeyondEnd("is beyond EOF");

}

std::chrono::milliseconds silenceLimit(qint64 fileBytes)
{
    // Ten seconds, and one for every 4 MB: libmdb reads far quicker, also from a slow disk.
    return std::chrono::seconds(10 + fileBytes / (4 << 20));
}

QString programPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + programName;
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef KESTROVA_BUILD_FOLDER
    // Tests and tools run from other folders of the build tree.
    const QString built = QStringLiteral(KESTROVA_BUILD_FOLDER "/") + programName;
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return beside;
}

namespace {

// Runs the reader on the file and feeds its output to frames until it ends.
void run(const QString& file, const QStringList& arguments, FrameReader& frames, const Handlers& handlers)
{
    if (!QFileInfo(file).isFile())
        throw cannotRead(file, QStringLiteral("there is no such file."));
    QProcess reader;
    reader.setProgram(programPath());
    reader.setArguments(QStringList{file} + arguments);
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(-1))
        throw AppError(ErrNoReader, QStringLiteral("The reader of Access databases (%1) could not be started: %2")
                                        .arg(QDir::toNativeSeparators(reader.program()), reader.errorString()));
    QElapsedTimer runTime;
    runTime.start();
    // A reader caught in a loop on a damaged page (libmdb follows page numbers it finds) sends
    // nothing more; it is ended once it has been silent far longer than the file takes to read.
    const std::chrono::milliseconds silence = silenceLimit(QFileInfo(file).size());
    QElapsedTimer sinceOutput;
    sinceOutput.start();
    QByteArray lastWords;
    QByteArray pageMissing;
    try {
        for (;;) {
            const bool running = reader.state() != QProcess::NotRunning;
            if (running)
                reader.waitForReadyRead(100);
            const QByteArray bytes = reader.readAllStandardOutput();
            if (!bytes.isEmpty()) {
                frames.add(bytes);
                sinceOutput.start();
            }
            lastWords += reader.readAllStandardError();
            // libmdb tells of a page it could not read only here, then goes on with what it has.
            if (pageMissing.isEmpty() && lastWords.contains(pageBeyondEnd))
                pageMissing = lastWords.mid(lastWords.lastIndexOf('\n', lastWords.indexOf(pageBeyondEnd)) + 1)
                                  .split('\n')
                                  .first();
            lastWords = lastWords.right(stderrKept);
            if (handlers.keepGoing && !handlers.keepGoing())
                throw AppError(Stopped, QStringLiteral("The reading was stopped."));
            if (!running && bytes.isEmpty())
                break;
            if (sinceOutput.elapsed() > silence.count())
                throw cannotRead(file, QStringLiteral("the reader sent nothing for %1 seconds, far longer than reading "
                                                      "a file of its size takes, and was ended. The file is probably "
                                                      "damaged.")
                                           .arg(std::chrono::duration_cast<std::chrono::seconds>(silence).count()));
        }
    } catch (...) {
        reader.kill();
        reader.waitForFinished(-1);
        throw;
    }
    if (!frames.error().isEmpty())
        throw cannotRead(file, frames.error());
    // A value or a row left out without a record of it: nothing of the reading can be trusted.
    if (!pageMissing.isEmpty())
        throw cannotRead(file, QStringLiteral("it refers to parts of itself that it does not hold, so it is damaged (%1).")
                                   .arg(QString::fromLocal8Bit(pageMissing).trimmed()));
    if (reader.exitStatus() == QProcess::CrashExit || reader.exitCode() != 0 || !frames.atFrameBoundary()) {
        const QString detail = QString::fromLocal8Bit(lastWords).trimmed().split(QLatin1Char('\n')).last();
        throw cannotRead(file, QStringLiteral("%1%2.").arg(readerEnding(reader.exitStatus(), reader.exitCode(), runTime.elapsed()),
                                                           detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
    }
}

}

QStringList tables(const QString& file, const std::function<bool()>& keepGoing)
{
    Handlers handlers;
    handlers.keepGoing = keepGoing;
    FrameReader frames(file, handlers);
    run(file, {QStringLiteral("--tables")}, frames, handlers);
    return frames.tableList();
}

void read(const QString& file, const QStringList& tables, const Handlers& handlers)
{
    FrameReader frames(file, handlers);
    run(file, tables, frames, handlers);
    if (frames.tablesEnded() != tables.size())
        throw cannotRead(file, QStringLiteral("the reader ended before it had read every table."));
}

}
