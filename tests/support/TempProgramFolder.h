#pragma once

#include "app/ProgramFolder.h"
#include "app/SharedState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A fresh program folder for one test: its own database and settings file, and shared state
// reset to a fresh value. Restores the real program folder when it goes.
class TempProgramFolder
{
public:
    TempProgramFolder()
    {
        QVERIFY2(m_dir.isValid(), "cannot make a temporary folder");
        setProgramFolderForTesting(m_dir.path());
        shared = SharedState{};
    }
    ~TempProgramFolder() { setProgramFolderForTesting(QString()); }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(filePath(name)).path());
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray readFile(const QString& name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
