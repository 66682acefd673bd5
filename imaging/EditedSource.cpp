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

QImage EditedSource::editedPicture(const QSize& needed) const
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
    const PictureReader::Frames frames = PictureReader::frames(&device);
    if (frames.sizes.value(m_frame - 1) != m_edits.sourceSize())
        throw changed;
    if (!device.seek(0))
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot read %1: %2.").arg(shown, device.errorString()));
    // Only the kept part is read, at the size needed before it is turned.
    const QRect kept = m_edits.keptRect();
    const bool turned = m_edits.resultSize() != kept.size();
    QString why;
    QImage cut = PictureReader::read(&device, m_frame - 1, turned ? needed.transposed() : needed, &why,
                                     kept == QRect(QPoint(0, 0), m_edits.sourceSize()) ? QRect() : kept);
    if (cut.isNull())
        throw AppError(ImageError::InvalidPicture, QStringLiteral("Cannot read %1: %2").arg(shown, why));
    return m_edits.orient(std::move(cut));
}
