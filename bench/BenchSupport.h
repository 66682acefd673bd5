#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <vector>

// The middle of a set of timings.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A memory figure of the process's own from /proc/self/status ("VmHWM:", ...), in megabytes.
inline double statusMegabytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The process's own peak resident memory, in megabytes. Not getrusage(): its peak outlives exec,
// so a child started by a large parent would report the parent's.
inline double peakResidentMegabytes()
{
    return statusMegabytes("VmHWM:");
}

// The process's resident memory now, in megabytes.
inline double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

// Runs this benchmark again as a child with the arguments, for one measurement whose peak memory
// is its own, and returns the words it printed. Ends the benchmark when the child fails.
inline QList<QByteArray> runMeasurement(const QStringList& arguments, int timeoutMs = 600000)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs) || child.exitCode() != 0)
        qFatal("measurement %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
    return child.readAllStandardOutput().trimmed().split(' ');
}
