// Straightening a phone photo of a course map: the sheet's corners found in the photo, the sheet
// warped flat to its paper, and its light evened out.

#include "imaging/EditedSource.h"
#include "imaging/EvenOutLight.h"
#include "imaging/PictureReader.h"
#include "imaging/SheetFinder.h"
#include "imaging/SheetFlattening.h"
#include "support/PeakMemory.h"
#include "support/PhotographedMap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineF>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using Straighten::Corners;
using Straighten::Paper;

Q_DECLARE_METATYPE(Corners)
Q_DECLARE_METATYPE(Paper)

namespace {

// A4 and Letter maps at 100 pixels to the inch.
const QSize a4Map(827, 1169), letterMap(850, 1100);

// The grey of a pixel as the eye weighs it.
int greyAt(const QImage& image, const QPoint& point)
{
    return qGray(image.pixel(point));
}

// Run as `test_straighten --straighten-photo PHOTO WIDTH HEIGHT`: what the Load Image window and
// Save do with a photo, in a process of its own so that the peak of memory is theirs. The photo is
// read at the size shown (WIDTH x HEIGHT at most), its sheet found there, straightened with its
// light evened out, and made again at the photo's own resolution as Save keeps it. Prints how
// much more memory than before the process held at its peak (kB), the milliseconds it took,
// whether the sheet was found, the corners found on the picture shown (eight figures) and the
// straightened picture's width and height.
int straightenPhoto(const QString& path, const QSize& box)
{
    const qint64 before = memoryFigure("VmRSS");
    QElapsedTimer time;
    time.start();
    const QSize natural = PictureReader::naturalSize(path);
    const QImage shown = PictureReader::read(path, box);
    if (natural.isEmpty() || shown.isNull())
        return 1;
    const Straighten::Sheet sheet = Straighten::findSheet(shown);
    const Paper paper = Straighten::paperOf(sheet.corners);
    EditedSource source(path, 1, natural, shown.size());
    source.straighten(sheet.corners, paper, true, Straighten::flatSize(sheet.corners, paper));
    const QImage straightened = source.editedPicture();
    std::printf("%lld %lld %d", memoryFigure("VmHWM") - before, time.elapsed(), int(sheet.found));
    for (const QPointF& corner : sheet.corners)
        std::printf(" %.1f %.1f", corner.x(), corner.y());
    std::printf(" %d %d\n", straightened.width(), straightened.height());
    return 0;
}

}

