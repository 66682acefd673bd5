/*
 * Holds a picture either as a file's bytes or as decoded frames, and turns one into the other on
 * demand. loadFile checks the path and reads at most about 1 GiB through readWhole. fromData then
 * recognises the format, refuses unreadable or truncated data and, unless only the structure is
 * checked, proves the first frame decodes. framePicture serves edited frames directly and decodes
 * loaded ones lazily, reusing the last full decode or the load's small JPEG decode. Saving writes
 * the kept bytes unchanged, or encodes the active frame when there are none.
 */
#include "imaging/ImageFile.h"

#include "app/AppError.h"
#include "imaging/ImageEncoder.h"
#include "imaging/ImageErrors.h"
#include "imaging/ImageFormat.h"
#include "imaging/NewFileWriter.h"
#include "imaging/PictureIntegrity.h"
#include "imaging/PictureReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// More than any picture file within PictureReader's pixel ceiling needs.
constexpr qint64 largestFile = qint64(1) << 30;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The size is given in whole units of 2^20 bytes, rounded down: a file of 1.5 GiB reads as 1536
// MB.
AppError tooLargeFile(const QString& path, qint64 size)
{
    return AppError(ImageError::InvalidPicture, QStringLiteral("%1 is too large (%2 MB) to be a picture Kestrova can open.")
                                                    .arg(shown(path))
                                                    .arg(size >> 20));
}

// The file's bytes, never more than largestFile of them whatever its size said when it was opened:
// a file can grow while it is read.
QByteArray readWhole(QFile& file, const QString& path)
{
    // Reads in 1 MiB chunks and asks for at most one byte past largestFile, just enough to tell a
    // file over the limit from one exactly at it. With largestFile bytes already read, toRead is
    // 1, and getting that byte throws.
    QByteArray bytes;
    bytes.reserve(qMin(file.size(), largestFile));
    constexpr qint64 chunk = 1 << 20;
    for (;;) {
        const qint64 toRead = qMin(chunk, largestFile + 1 - bytes.size());
        const qsizetype had = bytes.size();
        bytes.resize(had + toRead);
        const qint64 got = file.read(bytes.data() + had, toRead);
        // The unread tail is cut off before any throw, so bytes never keeps unfilled space; a
        // failed read adds nothing.
        bytes.resize(had + qMax<qint64>(got, 0));
        if (got < 0)
            throw AppError(ImageError::FileAccess,
                           QStringLiteral("The picture file %1 cannot be read: %2.").arg(shown(path), file.errorString()));
        if (bytes.size() > largestFile)
            throw tooLargeFile(path, bytes.size());
        // A read that returns nothing is the end of the file.
        if (got == 0)
            return bytes;
    }
}

}

ImageFile ImageFile::fromData(const QByteArray& fileData, const QString& name, Check check)
{
    if (fileData.isEmpty())
        throw AppError(ImageError::InvalidPicture, QStringLiteral("%1 is empty: it holds no picture.").arg(name));
    QBuffer buffer;
    buffer.setData(fileData);
    buffer.open(QIODevice::ReadOnly);
    QString reason;
    const PictureReader::Frames frames = PictureReader::frames(&buffer, &reason);
    // The checks run in this order so the message names the first problem. An unknown format comes
    // before a refusal by the reader, which comes before an empty frame list, which comes before
    // data that ends short of what the format needs.
    const QString formatId = ImageFormat::formatIdOfQtFormat(frames.format);
    if (formatId.isEmpty())
        throw AppError(ImageError::InvalidPicture,
                       QStringLiteral("%1 is not a picture Kestrova can open (JPEG, BMP, GIF, PNG or TIFF).").arg(name));
    if (frames.refused)
        throw AppError(ImageError::InvalidPicture, QStringLiteral("%1 cannot be opened. %2").arg(name, reason));
    if (frames.sizes.isEmpty())
        throw AppError(ImageError::InvalidPicture, QStringLiteral("%1 is damaged or incomplete: %2.").arg(name, reason));
    const QString missing = PictureIntegrity::missingPart(fileData, frames.format);
    if (!missing.isEmpty())
        throw AppError(ImageError::InvalidPicture, QStringLiteral("%1 is damaged or incomplete: %2.").arg(name, missing));

    ImageFile image;
    image.m_fileData = fileData;
    image.m_frameSizes = frames.sizes;
    image.m_formatId = formatId;
    image.m_name = name;
    image.m_framesMissing = frames.framesMissing;
    // Structure stops here: the picture is kept as bytes, and no frame is decoded until one is
    // asked for.
    if (check != Check::Structure)
        image.proveReadable(check);
    return image;
}

