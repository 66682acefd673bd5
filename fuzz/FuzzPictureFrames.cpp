// Sizing a picture by its header, for every format Qt's readers take by content, from a file and
// from memory; a picture small enough is then read as the program reads one.
#include "fuzz/FuzzSupport.h"
#include "imaging/PictureReader.h"

#include <QBuffer>

namespace {

// Pictures larger than this are sized but not decoded: one within the limits the program accepts
// may still take more memory than a fuzz run allows, which would be no fault.
constexpr qint64 largestPictureRead = 1'000'000;

bool acceptable(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= PictureReader::maxPixels;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = Fuzz::scratchFolder() + QStringLiteral("/picture");
    Fuzz::writeFile(file, Fuzz::bytes(data, size));
    QByteArray format;
    const QSize natural = PictureReader::naturalSize(file, &format);
    FUZZ_CHECK(!natural.isValid() || acceptable(natural));

    QByteArray bytes = Fuzz::view(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    const PictureReader::Frames frames = PictureReader::frames(&buffer, &error);
    for (const QSize& frame : frames.sizes)
        FUZZ_CHECK(acceptable(frame));
    FUZZ_CHECK(!frames.sizes.isEmpty() || !error.isEmpty() || frames.format.isEmpty());
    if (frames.sizes.isEmpty() || qint64(frames.sizes.first().width()) * frames.sizes.first().height() > largestPictureRead)
        return 0;
    buffer.seek(0);
    const QImage image = PictureReader::read(&buffer, 0, QSize(64, 64), &error);
    if (!image.isNull())
        FUZZ_CHECK(image.width() <= frames.sizes.first().width() && image.height() <= frames.sizes.first().height());
    return 0;
}