class TestStraighten : public QObject
{
    Q_OBJECT

private slots:
    void findsTheSheet_data()
    {
        QTest::addColumn<QSize>("mapSize");
        QTest::addColumn<QSize>("photoSize");
        QTest::addColumn<Corners>("corners");
        QTest::addColumn<Paper>("paper");
        QTest::addColumn<QColor>("table");
        QTest::newRow("A4, seen a little from below") << a4Map << QSize(1200, 1600)
            << Corners{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430), QPointF(140, 1400)} << Paper::A4 << QColor(92, 74, 58);
        QTest::newRow("Letter, turned on the table") << letterMap << QSize(1200, 1600)
            << Corners{QPointF(300, 140), QPointF(1080, 300), QPointF(920, 1330), QPointF(120, 1160)} << Paper::Letter << QColor(92, 74, 58);
        QTest::newRow("A4 lying, in a landscape photo") << QSize(a4Map.height(), a4Map.width()) << QSize(1600, 1200)
            << Corners{QPointF(160, 190), QPointF(1450, 150), QPointF(1400, 1060), QPointF(210, 1010)} << Paper::A4 << QColor(92, 74, 58);
        QTest::newRow("a card of its own shape, filling most of the photo") << QSize(900, 900) << QSize(1400, 1300)
            << Corners{QPointF(100, 80), QPointF(1290, 120), QPointF(1250, 1220), QPointF(140, 1180)} << Paper::AsFound << QColor(92, 74, 58);
        QTest::newRow("A4 in a 12-megapixel photo") << a4Map << QSize(3000, 4000)
            << Corners{QPointF(520, 450), QPointF(2530, 560), QPointF(2700, 3600), QPointF(350, 3520)} << Paper::A4 << QColor(92, 74, 58);
        QTest::newRow("A4 on a pale grey desk") << a4Map << QSize(1200, 1600)
            << Corners{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430), QPointF(140, 1400)} << Paper::A4
            << QColor(200, 198, 192);
        QTest::newRow("Letter turned far round, on a dark desk") << letterMap << QSize(1600, 1600)
            << Corners{QPointF(500, 150), QPointF(1193, 474), QPointF(774, 1371), QPointF(81, 1047)} << Paper::Letter
            << QColor(40, 40, 45);
    }
    void findsTheSheet()
    {
        QFETCH(QSize, mapSize);
        QFETCH(QSize, photoSize);
        QFETCH(Corners, corners);
        QFETCH(Paper, paper);
        QFETCH(QColor, table);
        const QImage photo = photographed(drawnCourseMap(mapSize), photoSize, corners, 1, table);

        const Straighten::Sheet sheet = Straighten::findSheet(photo);
        QVERIFY(sheet.found);
        QVERIFY(sheet.note.isEmpty());
        // Within a few pixels, at any size of photo, although the search runs on a smaller copy.
        const double tolerance = 3;
        for (int i = 0; i < 4; ++i) {
            const double off = QLineF(sheet.corners[size_t(i)], corners[size_t(i)]).length();
            QVERIFY2(off <= tolerance, qPrintable(QStringLiteral("corner %1 found at %2,%3, %4 pixels from %5,%6")
                                                      .arg(i).arg(sheet.corners[size_t(i)].x()).arg(sheet.corners[size_t(i)].y())
                                                      .arg(off).arg(corners[size_t(i)].x()).arg(corners[size_t(i)].y())));
        }
        QCOMPARE(Straighten::paperOf(sheet.corners), paper);
    }

    // The flattened sheet has its paper's proportions, and what was drawn at a place of the map is
    // at that place of the flat sheet.
    void flattensTheSheet()
    {
        const QImage map = drawnCourseMap(a4Map);
        const Corners corners{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430), QPointF(140, 1400)};
        const QImage flat = Straighten::flatten(photographed(map, QSize(1200, 1600), corners), corners, Paper::A4);
        QVERIFY(!flat.isNull());
        // As long as the longest side seen (the left one, nearest the camera), nothing of it lost.
        QCOMPARE(flat.height(), qRound(QLineF(corners[0], corners[3]).length()));
        QVERIFY(qAbs(double(flat.height()) / flat.width() - 297.0 / 210.0) < 0.005);
        // The map's ring: black on the map, so dark on the flat sheet where it falls; white inside.
        const double scale = double(flat.width()) / map.width();
        const QPointF ringCorner = QPointF(8, 20) * (map.width() / 100.0) * scale;
        QVERIFY2(greyAt(flat, (ringCorner + QPointF(10, 0)).toPoint()) < 110,
                 qPrintable(QString::number(greyAt(flat, (ringCorner + QPointF(10, 0)).toPoint()))));
        QVERIFY(greyAt(flat, (ringCorner + QPointF(10, 12)).toPoint()) > 150);
        // No table left along the edges.
        for (const QPoint& edge : {QPoint(3, flat.height() / 2), QPoint(flat.width() - 4, flat.height() / 2),
                                   QPoint(flat.width() / 2, flat.height() - 4)})
            QVERIFY2(greyAt(flat, edge) > 140, qPrintable(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y())));
    }

    // A photo straightened on the smaller picture the Load Image window shows is straightened the
    // same at the file's own resolution, and the crops and turns made after act on the
    // straightened sheet there too.
    void followedAtFullResolution()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("photo.png"));
        const QImage map = drawnCourseMap(a4Map);
        const Corners placed{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430), QPointF(140, 1400)};
        QVERIFY(photographed(map, QSize(1200, 1600), placed).save(path));

        // Shown at a quarter of its size.
        const QSize shown(300, 400);
        EditedSource source(path, 1, QSize(1200, 1600), shown);
        Corners onShown;
        for (size_t i = 0; i < 4; ++i)
            onShown[i] = placed[i] / 4;
        const QSize straightenedShown = Straighten::flatSize(onShown, Paper::A4);
        source.straighten(onShown, Paper::A4, true, straightenedShown);
        const QImage straightened = source.editedPicture();
        QCOMPARE(straightened.size(), Straighten::flatSize(placed, Paper::A4));
        // The map's ring where the map has it; the paper evened out to white inside it.
        const double scale = double(straightened.width()) / map.width();
        const QPointF ringCorner = QPointF(8, 20) * (map.width() / 100.0) * scale;
        QVERIFY(greyAt(straightened, (ringCorner + QPointF(10, 0)).toPoint()) < 110);
        QVERIFY(greyAt(straightened, (ringCorner + QPointF(10, 12)).toPoint()) > 230);

        // The top half kept, then turned a quarter: at full resolution, the same.
        source.edits().crop(QMargins(0, 0, 0, straightenedShown.height() / 2));
        source.edits().rotateFlip(90, false, false);
        const QImage edited = source.editedPicture();
        const QImage expected =
            straightened.copy(0, 0, straightened.width(), edited.width()).transformed(QTransform().rotate(90));
        QVERIFY2(qAbs(edited.width() - straightened.height() / 2) <= 4, qPrintable(QString::number(edited.width())));
        QCOMPARE(edited.size(), expected.size());
        QCOMPARE(edited, expected);
        // And smaller when asked.
        QCOMPARE(source.editedPicture(edited.size() / 2).size(), edited.size() / 2);
    }

    void sheetOrNone_data()
    {
        QTest::addColumn<QSize>("mapSize");
        QTest::addColumn<QSize>("photoSize");
        QTest::addColumn<Corners>("placed");
        QTest::addColumn<QColor>("table");
        QTest::addColumn<bool>("screen"); // the map shown on a screen: a fine grid of its pixels over it
        const QColor bezel(18, 18, 20);
        // The screen's grid photographed at a size that is no whole part of it beats into bands
        // (moire).
        QTest::newRow("screen and its frame, held square")
            << QSize(1020, 1440) << QSize(1200, 1600)
            << Corners{QPointF(170, 150), QPointF(1030, 150), QPointF(1030, 1450), QPointF(170, 1450)} << bezel << true;
        QTest::newRow("screen and its frame, seen from the side")
            << QSize(1020, 1440) << QSize(1200, 1600)
            << Corners{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430), QPointF(140, 1400)} << bezel << true;
        QTest::newRow("screen filling the photo")
            << QSize(1500, 2000) << QSize(1200, 1600)
            << Corners{QPointF(-60, -60), QPointF(1260, -60), QPointF(1260, 1660), QPointF(-60, 1660)} << bezel << true;
        // Paper on a table nearly as white: its edge barely shows, the ring drawn on the map well.
        QTest::newRow("A4 on a white folding table")
            << a4Map << QSize(1200, 1600)
            << Corners{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430), QPointF(140, 1400)}
            << QColor(236, 236, 233) << false;
        QTest::newRow("sheet filling the photo")
            << a4Map << QSize(1200, 1600)
            << Corners{QPointF(-50, -60), QPointF(1250, -60), QPointF(1250, 1670), QPointF(-50, 1670)}
            << QColor(92, 74, 58) << false;
    }
    // A photo whose sheet barely shows or is out of the picture (a map on a screen, on a white
    // table, filling the photo) gives the sheet where it is, or no sheet at all: never corners
    // elsewhere, such as the ring drawn on the map, that would cut the map down when warped.
    void sheetOrNone()
    {
        QFETCH(QSize, mapSize);
        QFETCH(QSize, photoSize);
        QFETCH(Corners, placed);
        QFETCH(QColor, table);
        QFETCH(bool, screen);
        QImage map = drawnCourseMap(mapSize);
        for (int y = 0; screen && y < map.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(map.scanLine(y));
            for (int x = 0; x < map.width(); ++x) {
                if (x % 3 == 2 || y % 3 == 2)
                    line[x] = qRgb(qRed(line[x]) * 3 / 5, qGreen(line[x]) * 3 / 5, qBlue(line[x]) * 3 / 5);
            }
        }
        const QImage photo = photographed(map, photoSize, placed, 3, table);
        const Straighten::Sheet sheet = Straighten::findSheet(photo);
        if (!sheet.found) {
            QCOMPARE(sheet.note, QStringLiteral("none found"));
            QCOMPARE(sheet.corners, Straighten::edgesOf(photo.size()));
            return;
        }
        const QRectF inside = QRectF(QPointF(0, 0), QSizeF(photo.size())).adjusted(0, 0, -1, -1);
        for (size_t i = 0; i < 4; ++i) {
            // A corner beyond the photo is found on its edge.
            const QPointF expected(qBound(inside.left(), placed[i].x(), inside.right()),
                                   qBound(inside.top(), placed[i].y(), inside.bottom()));
            QVERIFY2(QLineF(sheet.corners[i], expected).length() <= 6,
                     qPrintable(QStringLiteral("corner %1 at %2,%3").arg(i).arg(sheet.corners[i].x()).arg(sheet.corners[i].y())));
        }
    }

    // A 100-megapixel phone photo (12,000 x 8,400) goes through Load, Straighten with Even out
    // light, and Save within bounded memory. The photo decoded is 400 MB; warping the sheet out of
    // it needs the photo and the sheet at once, so twice that is the least the full-resolution
    // copy can take. A quarter more is allowed for the decoder's own buffers, nothing for a third
    // copy of either.
    void hundredMegapixelPhoto()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("photo.jpg"));
        const QSize photoSize(12000, 8400);
        // An A4 map lying across the table, seen a little from the side.
        const Corners placed{QPointF(1500, 900), QPointF(10600, 1300), QPointF(10300, 7700), QPointF(1100, 7300)};
        {
            QFile photo(path);
            QVERIFY(photo.open(QIODevice::WriteOnly));
            QVERIFY(photo.write(photographedJpeg(drawnCourseMap(QSize(3508, 2480)), photoSize, placed)) > 0);
        }
        QProcess child;
        child.setProcessEnvironment(environmentForPeakMeasure());
        const QSize box(1200, 900);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--straighten-photo"), path, QString::number(box.width()), QString::number(box.height())});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(figures.size(), 13);
        const qint64 growth = figures.at(0).toLongLong() * 1024;
        const qint64 decoded = qint64(photoSize.width()) * photoSize.height() * 4;
        qInfo("peak growth %.0f MB (%.2f photos decoded), %lld ms", growth / 1e6, double(growth) / decoded,
              figures.at(1).toLongLong());
        QCOMPARE(figures.at(2), QByteArray("1"));
        // The corners within a few pixels of the picture shown (a tenth of the photo's size).
        for (int i = 0; i < 4; ++i) {
            const QPointF found(figures.at(3 + 2 * i).toDouble(), figures.at(4 + 2 * i).toDouble());
            QVERIFY2(QLineF(found, placed[size_t(i)] / 10).length() < 4,
                     qPrintable(QStringLiteral("corner %1 found at %2, %3").arg(i).arg(found.x()).arg(found.y())));
        }
        const QSize expected = Straighten::flatSize(placed, Paper::A4);
        const QSize straightened(figures.at(11).toInt(), figures.at(12).toInt());
        QVERIFY2(qAbs(straightened.width() - expected.width()) < expected.width() / 100
                     && qAbs(straightened.height() - expected.height()) < expected.height() / 100,
                 qPrintable(QStringLiteral("%1 x %2").arg(straightened.width()).arg(straightened.height())));
        const qint64 sheet = qint64(straightened.width()) * straightened.height() * 4;
        QVERIFY2(growth > 0 && growth < withSanitizerShadow((decoded + sheet) * 11 / 10),
                 qPrintable(QStringLiteral("%1 MB for a photo of %2 MB and a sheet of %3 MB")
                                .arg(growth / 1e6, 0, 'f', 0).arg(decoded / 1e6, 0, 'f', 0).arg(sheet / 1e6, 0, 'f', 0)));
    }

    void flattensOnlyASheet_data()
    {
        QTest::addColumn<Corners>("corners");
        QTest::newRow("all at one point") << Corners{QPointF(50, 50), QPointF(50, 50), QPointF(50, 50), QPointF(50, 50)};
        QTest::newRow("on one line") << Corners{QPointF(0, 0), QPointF(100, 100), QPointF(200, 200), QPointF(300, 300)};
        QTest::newRow("crossed over") << Corners{QPointF(0, 0), QPointF(300, 400), QPointF(300, 0), QPointF(0, 400)};
    }
    // Corners that enclose no sheet (dragged onto each other or across) give no picture.
    void flattensOnlyASheet()
    {
        QFETCH(Corners, corners);
        QImage photo(400, 500, QImage::Format_RGB32);
        photo.fill(Qt::white);
        QVERIFY(Straighten::flatten(photo, corners, Paper::AsFound).isNull());
    }

    void noSheet_data()
    {
        QTest::addColumn<QImage>("photo");
        QImage plain(1200, 900, QImage::Format_RGB32);
        plain.fill(QColor(92, 74, 58));
        QTest::newRow("a plain table") << photographed(plain, plain.size(), {QPointF(0, 0), QPointF(1200, 0), QPointF(1200, 900), QPointF(0, 900)});
        QImage small = drawnCourseMap(QSize(200, 280));
        QTest::newRow("a sheet too small to be the map") << photographed(small, QSize(1200, 900),
            {QPointF(500, 300), QPointF(700, 300), QPointF(700, 580), QPointF(500, 580)});
        QTest::newRow("no picture") << QImage();
    }
    // Where no sheet is found the result says so, and the corners are the picture's own.
    void noSheet()
    {
        QFETCH(QImage, photo);
        const Straighten::Sheet sheet = Straighten::findSheet(photo);
        QVERIFY(!sheet.found);
        QCOMPARE(sheet.note, QStringLiteral("none found"));
        QCOMPARE(sheet.corners, Straighten::edgesOf(photo.size()));
    }

    // A shadow across a sheet under yellow light goes, and a red line stays red: the paper comes
    // out white and even, the line's colour as it was drawn.
    void evensOutLight()
    {
        QImage sheet(800, 1000, QImage::Format_RGB32);
        for (int y = 0; y < sheet.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(sheet.scanLine(y));
            for (int x = 0; x < sheet.width(); ++x) {
                const double light = 1.0 - 0.5 * x / sheet.width(); // half as bright on the right
                line[x] = qRgb(int(240 * light), int(220 * light), int(170 * light));
            }
        }
        {
            QPainter painter(&sheet);
            for (int x = 60; x < 760; x += 100) {
                const double light = 1.0 - 0.5 * (x + 20) / 800.0;
                painter.fillRect(x, 480, 40, 6, QColor(int(220 * light), int(25 * light), int(20 * light)));
            }
        }
        auto paperSpread = [](const QImage& image) {
            int darkest = 255, brightest = 0;
            for (int x = 20; x < image.width() - 20; x += 40) {
                const int grey = greyAt(image, QPoint(x, 200));
                darkest = qMin(darkest, grey);
                brightest = qMax(brightest, grey);
            }
            return brightest - darkest;
        };
        QVERIFY(paperSpread(sheet) > 80);

        const QImage even = Straighten::evenOutLight(sheet);
        QCOMPARE(even.size(), sheet.size());
        QVERIFY2(paperSpread(even) < 12, qPrintable(QString::number(paperSpread(even))));
        for (int x = 20; x < even.width(); x += 100) {
            const QColor paper = even.pixelColor(x, 200);
            QVERIFY2(paper.red() > 240 && paper.green() > 240 && paper.blue() > 240, qPrintable(paper.name()));
        }
        for (int x = 80; x < 760; x += 100) {
            const QColor red = even.pixelColor(x, 483);
            QVERIFY2(red.red() > 200 && red.green() < 60 && red.blue() < 60,
                     qPrintable(QStringLiteral("%1 at %2").arg(red.name()).arg(x)));
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--straighten-photo") == 0)
        return straightenPhoto(QString::fromLocal8Bit(argv[2]), QSize(QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt()));
    TestStraighten test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestStraighten.moc"
