#pragma once

#include "courses/CourseDatabase.h"

#include <QProcess>
#include <QString>

// A second process on the database, run through the test helper other_program
// (support/OtherProgram.cpp): the program needs KESTROVA_OTHER_PROGRAM, its path.

// Another program holding a read transaction on the database from start() until letGo().
class OtherReader
{
public:
    OtherReader() = default;
    OtherReader(const OtherReader&) = delete;
    OtherReader& operator=(const OtherReader&) = delete;
    ~OtherReader() { letGo(); }

    // Whether the other program began reading.
    bool start(const QString& database = CourseDatabase::filePath())
    {
        m_process.start(QStringLiteral(KESTROVA_OTHER_PROGRAM), {QStringLiteral("read"), database});
        if (!m_process.waitForStarted(30000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        return m_process.readLine().trimmed() == "reading";
    }

    // Ends its transaction; whether it ended as it should.
    bool letGo()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        m_process.write("done\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished();
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// Another program killed in the middle of a change to the database, part of which it had
// already written into the file: its journal is left beside it. Whether that was done.
inline bool killOtherProgramWhileChanging(const QString& database = CourseDatabase::filePath())
{
    QProcess process;
    process.start(QStringLiteral(KESTROVA_OTHER_PROGRAM), {QStringLiteral("die-changing"), database});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::CrashExit;
}
