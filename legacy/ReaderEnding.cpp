/*
 * Turns the way the reader process ended into a clause for the handler. A normal exit means the
 * reader gave up on the file itself. On a crash the exit code is a signal number, named through
 * sigabbrev_np, and it is sorted into one of three causes: ended from outside, out of processor
 * time, or failed on the file.
 */
#include "legacy/ReaderEnding.h"

#include <csignal>
#include <cstring>

namespace {

// The processor time the reader allows itself: the system ends it at that with SIGKILL, which
// cannot come from there sooner.
constexpr qint64 readerProcessorSeconds = 600;

QString signalName(int number)
{
    // sigabbrev_np gives null for a number it does not know, and then the bare number is shown
    // instead.
    const char* abbreviation = sigabbrev_np(number);
    return abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation) : QString::number(number);
}

}

QString readerEnding(QProcess::ExitStatus status, int exitCode, qint64 runMilliseconds)
{
    if (status == QProcess::NormalExit)
        return exitCode == 0 ? QStringLiteral("the reader ended in the middle of a record, so the file is probably damaged")
                             : QStringLiteral("the reader failed part-way (status %1), so the file is probably damaged")
                                   .arg(exitCode);
    // On a crash, the number is that of the signal that ended the reader.
    const QString name = signalName(exitCode);
    switch (exitCode) {
    case SIGKILL:
        // Processor time cannot exceed the time the reader ran, so a SIGKILL before 600 000 ms of
        // running cannot be the limit and must have come from elsewhere.
        if (runMilliseconds >= readerProcessorSeconds * 1000)
            return QStringLiteral("the reader used up its %1 seconds of processor time and was ended").arg(readerProcessorSeconds);
        return QStringLiteral("the reader was ended from outside by %1 (another program, or the system when memory "
                              "ran short), so the file was not read whole; reading it again may succeed")
            .arg(name);
    case SIGTERM:
    case SIGINT:
    case SIGHUP:
    case SIGQUIT:
        return QStringLiteral("the reader was ended from outside by %1, so the file was not read whole; reading it again "
                              "may succeed")
            .arg(name);
    case SIGXCPU:
        return QStringLiteral("the reader used up its %1 seconds of processor time and was ended").arg(readerProcessorSeconds);
    // Any other signal, such as SIGSEGV, is taken as the reader failing on what the file holds.
    default:
        return QStringLiteral("the reader failed part-way (%1), so the file is probably damaged").arg(name);
    }
}
