#include "imaging/EditedSource.h"

#include "app/AppError.h"
#include "imaging/ImageErrors.h"
#include "imaging/PictureReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

EditedSource::EditedSource(const QString& path, int frame, const QSize& sourceSize, const QSize& shown,
                           const QString& name)
    : m_path(path), m_name(name.isEmpty() ? QDir::toNativeSeparators(path) : name), m_frame(frame),
      m_edits(sourceSize, shown)
{
    const QFileInfo file(path);
    if (!file.isFile()) {
        m_edits = SourceEdits();
        return;
    }
    m_bytes = file.size();
    m_modified = file.lastModified();
}

QImage EditedSource::editedPicture() const
{
    const QString& shown = m_name;
    const QFileInfo file(m_path);
    if (!file.isFile())
        throw AppError(ImageError::FileNotFound,
                       QStringLiteral("The picture it was made from, %1, is gone.").arg(shown));
    const AppError changed(
        ImageError::InvalidPicture,
        QStringLiteral("The picture it was made from, %1, has changed since it was loaded.").arg(shown));
    if (file.size() != m_bytes || file.lastModified() != m_modified)
        throw changed;

    QFile device(m_path);
    if (!device.open(QIODevice::ReadOnly))
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot read %1: %2.").arg(shown, device.errorString()));
    QString why;
    QImage whole = PictureReader::read(&device, m_frame - 1, QSize(), &why);
    if (whole.isNull())
        throw AppError(ImageError::InvalidPicture, QStringLiteral("Cannot read %1: %2").arg(shown, why));
    if (whole.size() != m_edits.sourceSize())
        throw changed;
    // The whole page goes as soon as its kept part is cut out: never more than the two are held.
    const QRect kept = m_edits.keptRect();
    QImage cut = kept == whole.rect() ? std::move(whole) : whole.copy(kept);
    whole = QImage();
    if (cut.isNull())
        throw AppError(ImageError::OutOfMemory, QStringLiteral("Not enough memory to read %1 in full.").arg(shown));
    return m_edits.orient(std::move(cut));
}
