#pragma once

#include <QString>
#include <QStringList>

// Starts the course design program on a design file. The program setting is split into program
// and arguments as a shell splits a command line (so `wine "/opt/Course Designer/design.exe"`
// works), the design file's path follows as one more argument, whatever it holds, and no shell
// runs. The program runs on its own: nothing waits for it or keeps hold of it.
class CourseDesignLaunch
{
public:
    CourseDesignLaunch(const QString& programSetting, const QString& designFile);

    const QString& program() const { return m_program; }
    const QStringList& arguments() const { return m_arguments; }

    // The failure number of a program that cannot be started ("File not found").
    static constexpr long CannotStart = 53;

    // Throws AppError CannotStart when the program cannot be started: no program named, no such
    // file, or a file that may not be run.
    void start() const;

    // What the user is told when start() fails.
    static QString cannotStartMessage() { return QStringLiteral("Course Design Application Path Incorrect"); }

    // The picture name proposed for a design file: its name without the last three characters,
    // followed by "jpg" (a.xyz gives a.jpg). Throws AppError 5 for a name shorter than that.
    static QString proposedPictureName(const QString& designFileName);

private:
    QString m_program;
    QStringList m_arguments;
};
