// A thumbnail in the desktop's shared cache, which any program of the user may have written: its
// header and its text chunks (the picture's URI and time) decide whether it is taken or made again.
#include "fuzz/FuzzSupport.h"
#include "thumbnails/ThumbnailCache.h"

#include <QDateTime>
#include <QImage>

namespace {

// The picture the thumbnails stand for. Its path and time are fixed, so that the seed thumbnails
// can name them in their text chunks.
const QString picture = QStringLiteral("/tmp/kestrova-fuzz-thumbnails/course.png");
const QDateTime pictureTime = QDateTime::fromSecsSinceEpoch(1'765'000'000);

ThumbnailCache* cache = nullptr;

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::startQt();
    QDir().mkpath(QFileInfo(picture).path());
    QImage course(40, 30, QImage::Format_RGB32);
    course.fill(Qt::darkGreen);
    const QString written = picture + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
    FUZZ_CHECK(course.save(written, "png"));
    QFile file(written);
    FUZZ_CHECK(file.open(QIODevice::ReadWrite) && file.setFileTime(pictureTime, QFileDevice::FileModificationTime));
    file.close();
    // Several runs at once may share the picture: it is replaced whole, never seen half-written.
    FUZZ_CHECK(std::rename(qPrintable(written), qPrintable(picture)) == 0);
    static ThumbnailCache shared(Fuzz::scratchFolder() + QStringLiteral("/thumbnails"));
    cache = &shared;
    QDir().mkpath(QFileInfo(cache->thumbnailPath(picture, ThumbnailCache::SizeClass::Normal)).path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::writeFile(cache->thumbnailPath(picture, ThumbnailCache::SizeClass::Normal), Fuzz::bytes(data, size));
    const ThumbnailCache::Thumbnail thumbnail = cache->thumbnail(picture, ThumbnailCache::SizeClass::Normal);
    FUZZ_CHECK(!thumbnail.image.isNull());
    FUZZ_CHECK(thumbnail.image.width() <= 128 && thumbnail.image.height() <= 128);
    FUZZ_CHECK(thumbnail.modified == pictureTime.toSecsSinceEpoch());
    return 0;
}
