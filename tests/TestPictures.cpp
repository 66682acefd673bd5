#include "imaging/BmpWriter.h"
#include "imaging/PictureDecodes.h"
#include "imaging/PictureFit.h"
#include "imaging/PictureLookAhead.h"
#include "imaging/PictureReader.h"
#include "imaging/PngStream.h"
#include "support/AnimatedGif.h"
#include "support/ForgedPictures.h"
#include "support/MultiPageTiff.h"
#include "support/PeakMemory.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <QtTest>

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

QByteArray jpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A page of random colours, so that every sample of the file says where it came from.
QImage noisyPage(const QSize& size)
{
    QImage page(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < page.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x)
            line[x] = 0xff000000 | random.bounded(0x1000000);
    }
    page.setDotsPerMeterX(23622); // 600 dpi, as a scanner gives
    page.setDotsPerMeterY(11811);
    return page;
}

// Run as `test_pictures --peak-growth-of-reading <picture> [width height [x y width height]]`: how
// much more memory than it held before, at its peak, this process needed to read the picture (at
// no more than the size given, the part given), in kB, and the picture's depth.
int printPeakGrowthOfReading(const QString& path, const QSize& needed, const QRect& part)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const qint64 before = memoryFigure("VmRSS");
    const QImage picture = PictureReader::read(&file, 0, needed, nullptr, part);
    // A picture refused prints a depth of 0.
    std::printf("%lld %d\n", memoryFigure("VmHWM") - before, picture.isNull() ? 0 : picture.depth());
    return 0;
}

// The same from a process of its own, so that the peak is this reading's.
// Quits at once with pictures still being decoded and more queued for the decoding threads, as
// the program does when it is closed while a handler browses.
int quitWhileDecoding(const QString& path)
{
    QThreadPool& decodes = pictureDecodes();
    QList<QFuture<QImage>> pictures;
    for (int queued = 0; queued < 4 * decodes.maxThreadCount(); ++queued)
        pictures.append(QtConcurrent::run(&decodes, [path] { return PictureReader::read(path, QSize(400, 300)); }));
    return 0;
}

QPair<qint64, int> peakGrowthOfReading(const QString& path, const QSize& needed = QSize(), const QRect& part = QRect())
{
    QStringList arguments{QStringLiteral("--peak-growth-of-reading"), path};
    for (int figure : {needed.width(), needed.height(), part.x(), part.y(), part.width(), part.height()})
        arguments.append(QString::number(figure));
    QProcess child;
    child.setProcessEnvironment(environmentForPeakMeasure());
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {-1, 0};
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toLongLong(), figures.value(1).toInt()};
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data, quint32 claimedLength)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(claimedLength, chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(qChecksum(QByteArrayView(type + data), Qt::ChecksumItuV41)), crc.data());
    return chunk + crc;
}

// A zTXt block claiming nearly 2 GB, of which the file holds nothing.
QByteArray hugeTextBlock()
{
    QByteArray text(4, '\0');
    qToBigEndian(quint32(0x7FFFFFFF), text.data());
    return text + QByteArray("zTXt") + QByteArray(4, '\0');
}

// Like libpng's own test file huge_zTXt_chunk.png: 57 bytes, a one-pixel header, then the huge
// block, and the end.
QByteArray pngClaimingAHugeTextBlock()
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(1), header.data());
    qToBigEndian(quint32(1), header.data() + 4);
    header[8] = 8; // bits a sample; grey, no interlacing
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header, 13) + hugeTextBlock()
        + pngChunk("IEND", {}, 0);
}

// A real picture with the huge block after its pixels, where a decoder reads it at the end.
QByteArray pngWithAHugeTextBlockAfterItsPixels()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const qsizetype end = png.lastIndexOf("IEND") - 4;
    return png.left(end) + hugeTextBlock() + png.mid(end);
}

// The picture as an interlaced (Adam7) PNG, written through libpng: Qt's writer never interlaces.
bool writeInterlacedPng(const QImage& picture, const QString& path)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgb.constScanLine(y));
    bool written = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

