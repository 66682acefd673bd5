/*
 * Writes picture bytes to disk through SafeFile and turns each failure into an AppError carrying
 * an ImageError number and a sentence that names the file. writeNewFile and replaceFile first
 * check the target and its folder themselves, so the usual mistakes get a plain reason. They then
 * hand the bytes to writeSafely, which opens, writes and commits in that order. The two differ
 * only in whether SafeFile may replace an existing file and in the closing words of the failure
 * message.
 */
#include "imaging/NewFileWriter.h"

#include "app/AppError.h"
#include "app/SafeFile.h"
#include "imaging/ImageErrors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

// Writes the bytes whole or reports what failed; the file's old content, if any, stays.
void writeSafely(SafeFile& file, const QByteArray& bytes, const QString& cannotSave, const QString& nothingChanged)
{
    // Nothing has been written when opening fails, so the message ends at the reason with no note
    // about the old content.
    if (!file.open())
        throw AppError(ImageError::FileAccess, cannotSave + file.errorString() + QLatin1Char('.'));
    if (!file.write(bytes)) {
        // The write is cancelled before throwing, so nothing half-written is put in place under
        // the name.
        file.cancel();
        throw AppError(ImageError::DiskFull, cannotSave + file.errorString() + nothingChanged);
    }
    if (file.commit())
        return;
    // A file that took the name after writeNewFile checked for it is reported here, at commit, as
    // EEXIST.
    if (file.error() == EEXIST)
        throw AppError(ImageError::FileExists, cannotSave + QStringLiteral("a file of that name already exists."));
    // Out of space, over quota and I/O errors count as a full disk; any other errno counts as an
    // access failure.
    const long number = file.error() == ENOSPC || file.error() == EDQUOT || file.error() == EIO
        ? ImageError::DiskFull
        : ImageError::FileAccess;
    throw AppError(number, cannotSave + file.errorString() + nothingChanged);
}

}

void writeNewFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString cannotSave = QStringLiteral("Cannot save %1: ").arg(QDir::toNativeSeparators(target.absoluteFilePath()));
    // isSymLink also catches a link whose target is missing, which exists() reports as absent.
    if (target.exists() || target.isSymLink())
        throw AppError(ImageError::FileExists, cannotSave + QStringLiteral("a file of that name already exists."));
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        throw AppError(ImageError::PathNotFound, cannotSave + QStringLiteral("the folder %1 does not exist.")
                                                     .arg(QDir::toNativeSeparators(folder.filePath())));
    if (!folder.isDir())
        throw AppError(ImageError::PathNotFound, cannotSave + QStringLiteral("%1 is a file, not a folder.")
                                                     .arg(QDir::toNativeSeparators(folder.filePath())));
    SafeFile file(path, SafeFile::Existing::Refuse);
    writeSafely(file, bytes, cannotSave, QStringLiteral(". Nothing was written."));
}

void replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString cannotSave =
        QStringLiteral("Cannot save %1: ").arg(QDir::toNativeSeparators(target.absoluteFilePath()));
    // A missing folder and a folder path that turns out to be a file both get this one message.
    if (!QFileInfo(target.absolutePath()).isDir())
        throw AppError(ImageError::PathNotFound, cannotSave + QStringLiteral("the folder %1 does not exist.")
                                                     .arg(QDir::toNativeSeparators(target.absolutePath())));
    // An existing file is allowed here; only a folder under the name is refused before SafeFile
    // tries.
    if (target.isDir())
        throw AppError(ImageError::FileAccess, cannotSave + QStringLiteral("a folder of that name is in the way."));
    SafeFile file(path, SafeFile::Existing::Replace);
    writeSafely(file, bytes, cannotSave, QStringLiteral(". The file was left as it was."));
}
