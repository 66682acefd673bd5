#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// SANE's own "test" backend: a real scanner of the scanner interface that needs no hardware. A
// folder holds dll.conf naming it (or naming nothing, for a computer without a scanner) and
// test.conf with how the device behaves, and SANE_CONFIG_DIR points there, so no other scanner
// is looked for. The interface reads both files each time it starts. Without settings there are
// two devices, test:0 and test:1, scanning a solid black page in grey at 50 dpi.
class SaneTestBackend
{
public:
    // settings: lines of test.conf, as "number_of_devices 1" or "test-picture \"Grid\"".
    explicit SaneTestBackend(const QStringList& settings = {}, bool anyScanner = true)
    {
        // The interface reads SANE_CONFIG_DIR once a process: one folder for every test, written anew.
        static QTemporaryDir folder;
        QVERIFY2(folder.isValid(), "cannot make a folder for the scanner interface");
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder.path()));
        write(folder.filePath(QStringLiteral("dll.conf")), anyScanner ? QStringList{QStringLiteral("test")} : QStringList());
        write(folder.filePath(QStringLiteral("test.conf")), settings);
    }

private:
    static void write(const QString& path, const QStringList& lines)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& line : lines)
            file.write(line.toUtf8() + '\n');
    }
};
