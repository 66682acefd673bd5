/*
 * Tests the thumbnail cache and pool against the desktop thumbnail rules: a thumbnail sits in a
 * folder per size class, named by the MD5 of the picture's URI, with the URI, modification time,
 * size and mime type kept as PNG text. Each test writes pictures into a folder whose name has
 * spaces and signs, builds a cache on cache/thumbnails beside it, and checks the returned
 * Thumbnail's decoded and stored flags and decodeCount against what lies on disk. init makes the
 * folders and cleanup deletes them, so every test starts with no thumbnail stored. The pool tests
 * check that requests are answered once per picture, and that keepOnly drops the queued requests
 * for any other picture.
 */
#include "thumbnails/ThumbnailCache.h"
#include "thumbnails/ThumbnailPool.h"
#include "support/FileSystemLimits.h"
#include "support/ForgedPictures.h"
#include "support/PeakMemory.h"
#include "support/PictureFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

// Needed so that the data tables can carry a SizeClass column and QFETCH can read it back.
Q_DECLARE_METATYPE(ThumbnailCache::SizeClass)

namespace {

using SizeClass = ThumbnailCache::SizeClass;

// A picture whose corners differ, so that a thumbnail shows which way up it came out.
QString writePicture(const QString& path, const QSize& size, const char* format = "JPG")
{
    // The picture is white with its top-left quarter red; for 1200 x 900 the red block is 600 x
    // 450, so a thumbnail turned or flipped would show white at its top-left corner.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < size.height() / 2; ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            picture.setPixel(x, y, qRgb(200, 20, 20));
    // An empty path means the save failed, which callers check with QVERIFY before going on.
    return picture.save(path, format) ? path : QString();
}

// The file's URI as the desktop spells it: a space and other signs escaped, these left as they are.
QString desktopUri(const QString& path)
{
    // Characters outside the unreserved set and this list are escaped: "pictures with spaces &
    // signs/course #1.jpg" becomes "pictures%20with%20spaces%20&%20signs/course%20%231.jpg".
    return "file://" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/!$&'()*+,:=@");
}

// The thumbnail's name as the desktop computes it: the MD5 of the URI.
QString desktopName(const QString& path)
{
    const QByteArray uri = desktopUri(path).toUtf8();
    // Thirty-two hex digits of the MD5 digest, then ".png".
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
}

qint64 secondsOf(const QString& path)
{
    // Whole seconds, the unit that Thumb::MTime is written and compared in.
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

// The decoded thumbnail and the two text keys the cache's freshness depends on.
struct Written
{
    QImage image;
    QString uri;
    QString mtime;
};

Written readThumbnail(const QString& path)
{
    // The format is named, so the file is read as PNG whatever its contents; a key that is absent
    // reads back as an empty string.
    QImageReader reader(path, "png");
    Written written;
    written.image = reader.read();
    written.uri = written.image.text("Thumb::URI");
    written.mtime = written.image.text("Thumb::MTime");
    return written;
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    // A failed QVERIFY here records the failure and returns from this helper only.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// A PNG block of that type and data, its length field claiming claimedLength bytes.
QByteArray pngBlock(const QByteArray& type, const QByteArray& data, quint32 claimedLength)
{
    // Laid out as a four-byte big-endian length, the type, the data, then a four-byte checksum
    // field; the length is set apart from the data, so a 4-byte zTXt block can claim 0x7FFFFFFF
    // bytes.
    QByteArray block(4, '\0');
    qToBigEndian(claimedLength, block.data());
    block += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(qChecksum(QByteArrayView(type + data), Qt::ChecksumItuV41)), crc.data());
    return block + crc;
}

}

class TestThumbnails : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // m_dir lasts for the whole test object; only the folders inside it are made per test.
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath("cache/thumbnails");
        m_pictures = m_dir.filePath("pictures with spaces & signs");
        QVERIFY(QDir().mkpath(m_pictures));
    }
    void cleanup()
    {
        // Both folders are removed, so no thumbnail, failure note or picture is carried into the
        // next test.
        QDir(m_dir.filePath("cache")).removeRecursively();
        QDir(m_pictures).removeRecursively();
    }

    void writtenByTheRules_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<SizeClass>("sizeClass");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QSize>("expected");
        // The longest side is fitted to the class (128, 256, 512 or 1024) with proportions kept:
        // 1200 x 900 at 128 gives 128 x 96, and 900 x 1200 at 512 gives 384 x 512.
        QTest::newRow("normal") << QSize(1200, 900) << SizeClass::Normal << "normal" << QSize(128, 96);
        QTest::newRow("large") << QSize(1200, 900) << SizeClass::Large << "large" << QSize(256, 192);
        QTest::newRow("x-large, portrait") << QSize(900, 1200) << SizeClass::XLarge << "x-large" << QSize(384, 512);
        QTest::newRow("xx-large") << QSize(2400, 1800) << SizeClass::XXLarge << "xx-large" << QSize(1024, 768);
        QTest::newRow("smaller than the class is not enlarged") << QSize(100, 60) << SizeClass::Normal << "normal"
                                                                << QSize(100, 60);
    }
    void writtenByTheRules()
    {
        QFETCH(QSize, picture);
        QFETCH(SizeClass, sizeClass);
        QFETCH(QString, folder);
        QFETCH(QSize, expected);
        // The '#' and the space in the name, with the '&' in the folder, test the URI's escaping.
        const QString path = writePicture(m_pictures + "/course #1.jpg", picture);
        QVERIFY(!path.isEmpty());

        ThumbnailCache cache(m_root);
        const ThumbnailCache::Thumbnail made = cache.thumbnail(path, sizeClass);
        QVERIFY(made.decoded);
        QVERIFY(made.stored);
        QCOMPARE(made.image.size(), expected);

        // Expected at root/class folder/MD5 name, checked against both thumbnailPath and the
        // written file.
        const QString file = m_root + "/" + folder + "/" + desktopName(path);
        QCOMPARE(cache.thumbnailPath(path, sizeClass), file);
        const Written written = readThumbnail(file);
        QCOMPARE(written.image.size(), expected);
        QCOMPARE(written.uri, desktopUri(path));
        QVERIFY(written.uri.contains("%20&%20signs/course%20%231.jpg"));
        QCOMPARE(written.mtime, QString::number(secondsOf(path)));
        // Thumb::Size is the picture file's size in bytes.
        QCOMPARE(written.image.text("Thumb::Size"), QString::number(QFileInfo(path).size()));
        QCOMPARE(written.image.text("Thumb::Mimetype"), "image/jpeg");
        // The top-left quarter is red: the picture is neither turned nor flipped.
        QVERIFY(qRed(written.image.pixel(2, 2)) > 150 && qGreen(written.image.pixel(2, 2)) < 100);
        // The bottom-right corner is white, so its green is high; the red block's green is only
        // 20.
        QVERIFY(qGreen(written.image.pixel(expected.width() - 3, expected.height() - 3)) > 200);

        // The owner's, group's and others' bits: only the owner may read.
        const QFile::Permissions modeBits(0x7077);
        // The thumbnail is readable and writable by its owner alone, and each folder above it is
        // open to its owner alone.
        QCOMPARE(QFile::permissions(file) & modeBits, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFile::permissions(m_root + "/" + folder) & modeBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QFile::permissions(m_root) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Nothing is left beside it.
        QCOMPARE(QDir(m_root + "/" + folder).entryList(QDir::Files | QDir::Hidden), QStringList{desktopName(path)});
    }

    void reusedWithoutDecoding()
    {
        const QString path = writePicture(m_pictures + "/reused.jpg", QSize(800, 600));
        // The path is taken from a separate cache instance on the same root and used to check the
        // file the later caches write.
        const QString file = ThumbnailCache(m_root).thumbnailPath(path, SizeClass::Normal);
        {
            ThumbnailCache first(m_root);
            QVERIFY(first.thumbnail(path, SizeClass::Normal).stored);
            // This instance is destroyed before the second is made, so the second cache can only
            // find the thumbnail on disk.
            QCOMPARE(first.decodeCount(), 1);
        }
        const QByteArray bytes = fileBytes(file);
        // Backdated, so that a rewrite would show in the time even within the same second.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-3600);
        setModified(file, before);

        ThumbnailCache second(m_root);
        const ThumbnailCache::Thumbnail again = second.thumbnail(path, SizeClass::Normal);
        // The stored thumbnail is current, so it is returned unchanged: not decoded, not stored
        // again.
        QVERIFY(!again.decoded);
        QVERIFY(!again.stored);
        QCOMPARE(again.image.size(), QSize(128, 96));
        QCOMPARE(second.decodeCount(), 0);
        QCOMPARE(fileBytes(file), bytes);
        // The backdated time survives, which shows the file was not rewritten.
        QCOMPARE(QFileInfo(file).lastModified().toSecsSinceEpoch(), before.toSecsSinceEpoch());
    }

    // Looking into the cache alone (as the Courses window does at each move) gives the thumbnail
    // only while it is the picture's current one, and never makes one.
    void cachedThumbnailOnlyWhileCurrent_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("given");
        QTest::newRow("current") << "current" << true;
        QTest::newRow("never made") << "never made" << false;
        QTest::newRow("picture changed since") << "changed" << false;
        QTest::newRow("picture gone") << "gone" << false;
        QTest::newRow("of another size class") << "other size" << false;
    }
    void cachedThumbnailOnlyWhileCurrent()
    {
        QFETCH(QString, state);
        QFETCH(bool, given);
        const QString path = writePicture(m_pictures + "/looked.jpg", QSize(800, 600));
        ThumbnailCache cache(m_root);
        // In the "other size" row the thumbnail is made in Normal while Large is looked up later.
        if (state != QLatin1String("never made"))
            QVERIFY(cache.thumbnail(path, state == QLatin1String("other size") ? SizeClass::Normal : SizeClass::Large)
                        .stored);
        if (state == QLatin1String("changed"))
            setModified(path, QDateTime::currentDateTime().addSecs(60));
        if (state == QLatin1String("gone"))
            QVERIFY(QFile::remove(path));
        const int decodesBefore = cache.decodeCount();
        // cachedThumbnail only reads what is stored; the decode count staying the same in every
        // row proves it never decodes.
        const QImage image = cache.cachedThumbnail(path, SizeClass::Large);
        QCOMPARE(!image.isNull(), given);
        if (given)
            QCOMPARE(image.size(), QSize(256, 192));
        QCOMPARE(cache.decodeCount(), decodesBefore);
        if (state == QLatin1String("never made"))
            QVERIFY(!QFileInfo::exists(cache.thumbnailPath(path, SizeClass::Large)));
    }

    void staleThumbnailReplaced()
    {
        const QString path = writePicture(m_pictures + "/changed.jpg", QSize(800, 600));
        ThumbnailCache cache(m_root);
        QVERIFY(cache.thumbnail(path, SizeClass::Normal).stored);
        const QString file = cache.thumbnailPath(path, SizeClass::Normal);

        // The picture is replaced by a taller one a minute later.
        QVERIFY(!writePicture(path, QSize(600, 800)).isEmpty());
        // The time is moved ahead so it differs from the stored one even if the rewrite fell in
        // the same second.
        setModified(path, QDateTime::currentDateTime().addSecs(60));
        const ThumbnailCache::Thumbnail remade = cache.thumbnail(path, SizeClass::Normal);
        QVERIFY(remade.decoded);
        QVERIFY(remade.stored);
        // 600 x 800 fitted to 128 gives 96 x 128, replacing the earlier 128 x 96.
        QCOMPARE(remade.image.size(), QSize(96, 128));
        QCOMPARE(remade.modified, secondsOf(path));
        const Written written = readThumbnail(file);
        QCOMPARE(written.mtime, QString::number(secondsOf(path)));
        QCOMPARE(written.image.size(), QSize(96, 128));
    }

    // What another program may have left under the thumbnail's name.
    void foreignThumbnailReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("damaged bytes") << "damaged";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("claims another file") << "other uri";
        QTest::newRow("no time") << "no mtime";
        QTest::newRow("larger than its class") << "too large";
        QTest::newRow("a part beyond its end") << "part beyond end";
        // As in libpng's own huge_zTXt_chunk.png, before the pixels.
        QTest::newRow("a block claiming more than the file holds") << "huge claim";
        QTest::newRow("a text block larger than Kestrova reads") << "huge text";
    }
    void foreignThumbnailReplaced()
    {
        QFETCH(QString, kind);
        const QString path = writePicture(m_pictures + "/foreign.jpg", QSize(800, 600));
        ThumbnailCache cache(m_root);
        // The name is worked out before anything exists there, so each forgery is placed where the
        // cache will look.
        const QString file = cache.thumbnailPath(path, SizeClass::Normal);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        const QString uri = QString::fromUtf8(ThumbnailCache::uriOf(path));
        const QString mtime = QString::number(secondsOf(path));
        // Writes a blue PNG under the thumbnail's name with the given URI and, unless empty, the
        // given MTime; a blue pixel later would mean the forgery was taken.
        auto forged = [&](const QSize& size, const QString& markedUri, const QString& markedTime) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::blue);
            image.setText("Thumb::URI", markedUri);
            if (!markedTime.isEmpty())
                image.setText("Thumb::MTime", markedTime);
            QVERIFY(image.save(file, "png"));
        };
        if (kind == "damaged") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Three hundred bytes with no PNG signature at all.
            out.write(QByteArray(300, 'x'));
        } else if (kind == "cut") {
            forged(QSize(128, 96), uri, mtime);
            // Cut to 60 bytes, inside the image data.
            QVERIFY(QFile::resize(file, 60));
        } else if (kind == "other uri") {
            forged(QSize(128, 96), "file:///elsewhere/other.jpg", mtime);
        } else if (kind == "part beyond end") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(pngWithChunkClaiming(600'000'000));
        } else if (kind == "no mtime") {
            forged(QSize(128, 96), uri, QString());
        } else if (kind == "too large") {
            // Right URI and time, but 4000 x 3000, far beyond Normal's 128.
            forged(QSize(4000, 3000), uri, mtime);
        } else {
            // A thumbnail right in every other way, the block inserted after its header.
            forged(QSize(128, 96), uri, mtime);
            QByteArray png = fileBytes(file);
            // The PNG signature is 8 bytes, and IHDR is 4 bytes of length, 4 of type, 13 of data
            // and 4 of checksum: 25.
            constexpr qsizetype afterHeader = 8 + 25; // the signature, then the IHDR block
            // "huge claim" inserts a four-byte zTXt block that claims 0x7FFFFFFF bytes; "huge
            // text" inserts a real tEXt block of about nine million bytes.
            const QByteArray block = kind == "huge claim" ? pngBlock("zTXt", QByteArray(4, 'x'), 0x7FFFFFFF)
                                                          : pngBlock("tEXt", "Comment\0" + QByteArray(9'000'000, 'x'),
                                                                     9'000'008);
            png.insert(afterHeader, block);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(png), png.size());
        }

        peakResidentSinceLastAsked();
        // The first reading is thrown away; the second is the baseline that the reading after
        // thumbnail() is compared with.
        const qint64 heldBefore = peakResidentSinceLastAsked();
        const ThumbnailCache::Thumbnail made = cache.thumbnail(path, SizeClass::Normal);
        // What a block claims is never set aside, nor more than the file holds.
        const qint64 growth = peakResidentSinceLastAsked() - heldBefore;
        // Thirty-two megabytes is well below the 600 MB and 2 GB the blocks claim, so an
        // allocation of either claim would fail this.
        QVERIFY2(growth < 32 * 1024 * 1024, qPrintable(QStringLiteral("%1 MB").arg(growth / (1024 * 1024))));
        QVERIFY(made.decoded);
        QVERIFY(made.stored);
        QCOMPARE(made.image.size(), QSize(128, 96));
        QVERIFY(qRed(made.image.pixel(2, 2)) > 150); // the picture's own, not the blue forgery
        const Written written = readThumbnail(file);
        QCOMPARE(written.uri, uri);
        // The replacement carries the right URI and time, so the next lookup takes it as current.
        QCOMPARE(written.mtime, mtime);
        QVERIFY(qRed(written.image.pixel(2, 2)) > 150);
    }

    // Where nothing can be stored, the thumbnail is made all the same and nothing half-written stays.
    void cacheThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("a file in the folder's place") << "file";
        QTest::newRow("full disk") << "full";
    }
    void cacheThatCannotBeWritten()
    {
        QFETCH(QString, kind);
        const QString path = writePicture(m_pictures + "/kept in memory.jpg", QSize(1600, 1200));
        // The root must exist for the read-only and blocker cases to act on it.
        QVERIFY(QDir().mkpath(m_root));
        ThumbnailCache cache(m_root);
        const QString file = cache.thumbnailPath(path, SizeClass::Large);
        // Held in pointers so they can be released right after the call, before the checks and the
        // cleanup that must delete the folders.
        std::unique_ptr<ReadOnlyFolder> readOnly;
        std::unique_ptr<FileSizeLimit> full;
        if (kind == "read-only") {
            readOnly = std::make_unique<ReadOnlyFolder>(m_root);
            QVERIFY(readOnly->isSet());
        } else if (kind == "file") {
            // A plain file named like the Large class's folder, so the folder cannot be made.
            QFile blocker(m_root + "/large");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
        } else {
            QVERIFY(QDir().mkpath(m_root + "/large"));
            full = std::make_unique<FileSizeLimit>(100);
            QVERIFY(full->isSet());
        }

        // Even with nothing stored, the decoded thumbnail is returned: 1600 x 1200 fitted to 256
        // gives 256 x 192.
        const ThumbnailCache::Thumbnail made = cache.thumbnail(path, SizeClass::Large);
        full.reset();
        readOnly.reset();
        QVERIFY(made.decoded);
        QVERIFY(!made.stored);
        QCOMPARE(made.image.size(), QSize(256, 192));
        QVERIFY(!QFileInfo::exists(file));
        if (kind == "file")
            QCOMPARE(fileBytes(m_root + "/large"), QByteArray("not a folder"));
        else if (kind == "full")
            QCOMPARE(QDir(m_root + "/large").entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void unreadablePictureNotedOnce()
    {
        const QString path = m_pictures + "/not a picture.jpg";
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Begins like a GIF but holds nothing more, so decoding fails.
            out.write("GIF89a but nothing after it");
        }
        ThumbnailCache cache(m_root);
        const ThumbnailCache::Thumbnail first = cache.thumbnail(path, SizeClass::Normal);
        QVERIFY(first.image.isNull());
        // Decoding was tried even though no image came of it.
        QVERIFY(first.decoded);
        // The failure note is a PNG under fail/ with the picture's URI and time, so it goes stale
        // when the picture changes.
        const Written note = readThumbnail(cache.failurePath(path));
        QVERIFY(cache.failurePath(path).startsWith(m_root + "/fail/kestrova-"));
        QVERIFY(cache.failurePath(path).endsWith("/" + desktopName(path)));
        QCOMPARE(note.uri, QString::fromUtf8(ThumbnailCache::uriOf(path)));
        QCOMPARE(note.mtime, QString::number(secondsOf(path)));
        QVERIFY(!QFileInfo::exists(cache.thumbnailPath(path, SizeClass::Normal)));

        // The note is current, so the second request does not decode again: the count stays at
        // one.
        const ThumbnailCache::Thumbnail second = cache.thumbnail(path, SizeClass::Normal);
        QVERIFY(second.image.isNull());
        QVERIFY(!second.decoded);
        QCOMPARE(cache.decodeCount(), 1);

        // Mended, it gets its thumbnail.
        QVERIFY(!writePicture(path, QSize(300, 200)).isEmpty());
        setModified(path, QDateTime::currentDateTime().addSecs(60));
        // The note no longer matches the new time, so it is decoded: 300 x 200 at 128 gives 128 x
        // 85.
        QCOMPARE(cache.thumbnail(path, SizeClass::Normal).image.size(), QSize(128, 85));
    }

    void missingPictureNotNoted()
    {
        ThumbnailCache cache(m_root);
        const QString path = m_pictures + "/gone.jpg";
        const ThumbnailCache::Thumbnail made = cache.thumbnail(path, SizeClass::Normal);
        QVERIFY(made.image.isNull());
        QVERIFY(!made.decoded);
        QVERIFY(!QFileInfo::exists(cache.failurePath(path)));
        // A missing picture leaves no note and does not create even the cache root.
        QVERIFY(!QFileInfo::exists(m_root));
    }

    void poolMakesThemOffTheWindowThread()
    {
        QStringList paths;
        // Widths 640 to 645 make every file distinct; each fits to a width of 128.
        for (int i = 0; i < 6; ++i)
            paths << writePicture(m_pictures + QStringLiteral("/pool %1.jpg").arg(i), QSize(640 + i, 480));
        ThumbnailPool pool(SizeClass::Normal, m_root);
        QVERIFY(pool.threadCount() >= 1);
        QVERIFY(pool.threadCount() <= qMax(1, QThread::idealThreadCount()));
        QSignalSpy ready(&pool, &ThumbnailPool::ready);
        for (const QString& path : paths) {
            pool.request(path);
            pool.request(path); // asked twice while under way: made once
        }
        pool.request(m_pictures + "/missing.jpg");
        pool.waitForDone();
        // One answer for each distinct path, the missing one included: seven, not thirteen.
        QCOMPARE(ready.count(), paths.size() + 1);
        QSet<QString> answered;
        for (const QList<QVariant>& arguments : ready) {
            const QString path = arguments.at(0).toString();
            answered.insert(path);
            const QImage image = arguments.at(1).value<QImage>();
            if (path.endsWith("missing.jpg"))
                QVERIFY(image.isNull());
            else
                QCOMPARE(image.width(), 128);
        }
        QCOMPARE(answered.size(), paths.size() + 1);
        // Six decodes: duplicates are not decoded twice and the missing file is not decoded at
        // all.
        QCOMPARE(pool.cache().decodeCount(), paths.size());
        for (const QString& path : paths)
            QVERIFY(QFileInfo::exists(pool.cache().thumbnailPath(path, SizeClass::Normal)));
    }

    void poolDropsWhatIsNoLongerWanted()
    {
        QStringList paths;
        // Forty large pictures, so that most are still queued when keepOnly is called.
        for (int i = 0; i < 40; ++i)
            paths << writePicture(m_pictures + QStringLiteral("/scrolled %1.jpg").arg(i), QSize(1600, 1200));
        ThumbnailPool pool(SizeClass::Normal, m_root);
        QSignalSpy ready(&pool, &ThumbnailPool::ready);
        for (const QString& path : paths)
            pool.request(path);
        // Only the last path stays wanted; requests not yet begun for the others are dropped.
        pool.keepOnly({paths.last()});
        pool.waitForDone();
        // Those begun before keepOnly are answered; the rest are dropped, the one kept never.
        QVERIFY(ready.count() < paths.size());
        bool lastAnswered = false;
        for (const QList<QVariant>& arguments : ready)
            lastAnswered = lastAnswered || arguments.at(0).toString() == paths.last();
        QVERIFY(lastAnswered);
        // After waitForDone nothing is left pending, dropped or answered.
        for (const QString& path : paths)
            QVERIFY(!pool.isPending(path));
    }

private:
    // One temporary folder for all tests, deleted with the test object.
    QTemporaryDir m_dir;
    QString m_root;
    QString m_pictures;
};

// A GUI-less main: the cache and pool are tested without windows.
QTEST_GUILESS_MAIN(TestThumbnails)
#include "TestThumbnails.moc"
