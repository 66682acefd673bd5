// Straightening a phone photo of a course map: the sheet's corners found in the photo, the sheet
// warped flat to its paper, and its light evened out.

#include "imaging/EditedSource.h"
#include "imaging/EvenOutLight.h"
#include "imaging/SheetFinder.h"
#include "imaging/SheetFlattening.h"
#include "support/PhotographedMap.h"

#include <QLineF>
#include <QTemporaryDir>
#include <QtTest>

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

QTEST_MAIN(TestStraighten)
#include "TestStraighten.moc"
