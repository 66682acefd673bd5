#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest>

// The real Jet and ACE files of tests/fixtures/legacy (with mdb-export's CSV of each table), and
// libraries in the earlier program's own layout made at test time by make_jet4.py there.
inline QString legacyFiles()
{
    return QStringLiteral(KESTROVA_LEGACY_FILES);
}

// Writes a Jet 4 library with the two tables: the hard sample rows, or generated ones.
inline bool makeJet4Library(const QString& path, int courses = -1, int results = -1)
{
    QStringList arguments{legacyFiles() + QStringLiteral("/make_jet4.py"), path};
    if (courses >= 0)
        arguments << QStringLiteral("--courses") << QString::number(courses) << QStringLiteral("--results")
                  << QString::number(results);
    QProcess maker;
    maker.start(QStringLiteral("python3"), arguments);
    if (!maker.waitForFinished(300000) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0) {
        qWarning("make_jet4.py failed: %s", maker.readAllStandardError().constData());
        return false;
    }
    return true;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files in a folder, by name, hidden ones included.
inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
