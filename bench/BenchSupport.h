#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

#include <sys/resource.h>

// The middle of a set of timings.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Processor time, user and system, in milliseconds: of this process and all its threads
// (RUSAGE_SELF), or of its children that have ended (RUSAGE_CHILDREN).
inline double processorMilliseconds(int whose)
{
    rusage usage{};
    getrusage(whose, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The machine's load over the last minute, as uptime shows it ("?" where it cannot be read).
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0)) : QStringLiteral("?");
}

// Runs this benchmark again with the arguments, in a process of its own so that its peak memory
// is its own; the words it printed.
inline QList<QByteArray> runChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    const bool finished = child.waitForFinished(600000);
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("measurement %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
               !finished ? "not finished in 10 minutes"
               : child.exitStatus() != QProcess::NormalExit ? qPrintable(child.errorString())
                                                            : qPrintable(QStringLiteral("exit code %1").arg(child.exitCode())));
    return child.readAllStandardOutput().trimmed().split(' ');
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

// A 24-megapixel scan of a course map (6000 x 4000 JPEG): a grey page with the lines and numbers
// of a course and scanner noise in every pixel.
inline void writeCourseScan(const QString& path, int seed)
{
    QImage page(6000, 4000, QImage::Format_RGB32);
    page.fill(QColor(235, 235, 230));
    QPainter painter(&page);
    QRandomGenerator random(seed);
    painter.setPen(QPen(Qt::black, 8));
    for (int i = 0; i < 400; ++i)
        painter.drawLine(random.bounded(6000), random.bounded(4000), random.bounded(6000), random.bounded(4000));
    QFont font;
    font.setPixelSize(120);
    painter.setFont(font);
    for (int i = 0; i < 60; ++i)
        painter.drawText(random.bounded(5800), random.bounded(3900), QString::number(i + 1));
    painter.end();
    for (int y = 0; y < page.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const int noise = int(random.bounded(16)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + noise, 255), qBound(0, qGreen(p) + noise, 255),
                           qBound(0, qBlue(p) + noise, 255));
        }
    }
    page.save(path, "JPG", 85);
}
