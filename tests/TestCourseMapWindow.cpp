/*
 * Tests the window that a double-click on the Courses window's picture opens, where the course's
 * picture can be zoomed and panned. makeCourse writes a 700 x 500 stored picture and, if the row
 * asks, a 2800 x 2000 full-resolution copy beside it, then inserts one course row.
 * doubleClickThePicture shows the Courses window, double-clicks its picture and asks the window
 * registry for the Course Map window that results. The whole picture stays in m_full so that
 * screen pixels grabbed from the view can be checked against it. The Courses window stays in
 * m_courses so that a later double-click can reach it again.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseMapWindow.h"
#include "courses/CoursesWindow.h"
#include "imaging/FullResolution.h"
#include "imaging/ZoomingPictureView.h"
#include "support/CoordinatePicture.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>

class TestCourseMapWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    // Set by doubleClickThePicture so that anotherCourseReplacesThePicture can double-click the
    // same picture a second time; cleanup clears it.
    CoursesWindow* m_courses = nullptr;
    // The whole 2800 x 2000 picture, kept so that pixels grabbed from the view can be compared
    // with the picture's own.
    QImage m_full;

    // Path of the stored picture in the shared image folder; FullResolution::pathFor derives the
    // full-resolution file's path from it.
    QString stored() const { return shared.ImagePath + QStringLiteral("/Jumpers.jpg"); }

    // A course whose stored picture is 700 x 500, and its full-resolution picture as asked.
    void makeCourse(const QString& imagePath, const QString& kept)
    {
        m_full = coordinatePicture(2800, 2000);
        // The stored copy is the full picture scaled to a quarter each way (2800 / 4 = 700, 2000 /
        // 4 = 500), so both copies have the same 1.4 proportions.
        QVERIFY(m_full.scaled(700, 500).save(stored(), "JPEG"));
        QDir().mkpath(shared.ImagePath + QStringLiteral("/Full resolution"));
        // Any other value, such as none, writes no full-resolution file. The other-proportions
        // case keeps a 1000 x 2000 piece, proportions 0.5 against the stored 1.4, and the tests
        // expect the stored picture to be shown in its place.
        if (kept == "kept")
            QVERIFY(m_full.save(FullResolution::pathFor(stored())));
        else if (kept == "other proportions")
            QVERIFY(m_full.copy(0, 0, 1000, 2000).save(FullResolution::pathFor(stored())));
        CourseDatabase database;
        database.open();
        // The course row holds only the file name and the given image path. That path may be empty
        // or point nowhere, as nothingToShow needs.
        QSqlQuery insert(database.database());
        QVERIFY(insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values ('Jumpers.jpg', ?)")));
        insert.addBindValue(imagePath);
        QVERIFY(insert.exec());
    }

    CourseMapWindow* doubleClickThePicture()
    {
        m_courses = WindowRegistry::instance().show<CoursesWindow>();
        // The double-click lands 20 pixels in from the picture's top-left corner; the lookup after
        // it gives null when no window was opened.
        QTest::mouseDClick(m_courses->imgCourse, Qt::LeftButton, {}, QPoint(20, 20));
        return WindowRegistry::instance().find<CourseMapWindow>();
    }

    // Opened on the kept full-resolution picture, shown at ease and focused for its keys.
    CourseMapWindow* openOnFullResolution()
    {
        makeCourse(stored(), QStringLiteral("kept"));
        CourseMapWindow* window = doubleClickThePicture();
        // Waits until the window is on screen, so that its size, and with it its fitted zoom, is
        // settled before any keys or grabs; a window that is never exposed gives null.
        if (window && !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }

    // The pixels of the largest copy or part of the picture the view holds.
    static qint64 largestHeld(ZoomingPictureView* view)
    {
        // Only pixmap items count. Each item's area is multiplied in qint64, so a large picture's
        // width times height cannot overflow int.
        qint64 largest = 0;
        for (QGraphicsItem* item : view->scene()->items()) {
            if (auto* pixmap = dynamic_cast<QGraphicsPixmapItem*>(item))
                largest = std::max(largest, qint64(pixmap->pixmap().width()) * pixmap->pixmap().height());
        }
        return largest;
    }

    static QWidget* focused(CourseMapWindow* window)
    {
        // Keys go to the focus widget of the active window, so the window is activated and waited
        // on first; null is returned if it never becomes active.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        return QApplication::focusWidget();
    }

private Q_SLOTS:
    // Qt calls init before each test function and each of its data rows, and cleanup after, so
    // every run gets its own WindowTestFolder.
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup()
    {
        m_courses = nullptr;
        m_folder.reset();
    }

    // The three rows vary the full-resolution file: present, absent, or present but cropped to
    // other proportions. Only the first row expects that file to be shown.
    void doubleClickShowsTheFinestPicture_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("fullResolution");
        QTest::newRow("kept at full resolution") << "kept" << true;
        QTest::newRow("none kept: the stored picture") << "none" << false;
        QTest::newRow("of other proportions: the stored picture") << "other proportions" << false;
    }
    void doubleClickShowsTheFinestPicture()
    {
        QFETCH(QString, kept);
        QFETCH(bool, fullResolution);
        makeCourse(stored(), kept);
        CourseMapWindow* window = doubleClickThePicture();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Course Map"));
        // The path and the size follow the chosen file: 2800 x 2000 for the full-resolution one,
        // 700 x 500 for the stored one. The label mentions full resolution only in the first case.
        QCOMPARE(window->shownPath(), fullResolution ? FullResolution::pathFor(stored()) : stored());
        QCOMPARE(window->picture->pictureSize(), fullResolution ? QSize(2800, 2000) : QSize(700, 500));
        QCOMPARE(window->lblShown->text().contains(QStringLiteral("full resolution")), fullResolution);
        QVERIFY(window->picture->isFitted());
        // No message was shown along the way.
        QVERIFY(messageTexts().isEmpty());
    }

    void nothingToShow_data()
    {
        QTest::addColumn<QString>("imagePath");
        QTest::addColumn<QString>("said");
        // An empty image path and a path in a folder that does not exist each give exactly one
        // message and no window.
        QTest::newRow("no picture") << "" << "The course on show has no picture to show.";
        QTest::newRow("file gone") << "/no such folder/Jumpers.jpg" << "cannot be shown";
    }
    void nothingToShow()
    {
        QFETCH(QString, imagePath);
        QFETCH(QString, said);
        makeCourse(imagePath, QStringLiteral("none"));
        QVERIFY(!doubleClickThePicture());
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().constFirst().contains(said), qPrintable(messageTexts().constFirst()));
    }

    // The keys, sent to the focused picture, as a person presses them.
    void keysZoomAndPan()
    {
        CourseMapWindow* window = openOnFullResolution();
        QVERIFY(window);
        ZoomingPictureView* view = window->picture;
        QWidget* keys = focused(window);
        QCOMPARE(keys, view);
        // The fitted zoom of the 2800 x 2000 picture is below one half, and each later step is
        // checked against it.
        const double fitted = view->zoom();
        QVERIFY(fitted < 0.5);

        QTest::keyClick(keys, Qt::Key_Plus);
        // Each plus multiplies the zoom by 1.25 and leaves fitting. The two minuses then divide
        // twice: fitted x 1.25 / 1.25 / 1.25 = fitted / 1.25.
        QCOMPARE(view->zoom(), fitted * 1.25);
        QVERIFY(!view->isFitted());
        QTest::keyClick(keys, Qt::Key_Minus);
        QTest::keyClick(keys, Qt::Key_Minus);
        QCOMPARE(view->zoom(), fitted / 1.25);
        QTest::keyClick(keys, Qt::Key_F);
        QVERIFY(view->isFitted());
        QCOMPARE(view->zoom(), fitted);
        // The zoom label shows the zoom as a rounded percentage, so a fitted zoom of 0.3 reads
        // 30%.
        QCOMPARE(window->lblZoom->text(), QStringLiteral("%1%").arg(std::lround(fitted * 100)));

        // Key 1 sets actual size, 100%. The scroll bar values read just after it are the starting
        // point for the arrow keys.
        QTest::keyClick(keys, Qt::Key_1);
        QCOMPARE(view->zoom(), 1.0);
        QCOMPARE(window->lblZoom->text(), QStringLiteral("100%"));
        const int left = view->horizontalScrollBar()->value();
        const int top = view->verticalScrollBar()->value();
        QTest::keyClick(keys, Qt::Key_Right);
        QTest::keyClick(keys, Qt::Key_Down);
        QVERIFY(view->horizontalScrollBar()->value() > left);
        QVERIFY(view->verticalScrollBar()->value() > top);
    }

    // At 1:1 the screen shows the picture's own pixels, each once.
    void actualSizeShowsThePicturesPixels()
    {
        CourseMapWindow* window = openOnFullResolution();
        QVERIFY(window);
        window->cmdActualSize->click();
        QCOMPARE(window->picture->zoom(), 1.0);
        // The part in sight is read at 1:1 off the window's thread.
        QTRY_VERIFY(window->picture->isSharp());
        // The viewport is grabbed as drawn and converted to 32-bit RGB before its pixels are read.
        const QImage screen = window->picture->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A 200 x 150 region, 40 pixels in and 30 down, which must lie wholly inside the viewport.
        const QRect region(40, 30, 200, 150);
        QVERIFY(screen.rect().contains(region));
        const QImage seen = screen.copy(region);
        // coordinateOf turns the colour at the region's top-left back into a picture position. At
        // 1:1 the whole region must then equal the same-sized part of m_full from that position,
        // pixel for pixel.
        const QPoint origin = coordinateOf(seen.pixel(0, 0));
        QCOMPARE(seen, m_full.copy(QRect(origin, region.size())));
        // Where the view says that point lies in the picture.
        const QPointF mapped = window->picture->mapToScene(region.topLeft());
        // At 1:1 scene coordinates are picture pixels, so the viewport point must map to within
        // one pixel of that position each way.
        QVERIFY(std::abs(mapped.x() - origin.x()) <= 1 && std::abs(mapped.y() - origin.y()) <= 1);
    }

    // The picture is never held whole: it opens read at a screen's size, and at 1:1 only the part
    // in sight, with some room around it, is read at full resolution and laid over that.
    void largePictureIsNeverHeldWhole()
    {
        CourseMapWindow* window = openOnFullResolution();
        QVERIFY(window);
        ZoomingPictureView* view = window->picture;
        // The whole picture is 2800 x 2000 = 5,600,000 pixels. That is more than the 2048 x 2048 =
        // 4,194,304 that any item may hold just after opening.
        const qint64 whole = qint64(m_full.width()) * m_full.height();
        // The view reports the full picture's size even though no item holds the picture whole.
        QCOMPARE(view->pictureSize(), m_full.size());
        QVERIFY(view->isSharp());
        QVERIFY2(largestHeld(view) <= 2048 * 2048, qPrintable(QString::number(largestHeld(view))));

        window->cmdActualSize->click();
        QTRY_VERIFY(view->isSharp());
        // At 1:1, the sharp part read for the visible area must still be smaller than the whole
        // picture.
        QVERIFY2(largestHeld(view) < whole, qPrintable(QString::number(largestHeld(view))));
        // Moved to the far corner, the part there is read in its turn.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QTRY_VERIFY(view->isSharp());
        const QImage screen = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // With both scroll bars at their maximum, the viewport's bottom-right pixel must be the
        // picture's last pixel, at 2799, 1999.
        const QPoint corner(screen.width() - 1, screen.height() - 1);
        QCOMPARE(coordinateOf(screen.pixel(corner)), QPoint(m_full.width() - 1, m_full.height() - 1));
    }

    // The wheel zooms about the point under the mouse; the buttons do what their words say.
    void wheelAndButtonsZoom()
    {
        CourseMapWindow* window = openOnFullResolution();
        QVERIFY(window);
        ZoomingPictureView* view = window->picture;
        window->cmdActualSize->click();
        // A point 150, 120 inside the viewport; its scene position is taken before the wheel
        // turns.
        const QPoint under(150, 120);
        const QPointF before = view->mapToScene(under);
        // An angle delta of 120 is one wheel notch up. Sent straight to the viewport, it raises
        // the zoom from 1.0 to 1.25.
        QWheelEvent notchUp(under, view->viewport()->mapToGlobal(under), QPoint(), QPoint(0, 120), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &notchUp);
        QCOMPARE(view->zoom(), 1.25);
        const QPointF after = view->mapToScene(under);
        // The scene point under the mouse may drift by less than two pixels, which allows for
        // rounding of the scroll positions.
        QVERIFY2(QLineF(before, after).length() < 2.0, "the point under the mouse moved");

        // Zoom out and zoom in step by the same 1.25 factor, so 1.25 goes back to 1.0 and then up
        // again.
        window->cmdZoomOut->click();
        QCOMPARE(view->zoom(), 1.0);
        window->cmdZoomIn->click();
        QCOMPARE(view->zoom(), 1.25);
        window->cmdFit->click();
        QVERIFY(view->isFitted());
        QVERIFY(view->zoom() < 0.5);
    }

    // From the keyboard: the Courses window's menu has the command, and its keys open the window
    // from whichever control has the focus.
    void keysOpenTheCourseMap_data()
    {
        QTest::addColumn<QString>("focusedControl");
        QTest::newRow("a course's box") << "Filename";
        QTest::newRow("the Next button") << "cmdNext";
    }
    void keysOpenTheCourseMap()
    {
        QFETCH(QString, focusedControl);
        makeCourse(stored(), QStringLiteral("kept"));
        m_courses = WindowRegistry::instance().show<CoursesWindow>();
        // Shortcuts in the default window context fire only in the active window, so the Courses
        // window is made active before the keys are sent.
        QApplication::setActiveWindow(m_courses);
        // The static_cast gives both branches of the choice a common QWidget type. fieldBox(5) is
        // the box the Filename row puts the focus on.
        QWidget* control = focusedControl == "cmdNext" ? static_cast<QWidget*>(m_courses->cmdNext)
                                                       : m_courses->fieldBox(5);
        control->setFocus();
        QCOMPARE(QApplication::focusWidget(), control);
        // The command is found by object name and must be one of the window's own actions; with
        // ActionsContextMenu, those actions also form the right-click menu.
        QAction* command = m_courses->findChild<QAction*>(QStringLiteral("actCourseMap"));
        QVERIFY(command);
        QVERIFY(m_courses->actions().contains(command));
        QCOMPARE(m_courses->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(command->text(), QStringLiteral("Course Map..."));
        // No Course Map window exists before the keys, so the one found afterwards was opened by
        // them.
        QVERIFY(!WindowRegistry::instance().find<CourseMapWindow>());

        // Ctrl+Shift+M is sent to whichever control holds the focus.
        QTest::keyClick(control, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        auto* window = WindowRegistry::instance().find<CourseMapWindow>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->shownPath(), FullResolution::pathFor(stored()));
        QVERIFY(messageTexts().isEmpty());
        // The picture says how to open it, for those who cannot see it.
        QVERIFY(m_courses->imgCourse->accessibleDescription().contains(QStringLiteral("Ctrl+Shift+M")));
    }

    // Another course's double-click shows its picture in the same window.
    void anotherCourseReplacesThePicture()
    {
        CourseMapWindow* first = openOnFullResolution();
        QVERIFY(first);
        // With the full-resolution file removed, the second double-click can only show the stored
        // picture.
        QFile::remove(FullResolution::pathFor(stored()));
        QTest::mouseDClick(m_courses->imgCourse, Qt::LeftButton, {}, QPoint(20, 20));
        // Pending deferred deletions are run, so any object released with deleteLater during the
        // double-click is destroyed before the registry is asked for the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CourseMapWindow* second = WindowRegistry::instance().find<CourseMapWindow>();
        QVERIFY(second);
        QCOMPARE(second->shownPath(), stored());
    }
};

QTEST_MAIN(TestCourseMapWindow)
#include "TestCourseMapWindow.moc"
