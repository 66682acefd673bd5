#pragma once

#include <QProcess>
#include <QString>

// Why the Jet reader ended before it had sent the whole file, in words for the handler: its own
// failure on the file, its limits, or another program (or the system) ending it.
QString readerEnding(QProcess::ExitStatus status, int exitCode, qint64 runMilliseconds);
