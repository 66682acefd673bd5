/*
 * Drives SelectionRectangle through scripted mouse paths and checks whether it is shown, the shape
 * it keeps and the crop margins it gives for a 200 by 100 picture. The drag helper turns each step
 * of a path into a press, move or release call in the order written, so each row replays one mouse
 * gesture.
 */
#include "imaging/SelectionRectangle.h"

#include <QtTest>

// A mouse path: "p x,y" press, "m x,y" move, "r x,y" release.
static SelectionRectangle drag(const QString& path, const QSize& picture, bool hasPicture = true)
{
    SelectionRectangle selection;
    for (const QString& step : path.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // mid(1) drops the step letter, so "p20,10" yields "20" and "10"; each step must hold a
        // comma for at(1) to exist.
        const QStringList xy = step.mid(1).split(QLatin1Char(','));
        const QPointF point(xy.at(0).toDouble(), xy.at(1).toDouble());
        switch (step.at(0).toLatin1()) {
        // Only press takes hasPicture; move and release take the picture size, which the shape is
        // cropped against.
        case 'p': selection.press(point, hasPicture); break;
        case 'm': selection.move(point, picture); break;
        case 'r': selection.release(point, picture); break;
        }
    }
    return selection;
}

class TestSelectionRectangle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mousePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QRect>("shape");
        QTest::addColumn<QMargins>("margins"); // for a 200 x 100 picture
        // In these rows left and top come from the press point, while right and bottom are the
        // picture size minus the release point, floored at zero: releasing at 80,60 gives 200 - 80
        // = 120 and 100 - 60 = 40.
        QTest::newRow("drag right and down") << "p20,10 m60,50 r80,60" << true << QRect(20, 10, 60, 50)
                                             << QMargins(20, 10, 120, 40);
        QTest::newRow("click without drag") << "p20,10 r20,10" << false << QRect(20, 10, 10, 10)
                                            << QMargins(20, 10, 180, 90);
        // A release 10 to the right gives a width of 10, which is not kept; the shape falls back
        // to 10 by 10 at the press point, and 11 by 11 in the next row is kept.
        QTest::newRow("release 10 right is too little") << "p20,10 r30,60" << false << QRect(20, 10, 10, 10)
                                                        << QMargins(20, 10, 170, 40);
        QTest::newRow("11 by 11 is kept") << "p20,10 r31,21" << true << QRect(20, 10, 11, 11)
                                          << QMargins(20, 10, 169, 79);
        QTest::newRow("drag up and left") << "p50,50 m10,10 r10,10" << false << QRect(50, 50, 10, 10)
                                          << QMargins(50, 50, 190, 90);
        QTest::newRow("beyond the edges crops to them") << "p20,10 m500,500 r500,500" << true
                                                        << QRect(20, 10, 180, 90) << QMargins(20, 10, 0, 0);
        QTest::newRow("press outside the picture") << "p250,20 r260,90" << false << QRect(250, 20, 10, 10)
                                                   << QMargins(250, 20, 0, 10);
        // Cropped at the right edge the width is only 200 - 192 = 8, so nothing is shown.
        QTest::newRow("press near the right edge") << "p192,10 r400,60" << false << QRect(192, 10, 10, 10)
                                                   << QMargins(192, 10, 0, 40);
        QTest::newRow("moving back keeps the last size") << "p20,10 m80,60 m25,15" << true << QRect(20, 10, 60, 50)
                                                         << QMargins(20, 10, 180, 90);
        // Halves round to even: 20.5 to 20, 10.5 to 10, 51.5 to 52 and 41.5 to 42, giving 52 - 20
        // = 32 for the width and 42 - 10 = 32 for the height.
        QTest::newRow("halves round to even") << "p20.5,10.5 r51.5,41.5" << true << QRect(20, 10, 32, 32)
                                              << QMargins(20, 10, 148, 58);
        QTest::newRow("move without press") << "m80,60 r90,70" << false << QRect() << QMargins(0, 0, 200, 100);
    }
    void mousePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        QFETCH(QRect, shape);
        QFETCH(QMargins, margins);
        const QSize picture(200, 100);
        const SelectionRectangle selection = drag(path, picture);
        QCOMPARE(selection.isShown(), shown);
        QCOMPARE(selection.shape(), shape);
        QCOMPARE(selection.cropMargins(picture), margins);
        // Only a path that pressed and never released is still selecting; among these rows, only
        // "moving back keeps the last size" does that.
        QCOMPARE(selection.isSelecting(), path.startsWith('p') && !path.contains('r'));
    }

    void noPictureNoSelection()
    {
        // With hasPicture false the press starts nothing, so the moves and the release that follow
        // show nothing either.
        const SelectionRectangle selection = drag(QStringLiteral("p20,10 m60,50 r80,60"), QSize(), false);
        QVERIFY(!selection.isShown());
        QVERIFY(!selection.isSelecting());
    }
};

QTEST_GUILESS_MAIN(TestSelectionRectangle)
#include "TestSelectionRectangle.moc"
