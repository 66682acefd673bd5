/*
 * The constructor splits the setting once and appends the design file; start() runs the result
 * detached, and proposedPictureName swaps a name's last three characters for "jpg".
 */
#include "courses/CourseDesignLaunch.h"

#include "app/AppError.h"

#include <QProcess>

namespace {

constexpr long invalidArgument = 5;

}

CourseDesignLaunch::CourseDesignLaunch(const QString& programSetting, const QString& designFile)
{
    m_arguments = QProcess::splitCommand(programSetting);
    if (!m_arguments.isEmpty())
        m_program = m_arguments.takeFirst();
    // Appended after the split as one element, so spaces or quotes in its path never divide it.
    m_arguments << designFile;
}

void CourseDesignLaunch::start() const
{
    if (m_program.isEmpty() || !QProcess::startDetached(m_program, m_arguments))
        throw AppError(CannotStart, QStringLiteral("File not found"));
}

QString CourseDesignLaunch::proposedPictureName(const QString& designFileName)
{
    if (designFileName.size() < 3)
        throw AppError(invalidArgument, QStringLiteral("Invalid procedure call or argument"));
    return designFileName.chopped(3) + QStringLiteral("jpg");
}