// The picture as a tiled RGB TIFF, 64 pixels a side a tile, written through libtiff: Qt's writer
// writes strips only.
bool writeTiledTiff(const QImage& picture, const QString& path)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    constexpr int tile = 64;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(rgb.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(rgb.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, quint32(tile));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, quint32(tile));
    std::vector<uchar> block(size_t(tile) * tile * 3);
    bool written = true;
    for (int top = 0; top < rgb.height() && written; top += tile) {
        for (int left = 0; left < rgb.width() && written; left += tile) {
            std::fill(block.begin(), block.end(), 0);
            for (int y = top; y < std::min(top + tile, rgb.height()); ++y) {
                const int columns = std::min(tile, rgb.width() - left);
                std::copy_n(rgb.constScanLine(y) + left * 3, columns * 3, block.data() + (y - top) * tile * 3);
            }
            written = TIFFWriteTile(tiff, block.data(), quint32(left), quint32(top), 0, 0) >= 0;
        }
    }
    TIFFClose(tiff);
    return written;
}

// The page written as a file of that kind ("striped TIFF", "tiled TIFF", "palette TIFF",
// "16-bit TIFF", "second page of a TIFF", "BMP", "8-bit BMP"), at path; the
// page as the file holds it (fewer colours in a palette), or null when it cannot be written.
QImage writeAs(const QString& kind, const QImage& page, const QString& path)
{
    const bool palette = kind.contains(QStringLiteral("palette")) || kind.contains(QStringLiteral("8-bit"));
    const QImage held = palette ? page.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                                : page.convertToFormat(QImage::Format_RGB32);
    auto writeBytes = [&path](const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    bool written = false;
    if (kind == QStringLiteral("tiled TIFF")) {
        written = writeTiledTiff(held, path);
    } else if (kind == QStringLiteral("second page of a TIFF")) {
        written = writeBytes(multiPageTiff({held.mirrored(true, false), held}));
    } else {
        const bool tiff = kind.contains(QStringLiteral("TIFF"));
        QImageWriter writer(path, tiff ? "tiff" : "bmp");
        if (tiff)
            writer.setCompression(1); // LZW, in strips
        written = writer.write(kind == QStringLiteral("16-bit TIFF") ? held.convertToFormat(QImage::Format_RGBX64)
                                                                     : held);
    }
    return written ? held.convertToFormat(QImage::Format_RGB32) : QImage();
}

// An 8-bit BMP compressed by run lengths, every pixel of colour 1 of its two, green: each row one
// run and its end, and the end of the picture.
QByteArray runLengthBmp(int width, int height)
{
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) {
            pixels.append(char(std::min(left, 255))); // a run of so many pixels
            pixels.append(char(1));                    // of colour 1
        }
        pixels += QByteArray("\0\0", 2); // the end of the row
    }
    pixels += QByteArray("\0\1", 2); // the end of the picture
    const QByteArray palette("\0\0\0\0\0\xC0\0\0", 8);
    QByteArray bmp(14 + 40, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    const quint32 pixelsAt = quint32(bmp.size() + palette.size());
    qToLittleEndian<quint32>(quint32(pixelsAt + pixels.size()), bmp.data() + 2);
    qToLittleEndian<quint32>(pixelsAt, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(8, bmp.data() + 28);
    qToLittleEndian<quint32>(1, bmp.data() + 30); // BI_RLE8
    qToLittleEndian<quint32>(quint32(pixels.size()), bmp.data() + 34);
    qToLittleEndian<quint32>(2, bmp.data() + 46); // colours used
    return bmp + palette + pixels;
}

// Each pixel of the picture made smaller by whole blocks: the average of the block under it.
QImage averagedBy(const QImage& page, int block)
{
    QImage small(page.width() / block, page.height() / block, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            int sums[3] = {0, 0, 0};
            for (int dy = 0; dy < block; ++dy) {
                for (int dx = 0; dx < block; ++dx) {
                    const QRgb pixel = page.pixel(x * block + dx, y * block + dy);
                    sums[0] += qRed(pixel);
                    sums[1] += qGreen(pixel);
                    sums[2] += qBlue(pixel);
                }
            }
            const int n = block * block;
            small.setPixel(x, y, qRgb((sums[0] + n / 2) / n, (sums[1] + n / 2) / n, (sums[2] + n / 2) / n));
        }
    }
    return small;
}

// The largest difference of one channel of one pixel between two pictures of the same size.
int largestDifference(const QImage& one, const QImage& other)
{
    int largest = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return largest;
}

// A picture held in memory that counts the bytes read from it.
class CountingBuffer : public QBuffer
{
public:
    explicit CountingBuffer(const QByteArray& bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        bytesRead += qMax<qint64>(got, 0);
        return got;
    }
};

}

class TestPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fit_data()
    {
        QTest::addColumn<QSizeF>("natural");
        QTest::addColumn<QSizeF>("shown");
        QTest::newRow("landscape 1.6 to 1") << QSizeF(1600, 1000) << QSizeF(10000, 6250);
        QTest::newRow("exactly 1.25 to 1") << QSizeF(1250, 1000) << QSizeF(10000, 8000);
        QTest::newRow("nearly square") << QSizeF(1100, 1000) << QSizeF(8800, 8000);
        QTest::newRow("square") << QSizeF(1000, 1000) << QSizeF(8000, 8000);
        QTest::newRow("portrait") << QSizeF(1000, 2000) << QSizeF(4000, 8000);
        QTest::newRow("no size") << QSizeF(0, 1000) << QSizeF();
    }
    void fit()
    {
        QFETCH(QSizeF, natural);
        QFETCH(QSizeF, shown);
        const QSizeF fitted = fitCourseImage(natural);
        QCOMPARE(fitted.isEmpty(), shown.isEmpty());
        if (!shown.isEmpty()) {
            QVERIFY2(qAbs(fitted.width() - shown.width()) < 1, qPrintable(QString::number(fitted.width())));
            QVERIFY2(qAbs(fitted.height() - shown.height()) < 1, qPrintable(QString::number(fitted.height())));
        }
    }

    void readsAtTheSizeNeeded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpegBytes(2400, 1600));
        file.close();

        QCOMPARE(PictureReader::naturalSize(path), QSize(2400, 1600));
        const QImage small = PictureReader::read(path, QSize(600, 600));
        QCOMPARE(small.size(), QSize(600, 400));
        QCOMPARE(PictureReader::read(path).size(), QSize(2400, 1600));
    }

    // A quick picture is worth decoding only where the decoder can make it smaller than the full
    // one: a JPEG shown at more than an eighth of its size. Any other format is read whole.
    void quickReadSavesOnlyWhereTheDecoderGoesSmaller_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<bool>("saves");
        QTest::newRow("jpeg at a quarter") << QByteArray("jpeg") << QSize(200, 125) << true;
        QTest::newRow("jpeg at just over an eighth") << QByteArray("jpeg") << QSize(101, 64) << true;
        QTest::newRow("jpeg at an eighth") << QByteArray("jpeg") << QSize(100, 62) << false;
        QTest::newRow("jpeg at an eighth of its width, less of its height") << QByteArray("jpeg") << QSize(100, 40)
                                                                            << false;
        QTest::newRow("jpeg at a tenth") << QByteArray("jpeg") << QSize(80, 50) << false;
        QTest::newRow("png at a quarter") << QByteArray("png") << QSize(200, 125) << false;
    }
    void quickReadSavesOnlyWhereTheDecoderGoesSmaller()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, needed);
        QFETCH(bool, saves);
        QTemporaryDir dir;
        // Named as neither, so that the format is known by content.
        const QString path = dir.filePath(QStringLiteral("course.picture"));
        QImage picture(800, 500, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(path, format.constData()));
        QByteArray found;
        QCOMPARE(PictureReader::naturalSize(path, &found), QSize(800, 500));
        QCOMPARE(found, format);
        QCOMPARE(PictureReader::quickReadSaves(found, QSize(800, 500), needed), saves);
    }

    void refusesWhatIsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text named .jpg") << QByteArray("Course notes, not a picture\n");
        QTest::newRow("forged 60000 x 60000 header") << withClaimedSize(jpegBytes(64, 48), 60000, 60000);
    }
    void refusesWhatIsNoPicture()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        QVERIFY(!PictureReader::naturalSize(path).isValid());
        QString error;
        QVERIFY(PictureReader::read(path, QSize(667, 533), &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    // A block's header claiming more than the file holds is refused before any reader sets memory
    // aside for it, before the pixels (where reading the header finds it) or after them (where
    // decoding does).
    void pngBlockClaimingMoreThanTheFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<bool>("headerRefused");
        QTest::newRow("before the pixels, as huge_zTXt_chunk.png") << pngClaimingAHugeTextBlock() << true;
        QTest::newRow("after the pixels") << pngWithAHugeTextBlockAfterItsPixels() << false;
    }
    void pngBlockClaimingMoreThanTheFileIsRefused()
    {
        QFETCH(QByteArray, png);
        QFETCH(bool, headerRefused);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge_zTXt_chunk.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(png), png.size());
        file.close();

        QCOMPARE(PictureReader::naturalSize(path).isValid(), !headerRefused);
        QString error;
        QVERIFY(PictureReader::read(path, QSize(), &error).isNull());
        QVERIFY2(error.contains(QStringLiteral("zTXt")), qPrintable(error));
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        const PictureReader::Frames frames = PictureReader::frames(&buffer, &error);
        QCOMPARE(frames.sizes.isEmpty(), headerRefused);
        QCOMPARE(frames.refused, headerRefused);

        const auto [growth, depth] = peakGrowthOfReading(path);
        QCOMPARE(depth, 0);
        QVERIFY2(growth >= 0 && growth < 16 * 1024, qPrintable(QStringLiteral("%1 kB").arg(growth)));
    }

    // A PNG needed smaller or in part is read so: each pixel the average of those under it, a part
    // at its own size pixel for pixel, whether the part is read whole or smaller.
    void pngIsReadSmallerAndInPart_data()
    {
        QTest::addColumn<QRect>("part");
        QTest::addColumn<int>("block"); // file pixels a side under each pixel read
        QTest::addColumn<bool>("interlaced");
        for (bool interlaced : {false, true}) {
            const char* how = interlaced ? ", interlaced" : "";
            QTest::addRow("the whole at a quarter%s", how) << QRect() << 2 << interlaced;
            QTest::addRow("the whole at a sixteenth%s", how) << QRect() << 4 << interlaced;
            QTest::addRow("a part, pixel for pixel%s", how) << QRect(101, 53, 200, 120) << 1 << interlaced;
            QTest::addRow("a part at a quarter%s", how) << QRect(101, 53, 200, 120) << 2 << interlaced;
            QTest::addRow("a part over the edge%s", how) << QRect(500, 400, 400, 400) << 1 << interlaced;
        }
    }
    void pngIsReadSmallerAndInPart()
    {
        QFETCH(QRect, part);
        QFETCH(int, block);
        QFETCH(bool, interlaced);
        const QImage page = noisyPage(QSize(640, 480)).convertToFormat(QImage::Format_RGB32);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scan.png"));
        QVERIFY(interlaced ? writeInterlacedPng(page, path) : page.save(path, "PNG"));

        const QRect kept = part.isEmpty() ? page.rect() : part.intersected(page.rect());
        const QImage expected = averagedBy(page.copy(kept), block);
        const std::atomic_bool stop(false);
        const QImage read = PictureReader::readUnlessStopped(path, expected.size(), false, stop, part);
        QCOMPARE(read.size(), expected.size());
        if (block == 1)
            QCOMPARE(read.convertToFormat(QImage::Format_RGB32), expected);
        else
            QVERIFY2(largestDifference(read, expected) <= 1,
                     qPrintable(QString::number(largestDifference(read, expected))));
    }

    // A TIFF or BMP needed smaller or in part is read so, as a PNG is: each pixel the average of
    // those under it, a part at its own size pixel for pixel.
    void tiffAndBmpAreReadSmallerAndInPart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("part");
        QTest::addColumn<int>("block"); // file pixels a side under each pixel read
        for (const char* kind : {"striped TIFF", "tiled TIFF", "palette TIFF", "16-bit TIFF", "second page of a TIFF",
                                 "BMP", "8-bit BMP"}) {
            QTest::addRow("%s, the whole at a quarter", kind) << kind << QRect() << 2;
            QTest::addRow("%s, the whole at a sixteenth", kind) << kind << QRect() << 4;
            QTest::addRow("%s, a part, pixel for pixel", kind) << kind << QRect(101, 53, 200, 120) << 1;
            QTest::addRow("%s, a part at a quarter", kind) << kind << QRect(101, 53, 200, 120) << 2;
            QTest::addRow("%s, a part over the edge", kind) << kind << QRect(500, 400, 400, 400) << 1;
        }
    }
    void tiffAndBmpAreReadSmallerAndInPart()
    {
        QFETCH(QString, kind);
        QFETCH(QRect, part);
        QFETCH(int, block);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scan"));
        const QImage page = writeAs(kind, noisyPage(QSize(640, 480)), path);
        QVERIFY(!page.isNull());

        const QRect kept = part.isEmpty() ? page.rect() : part.intersected(page.rect());
        const QImage expected = averagedBy(page.copy(kept), block);
        const int frame = kind.startsWith(QStringLiteral("second page")) ? 1 : 0;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const QImage read = PictureReader::read(&file, frame, expected.size(), &error, part);
        QVERIFY2(!read.isNull(), qPrintable(error));
        QCOMPARE(read.size(), expected.size());
        if (block == 1)
            QCOMPARE(read.convertToFormat(QImage::Format_RGB32), expected);
        else
            QVERIFY2(largestDifference(read, expected) <= 1,
                     qPrintable(QString::number(largestDifference(read, expected))));
    }

    // A large TIFF or BMP read smaller, or a part of it, is never held whole: reading it takes
    // far less memory than its pixels at 8 bits a channel.
    void largeTiffOrBmpIsNeverHeldWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<QRect>("part");
        for (const char* kind : {"striped TIFF", "tiled TIFF", "16-bit TIFF", "BMP"}) {
            QTest::addRow("%s, smaller", kind) << kind << QSize(400, 300) << QRect();
            QTest::addRow("%s, a part", kind) << kind << QSize() << QRect(1000, 1000, 800, 600);
        }
    }
    void largeTiffOrBmpIsNeverHeldWhole()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, needed);
        QFETCH(QRect, part);
        const QSize size(4000, 3000);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scan"));
        {
            QImage page(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
                for (int x = 0; x < size.width(); ++x)
                    line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
            }
            QVERIFY(!writeAs(kind, page, path).isNull());
        }
        const auto [growth, depth] = peakGrowthOfReading(path, needed, part);
        QCOMPARE(depth, 32);
        const qint64 wholeKilobytes = qint64(size.width()) * size.height() * 4 / 1024;
        QVERIFY2(growth >= 0 && growth < wholeKilobytes / 4,
                 qPrintable(QStringLiteral("%1 kB, the whole is %2 kB").arg(growth).arg(wholeKilobytes)));
    }

    // A BMP compressed by run lengths is read whole by Qt's reader: a small one is read, a large
    // one refused before it is decoded.
    void largeRunLengthBmpIsRefused_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("refused");
        QTest::newRow("small") << QSize(300, 200) << false;
        QTest::newRow("at the most read so") << QSize(8000, 8000) << false;
        QTest::newRow("more than that") << QSize(8000, 8001) << true;
    }
    void largeRunLengthBmpIsRefused()
    {
        QFETCH(QSize, size);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.bmp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bmp = runLengthBmp(size.width(), size.height());
        QCOMPARE(file.write(bmp), bmp.size());
        file.close();

        QCOMPARE(PictureReader::naturalSize(path), refused ? QSize() : size);
        QBuffer buffer;
        buffer.setData(bmp);
        buffer.open(QIODevice::ReadOnly);
        QString error;
        const PictureReader::Frames frames = PictureReader::frames(&buffer, &error);
        QCOMPARE(frames.refused, refused);
        if (!refused) {
            // Only the small one is decoded here: the other would take most of a second.
            if (size.width() < 1000) {
                const QImage picture = PictureReader::read(path, QSize(150, 100), &error);
                QVERIFY2(!picture.isNull(), qPrintable(error));
                QCOMPARE(picture.pixel(10, 10), qRgb(0, 0xC0, 0));
            }
            return;
        }
        QVERIFY(PictureReader::read(path, QSize(150, 100), &error).isNull());
        QVERIFY2(error.contains(QStringLiteral("run lengths")), qPrintable(error));
    }

    // A picture of 16 bits a channel is kept at 8, its colours as they were.
    void deepPicturesAreReadAtEightBitsAChannel_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QByteArray>("fileFormat");
        QTest::addColumn<QImage::Format>("expected");
        QTest::newRow("16-bit PNG") << QImage::Format_RGBX64 << QByteArray("png") << QImage::Format_RGB32;
        QTest::newRow("16-bit PNG with alpha") << QImage::Format_RGBA64 << QByteArray("png") << QImage::Format_ARGB32;
        QTest::newRow("16-bit grey PNG") << QImage::Format_Grayscale16 << QByteArray("png") << QImage::Format_Grayscale8;
        // A deep TIFF is read a row at a time, its transparency premultiplied as Qt scales it.
        QTest::newRow("16-bit TIFF with alpha") << QImage::Format_RGBA64 << QByteArray("tiff")
                                                << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("floating-point TIFF") << QImage::Format_RGBA32FPx4 << QByteArray("tiff")
                                             << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("16-bit grey TIFF") << QImage::Format_Grayscale16 << QByteArray("tiff") << QImage::Format_Grayscale8;
        QTest::newRow("16-bit TIFF") << QImage::Format_RGBX64 << QByteArray("tiff") << QImage::Format_RGB32;
    }
    void deepPicturesAreReadAtEightBitsAChannel()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QByteArray, fileFormat);
        QFETCH(QImage::Format, expected);

        QImage deep(300, 200, format);
        const bool grey = format == QImage::Format_Grayscale16;
        deep.fill(grey ? QColor::fromRgba64(0x8080, 0x8080, 0x8080) : QColor::fromRgba64(0x8080, 0x4040, 0x2020));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scan.") + QString::fromLatin1(fileFormat));
        QVERIFY(deep.save(path, fileFormat.constData()));
        QImageReader check(path);
        QVERIFY2(check.read().depth() > (grey ? 8 : 32), "the file must hold a deep picture");

        for (const QSize& needed : {QSize(), QSize(150, 100)}) {
            QString error;
            const QImage picture = PictureReader::read(path, needed, &error);
            QVERIFY2(!picture.isNull(), qPrintable(error));
            QCOMPARE(picture.format(), expected);
            QCOMPARE(picture.size(), needed.isValid() ? needed : deep.size());
            QCOMPARE(picture.pixel(10, 10), grey ? qRgb(0x80, 0x80, 0x80) : qRgb(0x80, 0x40, 0x20));
        }
    }

    // Half-transparent deep TIFF pages keep their colour and transparency.
    void deepTiffKeepsItsTransparency_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("floating point") << QImage::Format_RGBA32FPx4;
        QTest::newRow("16 bits a channel") << QImage::Format_RGBA64;
        QTest::newRow("16 bits a channel, premultiplied") << QImage::Format_RGBA64_Premultiplied;
    }
    void deepTiffKeepsItsTransparency()
    {
        QFETCH(QImage::Format, format);
        QImage deep(40, 30, format);
        deep.fill(QColor::fromRgba64(0x8080, 0x4040, 0x2020, 0x8080));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("overlay.tif"));
        QVERIFY(deep.save(path, "TIFF"));
        const QImage picture = PictureReader::read(path);
        QCOMPARE(picture.size(), QSize(40, 30));
        const QRgb pixel = picture.pixelColor(20, 15).rgba(); // not premultiplied
        const QRgb expected = qRgba(0x80, 0x40, 0x20, 0x80);
        for (int shift : {0, 8, 16, 24})
            QVERIFY2(qAbs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) <= 2,
                     qPrintable(QString::number(pixel, 16)));
    }

    // A deep TIFF is read at 8 bits a channel a row at a time: reading it takes hardly more memory
    // than the picture kept, where its own depth would take two to four times as much.
    void deepTiffTakesTheMemoryOfItsEightBitPicture_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("floating point, with transparency") << QImage::Format_RGBA32FPx4;
        QTest::newRow("16 bits a channel") << QImage::Format_RGBX64;
    }
    void deepTiffTakesTheMemoryOfItsEightBitPicture()
    {
        QFETCH(QImage::Format, format);
        constexpr int side = 3000;
        QTemporaryDir dir;
        const QString deepPath = dir.filePath(QStringLiteral("scan.tif"));
        const QString eightBitPath = dir.filePath(QStringLiteral("scan8.tif"));
        {
            QImage deep(side, side, format);
            deep.fill(QColor::fromRgba64(0x8080, 0x4040, 0x2020));
            const QImage eightBit = deep.convertToFormat(deep.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                 : QImage::Format_RGB32);
            for (const auto& [path, picture] : {qMakePair(deepPath, deep), qMakePair(eightBitPath, eightBit)}) {
                QImageWriter writer(path, "tiff");
                writer.setCompression(1); // small on disk, as the pictures that ask most are
                QVERIFY2(writer.write(picture), qPrintable(writer.errorString()));
            }
        }
        QCOMPARE(PictureReader::read(deepPath, QSize(30, 30)).pixel(10, 10), qRgb(0x80, 0x40, 0x20));

        // Each measured the same way, in a process of its own.
        const auto [deepGrowth, deepDepth] = peakGrowthOfReading(deepPath);
        const auto [eightBitGrowth, eightBitDepth] = peakGrowthOfReading(eightBitPath);
        QCOMPARE(deepDepth, 32);
        QCOMPARE(eightBitDepth, 32);
        QVERIFY2(eightBitGrowth >= qint64(side) * side * 4 / 1024, qPrintable(QString::number(eightBitGrowth)));
        QVERIFY2(deepGrowth <= eightBitGrowth * 13 / 10,
                 qPrintable(QStringLiteral("%1 kB, against %2 kB at 8 bits").arg(deepGrowth).arg(eightBitGrowth)));
    }

    // A part of a PNG that claims more bytes than the file holds is refused before the decoder
    // sets that much aside: a file of fifty bytes took 600 MB. Found by fuzz_thumbnail_text.
    void pngPartBeyondItsEndTakesNoMemory()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngWithChunkClaiming(600'000'000));
        file.close();

        QVERIFY(!PictureReader::naturalSize(path).isValid());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const PictureReader::Frames frames = PictureReader::frames(&file, &error);
        QCOMPARE(frames.format, QByteArray("png"));
        QVERIFY(frames.sizes.isEmpty());
        QVERIFY(frames.refused);
        QCOMPARE(error, QStringLiteral("Its tEXt block claims 600000000 bytes, more than the file holds."));
        const auto [growth, depth] = peakGrowthOfReading(path);
        QCOMPARE(depth, 0);
        QVERIFY2(growth >= 0 && growth < 64 * 1024, qPrintable(QStringLiteral("%1 kB").arg(growth)));
    }

    // A directory that gives a page's width twice is sized by the first, as libtiff decodes it:
    // sized by the second, a page could pass the ceiling and be decoded far larger. Found by
    // fuzz_picture_frames.
    void tiffPageSizedByItsFirstWidthAndHeight()
    {
        QByteArray tiff = tiffOfTags({{256, 8}, {257, 6}, {259, 1}, {262, 2}, {256, 1}, {257, 1}});
        QBuffer buffer(&tiff);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const PictureReader::Frames frames = PictureReader::frames(&buffer);
        QCOMPARE(frames.format, QByteArray("tiff"));
        QCOMPARE(frames.sizes, QVector<QSize>{QSize(8, 6)});
    }

    // A GIF is decoded at the size of its screen, which its frames are drawn on, whatever size its
    // first frame has: the screen is what is checked. Found by fuzz_picture_frames: 118 bytes with
    // a screen of 8000 x 8000 took 250 MB, and a larger screen within Qt's limit 2.5 GB.
    void gifSizedByItsScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("larger screen") << QSize(100, 80) << QString();
        QTest::newRow("screen past the ceiling") << QSize(20000, 20000) << QStringLiteral("20000 x 20000");
    }
    void gifSizedByItsScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, refusal);
        QByteArray gif = animatedGif(2, 8, 6);
        qToLittleEndian<quint16>(quint16(screen.width()), gif.data() + 6);
        qToLittleEndian<quint16>(quint16(screen.height()), gif.data() + 8);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.gif"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gif);
        file.close();

        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const PictureReader::Frames frames = PictureReader::frames(&file, &error);
        file.close();
        QString readError;
        const QImage picture = PictureReader::read(path, QSize(), &readError);
        if (refusal.isEmpty()) {
            QCOMPARE(frames.sizes, (QVector<QSize>{screen, screen}));
            QCOMPARE(PictureReader::naturalSize(path), screen);
            QCOMPARE(picture.size(), screen);
        } else {
            QVERIFY(frames.sizes.isEmpty());
            QVERIFY(frames.refused);
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY(!PictureReader::naturalSize(path).isValid());
            QVERIFY(picture.isNull());
            QVERIFY2(readError.contains(refusal), qPrintable(readError));
            // Nor is the first frame decoded on the way to the second.
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(PictureReader::read(&file, 1, QSize(), &readError).isNull());
            QVERIFY2(readError.contains(refusal), qPrintable(readError));
        }
    }

    void pngBlocksFitTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fit");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///course.png"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&buffer, "png").write(picture));
        const qsizetype pictureData = png.indexOf("IDAT");
        QTest::newRow("whole") << png << true;
        QTest::newRow("anything after its end") << png + pngWithChunkClaiming(600'000'000) << true;
        QTest::newRow("picture data cut short") << png.left(pictureData + 8) << true;
        QTest::newRow("cut within a chunk length") << png.left(pictureData - 2) << true;
        QTest::newRow("text beyond the end") << pngWithChunkClaiming(600'000'000) << false;
        QTest::newRow("text cut short") << png.left(png.indexOf("tEXt") + 20) << false;
        QTest::newRow("length of 32 bits") << pngWithChunkClaiming(0xFFFFFFFFu) << false;
    }
    void pngBlocksFitTheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fit);
        QCOMPARE(PngStream::refusal(bytes, PngStream::Reading::Whole).isEmpty(), fit);
    }

    // The ceiling is in pixels, whatever the depth: Qt is let allocate a picture at the ceiling
    // in the deepest format its readers give, four floats a pixel.
    void ceilingIsInPixelsWhateverTheDepth()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpegBytes(40, 30));
        file.close();
        QVERIFY(!PictureReader::read(path).isNull());

        const qint64 deepest = QImage(1, 1, QImage::Format_RGBA32FPx4).bytesPerLine();
        QCOMPARE(deepest, PictureReader::deepestBytesPerPixel);
        QVERIFY2(qint64(QImageReader::allocationLimit()) * 1024 * 1024 >= PictureReader::maxPixels * deepest,
                 qPrintable(QString::number(QImageReader::allocationLimit())));
    }

    void lookAheadNeverShowsAReplacedPicture()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.jpg"));
        auto write = [&](int width, int height, const QDateTime& modified) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpegBytes(width, height));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
        write(800, 400, before);

        PictureLookAhead lookAhead;
        lookAhead.preload(path, QSize(200, 200));
        QCOMPARE(lookAhead.take(path, QSize(200, 200)).size(), QSize(200, 100));

        lookAhead.preload(path, QSize(200, 200));
        write(400, 800, before.addSecs(30)); // saved over while it was looked ahead
        QCOMPARE(lookAhead.take(path, QSize(200, 200)).size(), QSize(100, 200));
        QVERIFY(lookAhead.take(dir.filePath(QStringLiteral("missing.jpg")), QSize(200, 200)).isNull());
    }

    // Directories that overlap one another are where the walk over a TIFF's pages stops: it
    // reads no byte twice, and a page without a width or height is said to be one.
    void tiffWalkReadsEveryByteOnce()
    {
        const QByteArray tiff = tiffOfOverlappingDirectories(3000, 3000);
        CountingBuffer device(tiff);
        QString error;
        const PictureReader::Frames frames = PictureReader::frames(&device, &error);
        QVERIFY(frames.sizes.isEmpty());
        QVERIFY2(device.bytesRead <= 2 * tiff.size(), qPrintable(QString::number(device.bytesRead)));
        QVERIFY2(error.contains(QStringLiteral("gives no width or height")) && !error.contains(QStringLiteral("0 x 0")),
                 qPrintable(error));
    }

    void readsATruncatedPicture()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray whole = jpegBytes(800, 600);
        file.write(whole.left(whole.size() / 2));
        file.close();
        // What arrived is shown; the rest stays grey.
        QCOMPARE(PictureReader::naturalSize(path), QSize(800, 600));
        QCOMPARE(PictureReader::read(path, QSize(400, 400)).size(), QSize(400, 300));
    }

    // Scanned pages are written as BMP by Kestrova's own writer, for speed; the file is Qt's.
    void rgbBmpAsQtWritesIt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("lines padded by 3 bytes") << QSize(1, 5);
        QTest::newRow("by 2") << QSize(2, 5);
        QTest::newRow("by 1") << QSize(3, 5);
        QTest::newRow("not padded") << QSize(4, 5);
        QTest::newRow("three blocks, the last cut short") << QSize(3001, 300);
        QTest::newRow("a line longer than a block") << QSize(400001, 3);
    }
    void rgbBmpAsQtWritesIt()
    {
        QFETCH(QSize, size);
        const QImage page = noisyPage(size);
        QByteArray ours;
        QBuffer ourBuffer(&ours);
        QVERIFY(ourBuffer.open(QIODevice::WriteOnly));
        QVERIFY(writeRgbBmp(page, &ourBuffer));
        QByteArray qts;
        QBuffer qtBuffer(&qts);
        QVERIFY(qtBuffer.open(QIODevice::WriteOnly));
        QVERIFY(QImageWriter(&qtBuffer, "bmp").write(page));
        QCOMPARE(ours.size(), qts.size());
        QVERIFY(ours == qts);
        QCOMPARE(QImage::fromData(ours, "BMP").convertToFormat(QImage::Format_RGB32), page);
    }

    // The decoding threads outlive the window that asked for their pictures; closing the program
    // in the middle of them must end it cleanly, every time.
    void quittingWhileDecodingEndsCleanly()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("scan.png"));
        QVERIFY(noisyPage(QSize(3000, 2000)).save(path));
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--quit-while-decoding"), path});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
    }

    void rgbBmpOnAFullDisk()
    {
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QVERIFY(!writeRgbBmp(noisyPage(QSize(600, 500)), &full));
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 9 && qstrcmp(argv[1], "--peak-growth-of-reading") == 0) {
        auto figure = [argv](int at) { return QByteArray(argv[at]).toInt(); };
        return printPeakGrowthOfReading(QString::fromLocal8Bit(argv[2]), QSize(figure(3), figure(4)),
                                        QRect(figure(5), figure(6), figure(7), figure(8)));
    }
    if (argc == 3 && qstrcmp(argv[1], "--quit-while-decoding") == 0)
        return quitWhileDecoding(QString::fromLocal8Bit(argv[2]));
    TestPictures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestPictures.moc"