ImageFile ImageFile::fromFrames(const QVector<QImage>& frames, const QString& formatId)
{
    // The format is checked first, then each frame; an empty list passes the loop untouched and is
    // refused after it.
    if (ImageFormat::qtFormatOf(formatId).isEmpty())
        throw AppError(ImageError::InvalidValue,
                       QStringLiteral("\"%1\" is not a picture format Kestrova can write.").arg(formatId));
    ImageFile image;
    for (const QImage& frame : frames) {
        if (frame.isNull())
            throw AppError(ImageError::InvalidPicture, QStringLiteral("The picture is empty."));
        image.m_frameSizes.append(frame.size());
    }
    if (frames.isEmpty())
        throw AppError(ImageError::InvalidPicture, QStringLiteral("The picture is empty."));
    image.m_frames = frames;
    image.m_formatId = formatId;
    image.m_name = QStringLiteral("The edited picture");
    return image;
}

void ImageFile::loadFile(const QString& path, Check check)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw AppError(ImageError::FileNotFound, QStringLiteral("The picture file %1 does not exist.").arg(shown(path)));
    if (info.isDir())
        throw AppError(ImageError::FileAccess, QStringLiteral("%1 is a folder, not a picture file.").arg(shown(path)));
    // As the Courses window checks before it shows a course's picture: a FIFO would keep Kestrova
    // waiting for ever, and a device such as /dev/zero never ends.
    if (!info.isFile())
        throw AppError(ImageError::FileAccess,
                       QStringLiteral("%1 is not a picture file but a device, pipe or socket, which Kestrova does not "
                                      "read.")
                           .arg(shown(path)));
    // Refused from the size the file reports before it is opened; readWhole keeps the same limit
    // while reading.
    if (info.size() > largestFile)
        throw tooLargeFile(path, info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ImageError::FileAccess,
                       QStringLiteral("The picture file %1 cannot be opened: %2.").arg(shown(path), file.errorString()));
    // The assignment below runs only after fromData returns, so any throw leaves the current
    // picture as it was.
    const QByteArray bytes = readWhole(file, path);
    *this = fromData(bytes, shown(path), check);
}

void ImageFile::saveFile(const QString& path) const
{
    if (isNull())
        throw AppError(ImageError::BadArgument, QStringLiteral("There is no picture to save as %1.").arg(shown(path)));
    // Refused before encoding, which can take a while.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw AppError(ImageError::FileExists,
                       QStringLiteral("Cannot save %1: a file of that name already exists.").arg(shown(path)));
    writeNewFile(path, m_fileData.isEmpty() ? encodePicture(picture(), m_formatId) : m_fileData);
}

void ImageFile::replaceFile(const QString& path) const
{
    if (isNull())
        throw AppError(ImageError::BadArgument, QStringLiteral("There is no picture to save as %1.").arg(shown(path)));
    ::replaceFile(path, m_fileData.isEmpty() ? encodePicture(picture(), m_formatId) : m_fileData);
}

int ImageFile::width() const
{
    // Frames count from 1, so the active frame's size is at index m_activeFrame - 1; a null
    // picture reports 0 rather than throwing.
    return isNull() ? 0 : m_frameSizes.at(m_activeFrame - 1).width();
}

int ImageFile::height() const
{
    return isNull() ? 0 : m_frameSizes.at(m_activeFrame - 1).height();
}

QSize ImageFile::frameSize(int frame) const
{
    requireFrame(frame);
    return m_frameSizes.at(frame - 1);
}

void ImageFile::requireFrame(int frame) const
{
    // A null picture has no frames, so every frame number fails here, and the message gives a
    // count of 0.
    if (frame < 1 || frame > frameCount())
        throw AppError(ImageError::BadArgument,
                       QStringLiteral("There is no frame %1: the picture has %2.").arg(frame).arg(frameCount()));
}

