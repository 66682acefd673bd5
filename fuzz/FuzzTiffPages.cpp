// The walk over a TIFF's chain of directories that sizes its pages, and the reading of a deep
// page (more than 8 bits a sample) row by row into 8 bits a channel.
#include "fuzz/FuzzSupport.h"
#include "imaging/DeepTiff.h"
#include "imaging/PictureReader.h"

#include <QBuffer>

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
        buffer.seek(0);
        const std::optional<QImage> deep = DeepTiff::read(&buffer, page, &error);
        if (deep && !deep->isNull())
            FUZZ_CHECK(deep->depth() <= 32);
    }
    return 0;
}
