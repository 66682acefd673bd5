#include "imaging/ScratchImages.h"

#include "app/AppError.h"
#include "app/SharedState.h"
#include "imaging/ImageErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString scratchImagePath(ScratchImage which)
{
    return shared.ImagePath
        + (which == ScratchImage::Unedited ? QStringLiteral("/SaveImage.jpg") : QStringLiteral("/SaveImage2.jpg"));
}

void deleteBeforeSaving(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return;
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    if (file.isDir() && !file.isSymLink())
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot delete %1: it is a folder, not a picture file.").arg(shown));
    QFile doomed(path);
    if (!doomed.remove())
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot delete %1: %2.").arg(shown, doomed.errorString()));
}