void ImageFile::setActiveFrame(int frame)
{
    requireFrame(frame);
    m_activeFrame = frame;
}

QImage ImageFile::picture() const
{
    return framePicture(m_activeFrame);
}

QImage ImageFile::framePicture(int frame, const QSize& size) const
{
    requireFrame(frame);
    QImage whole;
    // Three sources in turn: an edited picture's own frames, the cached full decode of this frame,
    // or a fresh decode of the file's bytes.
    if (!m_frames.isEmpty()) {
        whole = m_frames.at(frame - 1);
    } else if (m_decodedFrame == frame) {
        whole = m_decoded;
    } else {
        const QSize natural = m_frameSizes.at(frame - 1);
        // Smaller in either dimension is enough to decode small; a request no smaller in both
        // falls through to a full decode, which is cached.
        const bool smaller = size.isValid() && (size.width() < natural.width() || size.height() < natural.height());
        if (smaller) {
            // Asked for this size, the decoder would decode at an eighth as well and scale that down.
            const bool fromLoad = frame == 1 && !m_loadDecoded.isNull() && size.width() <= m_loadDecoded.width()
                && size.height() <= m_loadDecoded.height();
            // Take a 4000 x 3000 JPEG whose load decoded it at 500 x 375. A request for 400 x 300
            // is scaled from that kept copy, while 800 x 600 is decoded again at that size.
            // Neither small result is cached.
            const QImage small = fromLoad ? m_loadDecoded : decode(frame, size);
            return small.size() == size ? small : small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        whole = decode(frame, QSize());
        // Only one full frame is cached: decoding another frame replaces it.
        m_decoded = whole;
        m_decodedFrame = frame;
    }
    if (!size.isValid() || whole.size() == size)
        return whole;
    const QImage scaled = whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // QImage::scaled returns a null image when the result cannot be allocated.
    if (scaled.isNull())
        throw AppError(ImageError::OutOfMemory, QStringLiteral("Not enough memory for a %1 x %2 picture.")
                                                    .arg(size.width())
                                                    .arg(size.height()));
    return scaled;
}

QImage ImageFile::decode(int frame, const QSize& needed) const
{
    QBuffer buffer;
    buffer.setData(m_fileData);
    buffer.open(QIODevice::ReadOnly);
    QString reason;
    // PictureReader is given the frame counted from 0.
    const QImage image = PictureReader::read(&buffer, frame - 1, needed, &reason);
    if (image.isNull()) {
        // The frame is named only when there is more than one to tell apart.
        const QString which = frameCount() > 1 ? QStringLiteral(" (frame %1)").arg(frame) : QString();
        throw AppError(ImageError::InvalidPicture,
                       QStringLiteral("%1 is damaged or incomplete%2: its picture data cannot be read (%3).")
                           .arg(m_name, which, reason));
    }
    return image;
}

QString ImageFile::missingFramesMessage() const
{
    if (!m_framesMissing)
        return QString();
    // With three frames read, the message ends "Only the 3 pages before them can be shown."
    const QString shownPages = frameCount() == 1 ? QStringLiteral("the first page")
                                                 : QStringLiteral("the %1 pages before them").arg(frameCount());
    return QStringLiteral("Some pages of %1 could not be read: the file is damaged or incomplete. Only %2 can be "
                          "shown.")
        .arg(m_name, shownPages);
}

// A load fails now rather than when the picture is first shown. A JPEG is decoded at an eighth
// of its size (its decoder still reads every byte of it) unless it is to be shown in full; other
// formats decode in full, and that is kept, since showing or scaling the picture would need it
// anyway.
void ImageFile::proveReadable(Check check)
{
    const QSize natural = m_frameSizes.first();
    if (m_formatId == ImageFormat::Jpeg && check == Check::Decode) {
        // An eighth of each side, never under one pixel: 4000 x 3000 gives 500 x 375, and 5 x 5
        // gives 1 x 1. It is kept apart from the cached full frame.
        m_loadDecoded = decode(1, QSize(qMax(1, natural.width() / 8), qMax(1, natural.height() / 8)));
        return;
    }
    // This fills the same cache framePicture reads, so the first full look at frame 1 needs no
    // second decode.
    m_decoded = decode(1, QSize());
    m_decodedFrame = 1;
}
