// The handles a user puts a sheet's corners right with, over the picture of it: dragged where the
// mouse takes them, moved by the arrow keys, never off the picture, heard by their names.

#include "imaging/CornerHandles.h"

#include <QtTest>

using Straighten::Corners;

Q_DECLARE_METATYPE(Corners)

class TestCornerHandles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_picture = std::make_unique<QWidget>();
        m_picture->resize(400, 300);
        m_handles = new CornerHandles(m_picture.get());
        m_handles->setCorners(m_placed);
        m_picture->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_picture.get()));
    }
    void cleanup() { m_picture.reset(); }

    // With no corners given, the handles stand at the picture's own corners.
    void startAtThePictureEdges()
    {
        QWidget picture;
        picture.resize(200, 100);
        const CornerHandles handles(&picture);
        QCOMPARE(handles.corners(), (Corners{QPointF(0, 0), QPointF(199, 0), QPointF(199, 99), QPointF(0, 99)}));
    }

    void dragByMouse_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("top left inward") << 0 << QPoint(60, 45) << QPointF(60, 45);
        QTest::newRow("bottom right outward") << 2 << QPoint(390, 290) << QPointF(390, 290);
        QTest::newRow("beyond the picture stops at its edge") << 1 << QPoint(450, -30) << QPointF(399, 0);
    }
    // Pressed where the handle is seen, a little off its centre, and dragged: the corner follows
    // the mouse, keeping where it was held.
    void dragByMouse()
    {
        QFETCH(int, corner);
        QFETCH(QPoint, to);
        QFETCH(QPointF, expected);
        QSignalSpy changed(m_handles, &CornerHandles::cornersChanged);
        const QPoint held(2, 3);
        const QPoint from = m_placed[size_t(corner)].toPoint() + held;
        QWidget* landed = m_picture->childAt(from);
        QCOMPARE(landed, m_handles->handle(corner));
        QTest::mousePress(landed, Qt::LeftButton, {}, landed->mapFrom(m_picture.get(), from));
        QTest::mouseMove(landed, landed->mapFrom(m_picture.get(), (from + to) / 2));
        QTest::mouseMove(landed, landed->mapFrom(m_picture.get(), to + held));
        QTest::mouseRelease(landed, Qt::LeftButton, {}, landed->mapFrom(m_picture.get(), to + held));
        Corners corners = m_placed;
        corners[size_t(corner)] = expected;
        QCOMPARE(m_handles->corners(), corners);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(m_picture->childAt(expected.toPoint()), m_handles->handle(corner));
    }

    void moveByKeys_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("top left: right, right, down") << 0 << "R R D" << QPointF(52, 41);
        QTest::newRow("top right: ten up with Shift") << 1 << "SU" << QPointF(350, 30);
        QTest::newRow("bottom right: left") << 2 << "L" << QPointF(329, 260);
        QTest::newRow("bottom left: far left stops at the edge") << 3 << "SL SL SL SL SL SL SL SL" << QPointF(0, 250);
    }
    // The first handle takes the focus, Tab goes on to the next corner, and the arrow keys move
    // the one with the focus.
    void moveByKeys()
    {
        QFETCH(int, tabs);
        QFETCH(QString, keys);
        QFETCH(QPointF, expected);
        m_handles->handle(0)->setFocus();
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused, m_handles->handle(tabs));
        for (const QString& key : keys.split(QLatin1Char(' '))) {
            const Qt::KeyboardModifiers shift = key.startsWith(QLatin1Char('S')) ? Qt::ShiftModifier : Qt::NoModifier;
            const QChar direction = key.back();
            const Qt::Key arrow = direction == 'L' ? Qt::Key_Left : direction == 'R' ? Qt::Key_Right
                                : direction == 'U' ? Qt::Key_Up : Qt::Key_Down;
            QTest::keyClick(focused, arrow, shift);
        }
        QCOMPARE(m_handles->corners()[size_t(tabs)], expected);
    }

    // The widget showing a picture reaches past it (the Load Image window's takes the mouse
    // beyond the picture's edges): the handles stay on the picture, not on the widget, whether
    // the picture is made smaller under them, or they are dragged or moved by keys beyond it.
    void keptOnThePicture_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QString>("keys"); // none: dragged by the mouse to the point
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("dragged past the right and bottom") << 0 << QString() << QPoint(390, 290) << QPointF(299, 199);
        QTest::newRow("dragged past the left") << 3 << QString() << QPoint(-40, 20) << QPointF(0, 20);
        QTest::newRow("moved right by keys") << 0 << QStringList(30, QStringLiteral("SR")).join(QLatin1Char(' '))
                                             << QPoint() << QPointF(299, 40);
        QTest::newRow("moved down by keys") << 0 << QStringList(20, QStringLiteral("SD")).join(QLatin1Char(' '))
                                            << QPoint() << QPointF(50, 199);
    }
    void keptOnThePicture()
    {
        QFETCH(int, corner);
        QFETCH(QString, keys);
        QFETCH(QPoint, to);
        QFETCH(QPointF, expected);
        m_handles->setPictureSize(QSize(300, 200));
        // Those that stood beyond it are brought onto it.
        QCOMPARE(m_handles->corners(),
                 (Corners{QPointF(50, 40), QPointF(299, 40), QPointF(299, 199), QPointF(70, 199)}));
        QWidget* handle = m_handles->handle(corner);
        const QPoint from = m_handles->corners()[size_t(corner)].toPoint();
        if (keys.isEmpty()) {
            QCOMPARE(m_picture->childAt(from), handle);
            QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFrom(m_picture.get(), from));
            QTest::mouseMove(handle, handle->mapFrom(m_picture.get(), to));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(m_picture.get(), to));
        } else {
            handle->setFocus();
            for (const QString& key : keys.split(QLatin1Char(' '))) {
                const Qt::KeyboardModifiers shift = key.startsWith(QLatin1Char('S')) ? Qt::ShiftModifier : Qt::NoModifier;
                QTest::keyClick(handle, key.back() == 'R' ? Qt::Key_Right : Qt::Key_Down, shift);
            }
        }
        QCOMPARE(m_handles->corners()[size_t(corner)], expected);
    }

    // A screen reader hears each handle by its corner and where it stands.
    void heardByName()
    {
        const QStringList names{"Top left corner", "Top right corner", "Bottom right corner", "Bottom left corner"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(m_handles->handle(i)->accessibleName(), names.at(i));
            QCOMPARE(m_handles->handle(i)->accessibleDescription(),
                     QStringLiteral("at %1, %2").arg(m_placed[size_t(i)].x()).arg(m_placed[size_t(i)].y()));
        }
    }

private:
    const Corners m_placed{QPointF(50, 40), QPointF(350, 40), QPointF(330, 260), QPointF(70, 250)};
    std::unique_ptr<QWidget> m_picture;
    CornerHandles* m_handles = nullptr;
};

QTEST_MAIN(TestCornerHandles)
#include "TestCornerHandles.moc"
