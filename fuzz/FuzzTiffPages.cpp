// The walk over a TIFF's chain of directories that sizes its pages, and the reading of a page a
// strip or a tile at a time into 8 bits a channel, whole, smaller and in part.
#include "fuzz/FuzzSupport.h"
#include "imaging/PictureReader.h"
#include "imaging/TiffStream.h"

#include <QBuffer>

#include <utility>

namespace {

// Pages larger than this are sized but not read: a page within the limits the program accepts
// may still take more memory than a fuzz run allows, which would be no fault.
constexpr qint64 largestPageRead = 1'000'000;

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = Fuzz::view(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    const PictureReader::Frames frames = PictureReader::frames(&buffer, &error);
    if (frames.format != "tiff" || frames.sizes.isEmpty())
        return 0;
    for (const QSize& page : frames.sizes)
        FUZZ_CHECK(page.width() > 0 && page.height() > 0 && qint64(page.width()) * page.height() <= PictureReader::maxPixels);
    for (const int page : {0, int(frames.sizes.size()) - 1}) {
        const QSize pageSize = frames.sizes.at(page);
        if (qint64(pageSize.width()) * pageSize.height() > largestPageRead)
            continue;
        for (const auto& [part, needed] : {std::pair(QRect(), QSize()), std::pair(QRect(), QSize(64, 64)),
                                           std::pair(QRect(1, 1, 7, 5), QSize())}) {
            buffer.seek(0);
            const std::optional<QImage> read =
                TiffStream::read(&buffer, page, part, needed, PictureReader::maxPixels, &error);
            if (read && !read->isNull())
                FUZZ_CHECK(read->depth() <= 32 && (!needed.isValid() || (read->width() <= 64 && read->height() <= 64)));
        }
    }
    return 0;
}
