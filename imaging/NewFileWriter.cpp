#include "imaging/NewFileWriter.h"

#include "app/AppError.h"
#include "imaging/ImageErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

void writeNewFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString shownPath = QDir::toNativeSeparators(target.absoluteFilePath());
    const QString cannotSave = QStringLiteral("Cannot save %1: ").arg(shownPath);
    if (target.exists() || target.isSymLink())
        throw AppError(ImageError::FileExists, cannotSave + QStringLiteral("a file of that name already exists."));
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        throw AppError(ImageError::PathNotFound, cannotSave + QStringLiteral("the folder %1 does not exist.")
                                                     .arg(QDir::toNativeSeparators(folder.filePath())));
    if (!folder.isDir())
        throw AppError(ImageError::PathNotFound, cannotSave + QStringLiteral("%1 is a file, not a folder.")
                                                     .arg(QDir::toNativeSeparators(folder.filePath())));

    QTemporaryFile temporary(folder.filePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw AppError(ImageError::FileAccess, cannotSave + temporary.errorString() + QLatin1Char('.'));
    // Flushed and synced before the rename, so the name never points at data still in flight.
    QString writeFailure;
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        writeFailure = temporary.errorString();
    else if (::fsync(temporary.handle()) != 0)
        writeFailure = QString::fromLocal8Bit(std::strerror(errno));
    if (!writeFailure.isEmpty())
        throw AppError(ImageError::DiskFull, cannotSave + writeFailure + QStringLiteral(". Nothing was written."));
    if (!temporary.rename(target.absoluteFilePath())) {
        if (QFileInfo::exists(target.absoluteFilePath()))
            throw AppError(ImageError::FileExists, cannotSave + QStringLiteral("a file of that name already exists."));
        throw AppError(ImageError::FileAccess, cannotSave + temporary.errorString() + QLatin1Char('.'));
    }
    // A renamed temporary file would still remove itself, now under its new name.
    temporary.setAutoRemove(false);
}

void replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString cannotSave =
        QStringLiteral("Cannot save %1: ").arg(QDir::toNativeSeparators(target.absoluteFilePath()));
    if (!QFileInfo(target.absolutePath()).isDir())
        throw AppError(ImageError::PathNotFound, cannotSave + QStringLiteral("the folder %1 does not exist.")
                                                     .arg(QDir::toNativeSeparators(target.absolutePath())));
    if (target.isDir())
        throw AppError(ImageError::FileAccess, cannotSave + QStringLiteral("a folder of that name is in the way."));
    // The new bytes go to a file beside the old one, which they replace in one rename.
    QSaveFile file(target.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(ImageError::FileAccess, cannotSave + file.errorString() + QLatin1Char('.'));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(ImageError::DiskFull,
                       cannotSave + file.errorString() + QStringLiteral(". The file was left as it was."));
}
