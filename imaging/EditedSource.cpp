/*
 * Rebuilds the picture that was edited at a smaller size, this time at the file's own resolution.
 * The constructors record the file's size and modification time. Each straighten call stores the
 * edits made so far with that straightening, then starts fresh edits on the flattened sheet.
 * editedPicture replays the stored steps over what readKept gives. readKept first checks that the
 * file, or the drawn page, still matches what was recorded, then cuts out the kept rectangle and
 * scales it to the size needed before it is turned.
 */
#include "imaging/EditedSource.h"

#include "app/AppError.h"
#include "imaging/EvenOutLight.h"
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
    // When the path is not a file, the edits go back to their default, so the source is null like
    // a default-constructed one and straighten does nothing to it.
    const QFileInfo file(path);
    if (!file.isFile()) {
        m_edits = SourceEdits();
        return;
    }
    // The size and time are kept so that readKept can throw "has changed" when either differs
    // later.
    m_bytes = file.size();
    m_modified = file.lastModified();
}

EditedSource::EditedSource(const QString& path, const QSize& sourceSize, const QSize& shown, const QString& name,
                           std::function<QImage()> draw)
    : EditedSource(path, 1, sourceSize, shown, name)
{
    // A drawn source always counts as frame 1; readKept calls m_draw instead of opening the file.
    m_draw = std::move(draw);
}

void EditedSource::straighten(const Straighten::Corners& corners, Straighten::Paper paper, bool evenOutLight,
                              const QSize& shown)
{
    if (isNull() || m_edits.shownSize().isEmpty())
        return;
    // The corners where they are on the picture the edits give at the file's resolution.
    const QSize result = m_edits.resultSize(), smaller = m_edits.shownSize();
    // Scale factors from the shown picture to the edits' result. For example, a 4000x3000 result
    // shown at 800x600 gives 5 both ways, so a corner at (100, 50) becomes (500, 250).
    const double across = double(result.width()) / smaller.width(), down = double(result.height()) / smaller.height();
    Straighten::Corners atSource;
    for (size_t i = 0; i < corners.size(); ++i)
        atSource[i] = QPointF(corners[i].x() * across, corners[i].y() * down);
    // The edits made before this straightening are saved with it. The new edits take the flattened
    // sheet as their source, so later crops and turns apply to the straightened picture.
    m_straightenings.push_back({m_edits, atSource, paper, evenOutLight});
    m_edits = SourceEdits(Straighten::flatSize(atSource, paper), shown);
}

QImage EditedSource::editedPicture(const QSize& needed) const
{
    if (m_straightenings.empty())
        return readKept(m_edits, needed);
    // The first step reads the kept part at full size (an invalid needed) because flatten works at
    // the file's resolution. readKept has already cropped and turned it by that step's edits.
    QImage picture = readKept(m_straightenings.front().before, QSize());
    for (size_t i = 0; i < m_straightenings.size(); ++i) {
        const Straightening& step = m_straightenings[i];
        // Later steps crop and turn the previous flattened picture by the edits made between the
        // two straightenings.
        if (i > 0)
            picture = step.before.orient(picture.copy(step.before.keptRect()));
        picture = Straighten::flatten(picture, step.corners, step.paper);
        if (picture.isNull())
            throw AppError(ImageError::OutOfMemory,
                           QStringLiteral("Not enough memory to straighten %1 at its own resolution.").arg(m_name));
        if (step.evenOutLight)
            picture = Straighten::evenOutLight(picture);
    }
    // The edits made after the last straightening. The picture is only ever scaled down to needed,
    // never up.
    picture = m_edits.orient(picture.copy(m_edits.keptRect()));
    if (needed.isValid() && (needed.width() < picture.width() || needed.height() < picture.height()))
        picture = picture.scaled(needed, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage EditedSource::readKept(const SourceEdits& edits, const QSize& needed) const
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

    // Only the kept part is read, at the size needed before it is turned.
    const QRect kept = edits.keptRect();
    // A quarter turn swaps width and height, so the result size differs from the kept size. Needed
    // is then swapped too: kept 3000x2000 with needed 1000x1500 scales against 1500x1000 before
    // turning.
    const bool turned = edits.resultSize() != kept.size();
    const QSize neededBeforeTurning = turned ? needed.transposed() : needed;
    if (m_draw) {
        QImage whole = m_draw();
        // A drawn page whose size differs from the recorded source size is treated as a changed
        // file.
        if (whole.size() != edits.sourceSize())
            throw changed;
        // When everything is kept, the image is moved rather than copied. Clearing whole frees the
        // full drawing before any scaling.
        QImage cut = kept == whole.rect() ? std::move(whole) : whole.copy(kept);
        whole = QImage();
        if (cut.isNull())
            throw AppError(ImageError::OutOfMemory, QStringLiteral("Not enough memory to hold %1.").arg(shown));
        if (neededBeforeTurning.isValid()
            && (neededBeforeTurning.width() < cut.width() || neededBeforeTurning.height() < cut.height()))
            cut = cut.scaled(neededBeforeTurning, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return edits.orient(std::move(cut));
    }

    QFile device(m_path);
    if (!device.open(QIODevice::ReadOnly))
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot read %1: %2.").arg(shown, device.errorString()));
    const PictureReader::Frames frames = PictureReader::frames(&device);
    // A frame number past the end gives an empty size from value(), so it also counts as changed.
    if (frames.sizes.value(m_frame - 1) != edits.sourceSize())
        throw changed;
    // Reading the frame sizes moved through the device, so it is rewound before decoding.
    if (!device.seek(0))
        throw AppError(ImageError::FileAccess, QStringLiteral("Cannot read %1: %2.").arg(shown, device.errorString()));
    QString why;
    QImage cut = PictureReader::read(&device, m_frame - 1, neededBeforeTurning, &why,
                                     kept == QRect(QPoint(0, 0), edits.sourceSize()) ? QRect() : kept);
    if (cut.isNull())
        throw AppError(ImageError::InvalidPicture, QStringLiteral("Cannot read %1: %2").arg(shown, why));
    return edits.orient(std::move(cut));
}
