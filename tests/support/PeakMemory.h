#pragma once

#include <QByteArray>
#include <QFile>

// The most memory this process has held since the last call (its peak resident size), in bytes.
inline qint64 peakResidentSinceLastAsked()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 peak = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').constFirst().toLongLong() * 1024;
        }
    }
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5"); // starts the peak again from what is held now
    return peak;
}
