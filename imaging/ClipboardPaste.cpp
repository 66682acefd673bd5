#include "imaging/ClipboardPaste.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "imaging/CourseSaving.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageFormat.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int filenameIndex = 5;
constexpr int filePathIndex = 6;
constexpr int imagePathIndex = 7;

// Written in the format its name says, JPEG when the name says none Kestrova knows.
void writePicture(const QImage& picture, const QString& path)
{
    QString formatId = ImageFormat::formatIdOfFileName(path);
    if (formatId.isEmpty())
        formatId = ImageFormat::Jpeg;
    // The dialog has asked before a file of that name is replaced; the old one stays whole
    // until the new one is written.
    ImageFile::fromFrames({picture}, formatId).replaceFile(path);
}

}

void pasteCoursePicture(CoursesWindow& courses)
{
    shared.ImageSource = ImageSourceCode::Clipboard;
    shared.PendingImagePath = shared.ImagePath + QStringLiteral("/*.jpg");
    shared.PendingFilePath.clear();

    courses.cmdAdd->click();
    // Without a new row the boxes below would overwrite the course on show; Add said why.
    if (!courses.AddFlag)
        return;
    courses.imgCourse->hide();
    courses.Picture1->hide();

    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull()) {
        Prompts::message(&courses, QStringLiteral("No Image in Clipboard - Copy Image to Clipboard before pressing "
                                                  "Paste button"));
        courses.cmdCancel->click();
    } else {
        courses.showUnfittedPicture(picture);

        Prompts::FileDialog dialog;
        dialog.title = QStringLiteral("Save Image File");
        dialog.folder = shared.ImagePath;
        dialog.proposedName = shared.PendingImagePath;
        dialog.filter = QStringLiteral("JPEG File (*.jpg)|*.jpg");
        dialog.defaultSuffix = QStringLiteral("jpg");
        QString chosen;
        try {
            chosen = CourseSaving::askCoursePictureName(&courses, dialog);
        } catch (const AppError&) {
        }
        // Cancelled: the new course waits in the adding state, the clipboard keeps its picture.
        if (chosen.isEmpty())
            return;

        shared.PendingImagePath = chosen;
        shared.PendingFilePath = chosen;
        shared.PendingFilename = QFileInfo(chosen).fileName();
        try {
            CourseSaving::keepReplacedPicture(courses, chosen);
            writePicture(picture, chosen);
        } catch (const AppError& error) {
            // No course may point at a picture that was never written.
            Prompts::message(&courses, QStringLiteral("The pasted picture could not be saved, so no course was "
                                                      "added.\n\n%1")
                                           .arg(error.description()));
            courses.cmdCancel->click();
            return;
        }
        // Stored at its own size, so there is nothing finer to keep beside it; a full-resolution
        // picture left from an earlier course of that name goes.
        CourseSaving::keepFullResolution(courses, chosen, [] { return QImage(); });
        courses.setFieldText(imagePathIndex, shared.PendingImagePath);
        courses.setFieldText(filenameIndex, shared.PendingFilename);
        courses.setFieldText(filePathIndex, shared.PendingFilePath);
        courses.showUnfittedPictureFile(chosen);
    }

    courses.FitCourseImage();
    courses.Picture1->clear();
    WindowRegistry::instance().show<CoursesWindow>();
    QGuiApplication::clipboard()->clear();
}
