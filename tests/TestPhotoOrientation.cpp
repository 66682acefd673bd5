// Phone photos stored on their side with an EXIF orientation (and TIFFs with their orientation tag)
// are seen upright wherever a picture is read: shown, thumbnailed, loaded to be cut and copied.

#include "imaging/EditedSource.h"
#include "imaging/ImageFile.h"
#include "imaging/PictureReader.h"
#include "support/OrientedPictures.h"
#include "thumbnails/ThumbnailCache.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// Wider than high, a colour in each quarter: any turn or mirror shows.
const QSize uprightSize(160, 80);
const QColor topLeft(220, 30, 30), topRight(30, 200, 30), bottomLeft(30, 30, 220), bottomRight(230, 220, 20);

QImage upright()
{
    QImage image(uprightSize, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = uprightSize.width() / 2, h = uprightSize.height() / 2;
    painter.fillRect(0, 0, w, h, topLeft);
    painter.fillRect(w, 0, w, h, topRight);
    painter.fillRect(0, h, w, h, bottomLeft);
    painter.fillRect(w, h, w, h, bottomRight);
    return image;
}

bool near(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) < 40 && qAbs(seen.green() - expected.green()) < 40
        && qAbs(seen.blue() - expected.blue()) < 40;
}

// Whether the picture is the upright one (at any size): its proportions and the colour at the
// middle of each quarter.
bool isUpright(const QImage& image, QString* why)
{
    if (image.isNull()) {
        *why = QStringLiteral("no picture");
        return false;
    }
    if (qAbs(image.width() - 2 * image.height()) > 2) {
        *why = QStringLiteral("%1 x %2 is not twice as wide as high").arg(image.width()).arg(image.height());
        return false;
    }
    const int x1 = image.width() / 4, x2 = 3 * image.width() / 4, y1 = image.height() / 4, y2 = 3 * image.height() / 4;
    const QList<QPair<QPoint, QColor>> checks{
        {{x1, y1}, topLeft}, {{x2, y1}, topRight}, {{x1, y2}, bottomLeft}, {{x2, y2}, bottomRight}};
    for (const auto& [point, colour] : checks) {
        const QColor seen = image.pixelColor(point);
        if (!near(seen, colour)) {
            *why = QStringLiteral("at %1,%2 the colour is %3, not %4")
                       .arg(point.x()).arg(point.y()).arg(seen.name(), colour.name());
            return false;
        }
    }
    return true;
}

}

class TestPhotoOrientation : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        QFETCH(int, orientation);
        QFETCH(QString, format);
        m_path = m_folder.filePath(QStringLiteral("photo %1.%2").arg(orientation).arg(format));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = format == "jpg"          ? orientedJpeg(upright(), orientation)
            : format.endsWith(QLatin1String("png")) ? orientedPng(upright(), orientation, format == "deep.png")
                                                     : orientedTiff(upright(), orientation, format == "deep.tif");
        QVERIFY(!bytes.isEmpty());
        file.write(bytes);
    }

    void readPictures_data() { orientations(); }
    // Every way Kestrova decodes a picture file: whole (the Course Map window, the full-resolution
    // copy, printing), fitted to a size (the Courses window), while it may be abandoned (browsing).
    void readPictures()
    {
        QCOMPARE(PictureReader::naturalSize(m_path), uprightSize);
        QString why;
        QVERIFY2(isUpright(PictureReader::read(m_path, QSize(), &why), &why), qPrintable(why));
        const QImage fitted = PictureReader::read(m_path, QSize(40, 40));
        QVERIFY2(isUpright(fitted, &why), qPrintable(why));
        QCOMPARE(fitted.size(), QSize(40, 20));
        const std::atomic_bool stop{false};
        QVERIFY2(isUpright(PictureReader::readUnlessStopped(m_path, QSize(80, 80), true, stop), &why), qPrintable(why));

        // A part of it, as the Course Map window reads what it shows when zoomed in: the right
        // half of the picture seen upright, pixel for pixel and smaller.
        const QRect rightHalf(uprightSize.width() / 2, 0, uprightSize.width() / 2, uprightSize.height());
        for (const QSize& needed : {QSize(), rightHalf.size() / 2}) {
            const QImage part = PictureReader::readUnlessStopped(m_path, needed, false, stop, rightHalf);
            QCOMPARE(part.size(), needed.isValid() ? needed : rightHalf.size());
            const QColor top = part.pixelColor(part.width() / 2, part.height() / 4);
            const QColor bottom = part.pixelColor(part.width() / 2, 3 * part.height() / 4);
            QVERIFY2(near(top, topRight), qPrintable(top.name()));
            QVERIFY2(near(bottom, bottomRight), qPrintable(bottom.name()));
        }
    }

    void loadImageSource_data() { orientations(); }
    // The Load Image window's picture: its size, the picture it crops, and the picture it shows.
    void loadImageSource()
    {
        ImageFile file;
        file.loadFile(m_path);
        QCOMPARE(QSize(file.width(), file.height()), uprightSize);
        QString why;
        QVERIFY2(isUpright(file.picture(), &why), qPrintable(why));
        QVERIFY2(isUpright(file.framePicture(1, QSize(80, 40)), &why), qPrintable(why));

        // The full-resolution copy of the course made from it: the file read again, whole.
        const EditedSource source(m_path, 1, QSize(file.width(), file.height()), QSize(80, 40));
        QVERIFY2(isUpright(source.editedPicture(), &why), qPrintable(why));

        // A copy keeps the orientation with the pixels, so it reads upright too.
        const QString copy = m_folder.filePath(QStringLiteral("copy.jpg"));
        QFile::remove(copy);
        file.saveFile(copy);
        QVERIFY2(isUpright(PictureReader::read(copy), &why), qPrintable(why));
    }

    void thumbnails_data() { orientations(); }
    void thumbnails()
    {
        ThumbnailCache cache(m_folder.filePath(QStringLiteral("thumbnails")));
        const ThumbnailCache::Thumbnail made = cache.thumbnail(m_path, ThumbnailCache::SizeClass::Normal);
        QString why;
        QVERIFY2(isUpright(made.image, &why), qPrintable(why));
        QCOMPARE(made.image.width(), ThumbnailCache::pixels(ThumbnailCache::SizeClass::Normal));
        // Taken from the cache the second time: the thumbnail was stored upright.
        const ThumbnailCache::Thumbnail kept = cache.thumbnail(m_path, ThumbnailCache::SizeClass::Normal);
        QVERIFY2(isUpright(kept.image, &why), qPrintable(why));
    }

private:
    static void orientations()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("format");
        const char* names[] = {"as stored", "mirrored", "turned 180", "flipped", "transposed",
                               "turned clockwise", "transversed", "turned anticlockwise"};
        // A phone's JPEG; a TIFF carries the same orientation in a tag of its own, and a PNG in
        // an eXIf block; a TIFF or PNG of 16 bits a channel is read by another way.
        for (const char* format : {"jpg", "tif", "deep.tif", "png", "deep.png"}) {
            for (int orientation = 1; orientation <= 8; ++orientation)
                QTest::addRow("%s, %s", format, names[orientation - 1]) << orientation << QString::fromLatin1(format);
        }
    }

    QTemporaryDir m_folder;
    QString m_path;
};

QTEST_MAIN(TestPhotoOrientation)
#include "TestPhotoOrientation.moc"
