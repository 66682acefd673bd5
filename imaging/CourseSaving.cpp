#include "imaging/CourseSaving.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "history/HistoryChange.h"
#include "imaging/FullResolution.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/ImageFormat.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScratchImages.h"
#include "pdf/PdfOpening.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <new>
#include <optional>

namespace CourseSaving {

namespace {

// The Courses window's boxes bound to ImagePath, Filename and FilePath.
constexpr int imagePathBox = 7;
constexpr int filenameBox = 5;
constexpr int filePathBox = 6;

// In the order of the format numbers ImageFormat::formatIdForFileType takes.
const QString fileTypes = QStringLiteral("JPEG File (*.jpg)|*.jpg|BMP File (*.bmp)|*.bmp|GIF File (*.gif)|*.gif|"
                                         "PNG File (*.png)|*.png|TIFF File (*.tif)|*.tif");

struct Choice
{
    QString path;
    int fileType = 1;
    bool replaceAgreed = false; // the dialog asked before naming a file that exists
    QString title() const { return QFileInfo(path).fileName(); }
    // The format the typed extension names, so that other programs find in the file what its
    // name says ("course.gif" with JPEG chosen is a GIF); the chosen type where it names none.
    QString formatId() const
    {
        const QString named = ImageFormat::formatIdOfFileName(path);
        return named.isEmpty() ? ImageFormat::formatIdForFileType(fileType) : named;
    }
};

// The save dialog. No default extension: the name is used as typed. Nothing when the user
// cancels or the answer cannot be read.
std::optional<Choice> askFileName(LoadImageWindow& window, const QString& proposedName)
{
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Save Image File");
    dialog.folder = shared.ImagePath;
    dialog.filter = fileTypes;
    dialog.proposedName = proposedName;
    try {
        const QString path = askCoursePictureName(&window, dialog);
        return Choice{path, dialog.filterIndex, dialog.askedToReplace};
    } catch (const AppError&) {
        return std::nullopt;
    }
}

enum class Afterwards { BackToCourses, NextCourseOfPage };


void store(LoadImageWindow& window, const Choice& choice, Afterwards afterwards)
{
    window.startEdit(QStringLiteral("Convert")).setProperty(1, choice.formatId());
    const std::optional<ImageFile> converted = window.applyEdit();
    if (!converted) {
        Prompts::message(&window, QStringLiteral("Failed to Convert"));
        return;
    }

    WindowRegistry& registry = WindowRegistry::instance();
    CoursesWindow* courses = registry.load<CoursesWindow>();
    courses->cmdAdd->click();
    // Without a new record the boxes below would overwrite the course on show; Add said why.
    if (!courses->AddFlag)
        return;
    // A failing step is reported with " Replace File" and the picture is written over the file in
    // its way (the old file stays whole until the new one is complete); then the next step runs.
    // Only when that write fails too is the new course dropped, so that no course names a
    // picture that is not there.
    bool dropped = false;
    auto step = [&](auto&& action) {
        if (dropped)
            return;
        try {
            action();
            return;
        } catch (const AppError& failure) {
            Prompts::message(&window, failure.description() + QStringLiteral(" Replace File"));
        }
        try {
            converted->replaceFile(choice.path);
        } catch (const AppError& failure) {
            Prompts::message(&window, failure.description() + QStringLiteral("\n\nThe course was not added."));
            if (courses->AddFlag)
                courses->cmdCancel->click();
            dropped = true;
        }
    };

    // Replacing a file the dialog asked about needs no second word.
    step([&] {
        keepReplacedPicture(*courses, choice.path);
        choice.replaceAgreed ? converted->replaceFile(choice.path) : converted->saveFile(choice.path);
    });
    step([&] {
        shared.PendingImagePath = choice.path;
        // A course design keeps its design file as the course's file.
        if (shared.ImageSource == ImageSourceCode::ImageFile || shared.ImageSource == ImageSourceCode::Scanner) {
            shared.PendingFilename = choice.title();
            shared.PendingFilePath = shared.PendingImagePath;
        }
    });
    step([&] {
        courses->setFieldText(imagePathBox, shared.PendingImagePath);
        courses->setFieldText(filenameBox, shared.PendingFilename);
        courses->setFieldText(filePathBox, shared.PendingFilePath);
    });
    step([&] {
        courses->showUnfittedPictureFile(choice.path);
        if (afterwards == Afterwards::BackToCourses)
            courses->FitCourseImage();
    });
    step([&] { courses->cmdUpdate->click(); });
    if (dropped)
        return;

    const QSize stored(converted->width(), converted->height());
    keepFullResolution(*courses, choice.path, [&window, stored] {
        const EditedSource& source = window.source();
        // A source no larger than the stored picture has nothing finer to give.
        const QSize full = source.edits().resultSize();
        if (source.isNull() || full.width() < stored.width() || full.height() < stored.height())
            return QImage();
        return source.editedPicture();
    });
    registry.unload(&window);
    if (auto* entry = registry.find<ImageEntryWindow>())
        registry.unload(entry);
    if (afterwards == Afterwards::BackToCourses) {
        // Pages of a PDF chosen together become courses one after another.
        if (PdfOpening::openNextChosenPage(courses))
            return;
        courses->cmdAccept->hide();
        registry.show<CoursesWindow>();
    } else {
        // A new load prepares the whole page again from "SaveImage.jpg".
        registry.show<LoadImageWindow>();
    }
}

}

void save(LoadImageWindow& window)
{
    if (shared.PendingFilename.isEmpty())
        shared.PendingFilename = QStringLiteral("*.*");
    const QString proposed = shared.ImagePath + QLatin1Char('/') + shared.PendingFilename;
    const std::optional<Choice> choice = askFileName(window, proposed);
    if (!choice || choice->title().isEmpty() || choice->title() == QLatin1String("*.*"))
        return;
    store(window, *choice, Afterwards::BackToCourses);
}

QString askCoursePictureName(QWidget* parent, Prompts::FileDialog& dialog)
{
    for (;;) {
        Prompts::FileDialog asked = dialog;
        const QString path = Prompts::saveFileName(parent, asked);
        const QString refusal = refusalOfCoursePictureName(path);
        if (refusal.isEmpty()) {
            dialog = asked;
            return path;
        }
        Prompts::message(parent, refusal);
    }
}

void keepFullResolution(CoursesWindow& courses, const QString& storedPath, const std::function<QImage()>& fullPicture)
{
    QString why;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const QImage picture = fullPicture();
        if (picture.isNull())
            FullResolution::forget(storedPath);
        else
            FullResolution::write(picture, storedPath);
    } catch (const AppError& failure) {
        why = failure.description();
    } catch (const std::bad_alloc&) {
        why = QStringLiteral("There was not enough memory to hold it.");
    }
    QApplication::restoreOverrideCursor();
    if (why.isEmpty()) {
        courses.lblStatus->setToolTip(QString());
        courses.lblStatus->setAccessibleDescription(QString());
        return;
    }
    // An older full-resolution picture of that name showed the picture just replaced.
    FullResolution::forget(storedPath);
    const QString note = QStringLiteral("The course was saved, but not at full resolution. ") + why;
    courses.lblStatus->setText(QStringLiteral("No full-resolution copy"));
    courses.lblStatus->setToolTip(note);
    courses.lblStatus->setAccessibleDescription(note);
}

void saveMultiple(LoadImageWindow& window)
{
    const std::optional<Choice> choice = askFileName(window, shared.PendingImagePath);
    if (!choice || choice->path.isEmpty())
        return;
    store(window, *choice, Afterwards::NextCourseOfPage);
}

void keepReplacedPicture(CoursesWindow& courses, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    try {
        HistoryChange change(courses.libraryDatabase(), courses.windowTitle(),
                             QStringLiteral("Picture %1 replaced").arg(QFileInfo(path).fileName()), shared.ImagePath);
        change.keepPicture(path);
        change.commit();
    } catch (const AppError&) {
    }
}

}
