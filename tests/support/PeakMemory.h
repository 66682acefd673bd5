#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in kB; -1 when
// it cannot be read.
inline qint64 memoryFigure(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name) + ':'))
            return line.mid(qstrlen(name) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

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

// The environment of a child process whose peak is measured. Under AddressSanitizer freed memory
// is held back from reuse, which would count every buffer let go of as held at once; the peak
// that matters is what is held together.
inline QProcessEnvironment environmentForPeakMeasure()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    return environment;
}

// A bound on the memory a process holds, as its resident size shows it: under AddressSanitizer an
// eighth more of every byte touched is its shadow, which counts there too.
inline qint64 withSanitizerShadow(qint64 bound)
{
#ifdef __SANITIZE_ADDRESS__
    return bound + bound / 8;
#else
    return bound;
#endif
}
