#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QTest>

#include <cups/cups.h>

// The CUPS queue on the PDF printer (cups-pdf) through which the printing tests print for real.
// tools/test.sh starts cupsd when it is not running, adds the queue and gives it a settings file
// of its own naming the folder its PDFs go to.
namespace CupsPdfQueue {

inline const QString name = QStringLiteral("KestrovaTestPDF");

// Where the queue writes its PDFs, as its cups-pdf settings file says; empty without one.
inline QString outputFolder()
{
    QFile settings(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(name));
    if (!settings.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& line : settings.readAll().split('\n')) {
        if (line.startsWith("Out "))
            return QString::fromLocal8Bit(line.mid(4).trimmed());
    }
    return QString();
}

// Why the queue cannot be printed through here; empty when it can.
inline QString unavailable()
{
    if (QPrinterInfo::printerInfo(name).isNull())
        return QStringLiteral("The CUPS queue %1 is not there: cupsd is not running or could not be started, or "
                              "the suite was not run by tools/test.sh, which adds the queue.").arg(name);
    if (outputFolder().isEmpty())
        return QStringLiteral("The CUPS queue %1 has no cups-pdf settings file naming its folder.").arg(name);
    return QString();
}

// Jobs of the queue not yet done; only those whose title holds token, when one is given.
inline int pendingJobs(const QString& token = QString())
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    int pending = 0;
    for (int i = 0; i < count; ++i) {
        if (token.isEmpty() || QString::fromUtf8(jobs[i].title).contains(token, Qt::CaseInsensitive))
            ++pending;
    }
    cupsFreeJobs(count, jobs);
    return pending;
}

// The PDF the queue wrote for the job whose title holds token (cups-pdf names its files after
// the titles, in lower case), once that job is done; empty when none comes within two minutes.
inline QString waitForPdf(const QString& token)
{
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (pendingJobs(token) == 0) {
            const QStringList found = QDir(outputFolder()).entryList({QStringLiteral("*%1*.pdf").arg(token.toLower())});
            if (!found.isEmpty())
                return QDir(outputFolder()).filePath(found.constFirst());
        }
        QTest::qWait(200);
    }
    return QString();
}

// Removes the PDFs of earlier runs whose names hold token.
inline void removePdfs(const QString& token)
{
    QDir folder(outputFolder());
    for (const QString& file : folder.entryList({QStringLiteral("*%1*.pdf").arg(token.toLower())}))
        folder.remove(file);
}

// Runs one of CUPS's commands on the queue (cupsdisable, cupsenable, cupsreject, cupsaccept),
// with its options before the queue's name; false when it is refused, as it is to a user who may
// not manage printers.
inline bool command(const QString& program, const QStringList& options = {})
{
    QProcess process;
    process.start(program, options + QStringList{name});
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}
