/*
 * Starts the separate course design program named by the CrunPath setting, detached, either on the
 * current course's design file or on one the user picks. openDesignFile clears the picture and
 * clipboard, records the pending picture name, file name and path in shared state, starts the
 * program and then shows and enables Accept. Any failure other than a cancelled dialog is told to
 * the user, and Cancel is clicked after every failure.
 */
#include "courses/CourseDesignProgram.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "courses/CoursesWindow.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>

namespace CourseDesignProgram {

namespace {

// An AppError with this number is not told to the user.
constexpr long cancelledDialog = 32755;
constexpr long cannotStart = 53;
constexpr long invalidArgument = 5;
constexpr int filenameBox = 5;

const QString pathIncorrect = QStringLiteral("Course Design Application Path Incorrect");

// The program and its own arguments. A setting that names an existing program file is that file
// whole, spaces and all; anything else is split as a command line is.
QStringList commandOf(const QString& setting)
{
    const QFileInfo file(setting);
    // Checked first, so a setting such as /opt/My Designer/design.exe is kept whole rather than
    // split at its spaces.
    if (file.isAbsolute() && file.isFile())
        return {setting};
    return QProcess::splitCommand(setting);
}

}

void start(const QString& designFile)
{
    QStringList arguments = commandOf(shared.CrunPath);
    // An empty or blank setting splits to nothing and leaves no program to start.
    if (arguments.isEmpty())
        throw AppError(cannotStart, QStringLiteral("No course design program is set."));
    const QString program = arguments.takeFirst();
    arguments << designFile;
    if (!QProcess::startDetached(program, arguments))
        throw AppError(cannotStart, QStringLiteral("The course design program %1 cannot be started.").arg(program));
}

void editCurrentCourse(CoursesWindow& courses)
{
    try {
        start(shared.CdPath + courses.fieldText(filenameBox));
    } catch (const AppError&) {
        Prompts::message(&courses, pathIncorrect);
    }
}

void openDesignFile(CoursesWindow& courses)
{
    try {
        Prompts::FileDialog dialog;
        dialog.folder = shared.CdPath;
        dialog.proposedName = shared.CdPath + shared.CdExt;
        dialog.title = QStringLiteral("Open Design File");
        dialog.filter = QStringLiteral("*") + shared.CdExt;
        const QString path = Prompts::openFileName(&courses, dialog);
        const QString name = QFileInfo(path).fileName();
        // The picture is named after the design file, its last three letters made "jpg".
        if (name.size() < 3)
            throw AppError(invalidArgument, QStringLiteral("The design file's name is too short."));
        // Example: Course1.cdx gives Course1.jpg.
        const QString pictureName = name.left(name.size() - 3) + QStringLiteral("jpg");

        courses.showUnfittedPicture(QImage()); // no picture until the drawing comes back
        QGuiApplication::clipboard()->clear();
        // Set before the program starts; if start throws, they stay set and the handler clicks
        // Cancel.
        shared.PendingImagePath = pictureName;
        shared.PendingFilename = name;
        shared.PendingFilePath = path;
        start(path);
        courses.cmdAccept->show();
        courses.cmdAccept->setEnabled(true);
    } catch (const AppError& error) {
        if (error.number() != cancelledDialog)
            Prompts::message(&courses, error.number() == cannotStart
                                           ? pathIncorrect
                                           : QStringLiteral("Unexpected Error ") + QString::number(error.number()));
        // Clicked on every failure, a cancelled dialog included.
        courses.cmdCancel->click();
    }
}

}
