#include "imaging/PictureFit.h"
#include "imaging/PictureLookAhead.h"
#include "imaging/PictureReader.h"
#include "support/ForgedPictures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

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
};

QTEST_MAIN(TestPictures)
#include "TestPictures.moc"
