#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "imaging/PictureDecodes.h"
#include "support/DatabaseFile.h"
#include "support/OpenCoursesWindow.h"
#include "support/WindowTestFolder.h"
#include "thumbnails/ThumbnailCache.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtTest>

// Browsing the Courses window at the keyboard's repeat rate, and opening a large query: each
// course's picture is of a colour of its own, so that the picture shown tells whose it is.
class TestCoursesBrowsing : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    QStringList m_courses;        // file names, in the order the window shows them
    QHash<QString, QRgb> m_colour; // of each course's picture
    QRgb m_fallbackColour = 0;     // of blank.jpg, shown for a course without a readable picture

    static constexpr int courseCount = 12;
    // More than eight times the course box (10000 x 6250 twips) both ways.
    static inline const QSize largeScan{5400, 3400};
    static constexpr int largeScanCourses = 7; // enough to hold a key down over, quick to write
    static QColor colourOf(int course) { return QColor::fromHsv(course * 360 / courseCount, 255, 230); }

    // Courses course00.jpg, course01.jpg, ... each with a picture of its colour, except those named
    // in damaged: "missing" (no file), "text" (a text file) or "cut" (a JPEG cut short). Dark lines
    // cross the lower half of each picture, so that a picture decoded with less care differs.
    void makeLibrary(const QHash<int, QString>& damaged = {}, const QSize& pictureSize = QSize(1600, 1000),
                     int courses = courseCount)
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        QVERIFY(insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath, Club) values (?, ?, ?)")));
        for (int i = 0; i < courses; ++i) {
            const QString name = QStringLiteral("course%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            const QString path = m_folder->filePath(name);
            const QString damage = damaged.value(i);
            QImage picture(pictureSize, QImage::Format_RGB32);
            picture.fill(colourOf(i));
            QPainter lines(&picture);
            lines.setPen(QPen(Qt::black, pictureSize.width() / 400.0));
            for (int x = 0; x < pictureSize.width(); x += pictureSize.width() / 40)
                lines.drawLine(x, pictureSize.height() / 2, x + pictureSize.width() / 10, pictureSize.height());
            lines.end();
            if (damage.isEmpty() || damage == QLatin1String("cut"))
                QVERIFY(picture.save(path, "JPG"));
            if (damage == QLatin1String("text"))
                m_folder->writeFile(name, "not a picture");
            if (damage == QLatin1String("cut"))
                QVERIFY(QFile::resize(path, 700)); // the header and the start of the picture
            if (damage.isEmpty())
                m_colour.insert(name, colourOf(i).rgb());
            m_courses << name;
            insert.addBindValue(name);
            insert.addBindValue(path);
            insert.addBindValue(QStringLiteral("Club %1").arg(i));
            QVERIFY(insert.exec());
        }
        const QImage fallback(m_folder->filePath(QStringLiteral("blank.jpg")));
        m_fallbackColour = fallback.pixel(fallback.width() / 2, fallback.height() / 4);
    }

    static QString current(CoursesWindow* window) { return window->fieldText(5); }

    static int distance(QRgb a, QRgb b)
    {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
    }

    // Whose picture the window shows: a course's file name, "fallback" for blank.jpg, "unknown"
    // for a picture of none of these, empty for none at all.
    QString shownPicture(CoursesWindow* window) const
    {
        const QPixmap pixmap = window->imgCourse->pixmap();
        if (!window->imgCourse->isVisible() || pixmap.isNull())
            return QString();
        const QImage image = pixmap.toImage();
        // Above the middle: blank.jpg has its words in the middle.
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 4);
        constexpr int near = 40; // JPEG shifts a flat colour by a few levels
        if (distance(centre, m_fallbackColour) <= near)
            return QStringLiteral("fallback");
        for (auto course = m_colour.cbegin(); course != m_colour.cend(); ++course) {
            if (distance(centre, course.value()) <= near)
                return course.key();
        }
        return QStringLiteral("unknown");
    }

    // The picture shown, if any, is the current course's own (or, for one without a readable
    // picture, the fallback or what its damaged file gave): never another course's.
    void verifyPictureIsCurrentCourses(CoursesWindow* window, const QString& when) const
    {
        const QString shown = shownPicture(window);
        const QString course = current(window);
        const bool own = m_colour.contains(course) ? shown == course : !m_colour.contains(shown);
        QVERIFY2(shown.isEmpty() || own,
                 qPrintable(QStringLiteral("%1: %2 shows the picture of %3").arg(when, course, shown)));
    }

    static void sendKey(QEvent::Type type, Qt::Key key, bool autoRepeat)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    }

    // The desktop's cache holds every course's thumbnail, as the window shows them.
    void makeThumbnails() const
    {
        ThumbnailCache cache(m_folder->thumbnailCacheRoot());
        for (const QString& name : m_courses)
            cache.thumbnail(m_folder->filePath(name), CoursesWindow::thumbnailSize);
    }

    // The decodes under way end and their pictures reach the window.
    static void deliverPictures()
    {
        pictureDecodes().waitForDone();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup()
    {
        m_folder.reset();
        m_courses.clear();
        m_colour.clear();
    }

    // While a key is held, each course shows its own thumbnail as it passes (at once when the
    // desktop's cache has it, made on the way otherwise), never another course's; letting go shows
    // the full picture. A second hold starts as the first did.
    void heldKeyShowsEachCoursesThumbnail_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fromTheEnd");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<bool>("warm");  // the thumbnails in the cache before
        QTest::addColumn<bool>("letGo"); // otherwise the moves just pause
        const QSize picture(1600, 1000);
        QTest::newRow("down, thumbnails cached") << int(Qt::Key_Down) << false << picture << true << true;
        QTest::newRow("up from the last, thumbnails cached") << int(Qt::Key_Up) << true << picture << true << true;
        QTest::newRow("page down over large scans, thumbnails cached")
            << int(Qt::Key_PageDown) << false << largeScan << true << true;
        QTest::newRow("down, thumbnails made on the way") << int(Qt::Key_Down) << false << picture << false << true;
        QTest::newRow("down over large scans, thumbnails made on the way")
            << int(Qt::Key_Down) << false << largeScan << false << true;
        QTest::newRow("down, then a pause instead of letting go")
            << int(Qt::Key_Down) << false << picture << true << false;
    }
    void heldKeyShowsEachCoursesThumbnail()
    {
        QFETCH(int, key);
        QFETCH(bool, fromTheEnd);
        QFETCH(QSize, pictureSize);
        QFETCH(bool, warm);
        QFETCH(bool, letGo);
        const int courses = pictureSize == largeScan ? largeScanCourses : courseCount;
        makeLibrary({}, pictureSize, courses);
        if (warm)
            makeThumbnails();
        CoursesWindow* window = openCoursesWindow();
        if (fromTheEnd)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTRY_VERIFY(window->showsFullPicture());
        const QSize box = window->imgCourse->size(); // every picture is of the same size
        const int step = fromTheEnd ? -1 : 1;
        int position = fromTheEnd ? courses - 1 : 0;

        for (int hold = 0; hold < 2; ++hold) {
            deliverPictures(); // the neighbours decoded ahead, as after a look at the course
            int thumbnailsSeen = 0;
            const int moves = (courses - 1) / 2;
            for (int move = 0; move < moves; ++move) {
                // The first press is the key going down; the keyboard repeats the rest, each after
                // the release of the one before.
                if (move > 0)
                    sendKey(QEvent::KeyRelease, Qt::Key(key), true);
                sendKey(QEvent::KeyPress, Qt::Key(key), move > 0);
                position += step;
                // The particulars at once, and the picture: the course's own or none.
                QCOMPARE(current(window), m_courses.at(position));
                QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: %1").arg(position + 1));
                verifyPictureIsCurrentCourses(window, QStringLiteral("at once"));
                if (warm)
                    QCOMPARE(shownPicture(window), m_courses.at(position));
                else
                    QTRY_COMPARE(shownPicture(window), m_courses.at(position));
                if (window->showsThumbnail()) {
                    ++thumbnailsSeen;
                    // A thumbnail, smaller than the full picture, fitted all the same.
                    QVERIFY(window->imgCourse->pixmap().width()
                            <= ThumbnailCache::pixels(CoursesWindow::thumbnailSize));
                    QCOMPARE(window->imgCourse->size(), box);
                }
                deliverPictures();
                verifyPictureIsCurrentCourses(window, QStringLiteral("when pictures arrived"));
            }
            // Only the first two moves of a hold may find their course's picture decoded ahead: the
            // press, and the course after the one it showed. (One made on the way may come after the
            // full picture, when the moves paused meanwhile.)
            if (warm)
                QVERIFY2(thumbnailsSeen >= moves - 2, qPrintable(QString::number(thumbnailsSeen)));

            if (letGo)
                sendKey(QEvent::KeyRelease, Qt::Key(key), false);
            QTRY_VERIFY(window->showsFullPicture());
            QCOMPARE(shownPicture(window), m_courses.at(position));
            QVERIFY(!window->showsThumbnail());
            QCOMPARE(window->imgCourse->pixmap().size(), window->imgCourse->size() * window->devicePixelRatioF());
            QCOMPARE(window->imgCourse->size(), box);
            // Later pictures asked for on the way change nothing.
            deliverPictures();
            QTest::qWait(50);
            QCOMPARE(shownPicture(window), m_courses.at(position));
            QVERIFY(window->showsFullPicture());
        }
        QVERIFY(Prompts::shownMessages().isEmpty());
        QCOMPARE(Prompts::beepCount(), 0);
    }

    // Once the key is let go, the picture is the very one a single step to that course shows.
    void letGoShowsWhatASingleStepShows_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::newRow("a picture a quick one is made of first") << QSize(1600, 1000);
        QTest::newRow("a scan too large for a quick one to save time") << largeScan;
    }
    void letGoShowsWhatASingleStepShows()
    {
        QFETCH(QSize, pictureSize);
        makeLibrary({}, pictureSize, largeScanCourses);
        CoursesWindow* window = openCoursesWindow();
        deliverPictures();
        for (int move = 0; move < 4; ++move) {
            if (move > 0)
                sendKey(QEvent::KeyRelease, Qt::Key_Down, true);
            sendKey(QEvent::KeyPress, Qt::Key_Down, move > 0);
            if (move % 2 == 1)
                deliverPictures();
        }
        sendKey(QEvent::KeyRelease, Qt::Key_Down, false);
        QTRY_VERIFY(window->showsFullPicture());
        QCOMPARE(current(window), m_courses.at(4));
        const QImage afterTheHold = window->imgCourse->pixmap().toImage();

        // One course on and back, a key press at a time.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        deliverPictures();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        deliverPictures();
        QCOMPARE(current(window), m_courses.at(4));
        QVERIFY(window->showsFullPicture());
        QCOMPARE(window->imgCourse->pixmap().toImage(), afterTheHold);
    }

    // Load shows the first course's particulars without waiting for a large scan's picture: its
    // thumbnail at once when the cache has it, the full picture after.
    void loadShowsALargeScansThumbnailBeforeItsPicture_data()
    {
        QTest::addColumn<bool>("warm");
        QTest::newRow("thumbnail cached") << true;
        QTest::newRow("thumbnail not made yet") << false;
    }
    void loadShowsALargeScansThumbnailBeforeItsPicture()
    {
        QFETCH(bool, warm);
        makeLibrary({}, largeScan, 2);
        if (warm)
            makeThumbnails();
        CoursesWindow* window = openCoursesWindow();
        QCOMPARE(current(window), m_courses.at(0));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 1"));
        QVERIFY(!window->showsFullPicture());
        QCOMPARE(shownPicture(window), warm ? m_courses.at(0) : QString());
        QCOMPARE(window->showsThumbnail(), warm);
        QTRY_VERIFY(window->showsFullPicture());
        QCOMPARE(shownPicture(window), m_courses.at(0));
        QCOMPARE(window->imgCourse->pixmap().size(), window->imgCourse->size() * window->devicePixelRatioF());
        deliverPictures();
        QTest::qWait(50);
        QCOMPARE(shownPicture(window), m_courses.at(0));
        QVERIFY(window->showsFullPicture());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void heldKeyOverMissingAndDamagedPictures()
    {
        makeLibrary({{2, QStringLiteral("missing")}, {3, QStringLiteral("text")}, {4, QStringLiteral("cut")}});
        CoursesWindow* window = openCoursesWindow();
        for (int move = 0; move < courseCount - 1; ++move) {
            if (move > 0)
                sendKey(QEvent::KeyRelease, Qt::Key_Down, true);
            sendKey(QEvent::KeyPress, Qt::Key_Down, move > 0);
            verifyPictureIsCurrentCourses(window, QStringLiteral("at once"));
            deliverPictures();
            verifyPictureIsCurrentCourses(window, QStringLiteral("when pictures arrived"));
            if (move == 1 || move == 2) // a course without its file, one with text for a picture
                QVERIFY2(QStringList({QString(), QStringLiteral("fallback")}).contains(shownPicture(window)),
                         qPrintable(shownPicture(window)));
        }
        // Past the last: a beep, and the last course stays with its picture.
        sendKey(QEvent::KeyRelease, Qt::Key_Down, true);
        sendKey(QEvent::KeyPress, Qt::Key_Down, true);
        QCOMPARE(current(window), m_courses.constLast());
        QCOMPARE(Prompts::beepCount(), 1);
        sendKey(QEvent::KeyRelease, Qt::Key_Down, false);
        QTRY_VERIFY(window->showsFullPicture());
        QCOMPARE(shownPicture(window), m_courses.constLast());

        // Back over them as quickly, then at rest on each: the same pictures as a single step shows.
        for (int course : {4, 3, 2}) {
            while (current(window) != m_courses.at(course))
                sendKey(QEvent::KeyPress, Qt::Key_Up, true);
            sendKey(QEvent::KeyRelease, Qt::Key_Up, false);
            deliverPictures();
            verifyPictureIsCurrentCourses(window, QStringLiteral("at rest"));
        }
        QCOMPARE(shownPicture(window), QStringLiteral("fallback"));
        QVERIFY(window->showsFullPicture());
        // Browsing says nothing of a picture it cannot show, as before.
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // A picture put in from elsewhere (a paste) is not replaced by one decoded for the course.
    void pictureArrivingAfterAPasteIsDropped()
    {
        makeLibrary();
        CoursesWindow* window = openCoursesWindow();
        sendKey(QEvent::KeyPress, Qt::Key_Down, false);
        sendKey(QEvent::KeyPress, Qt::Key_Down, true);
        sendKey(QEvent::KeyPress, Qt::Key_Down, true);
        QImage pasted(300, 200, QImage::Format_RGB32);
        pasted.fill(Qt::white);
        window->showUnfittedPicture(pasted);
        window->FitCourseImage();
        sendKey(QEvent::KeyRelease, Qt::Key_Down, false);
        deliverPictures();
        deliverPictures();
        QCOMPARE(window->imgCourse->pixmap().toImage().pixel(10, 10), qRgb(255, 255, 255));
    }

    void largeQueryShowsTheFirstCourseBeforeReadingTheRest()
    {
        CourseDatabase().open();
        QVERIFY(runInFile(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                                         "insert into Courses (Filename) select printf('course %04d.jpg', i) from n")));
        shared.RecordCount = 0;
        CoursesWindow* window = openCoursesWindow();
        QCOMPARE(current(window), QStringLiteral("course 0001.jpg"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 1"));
        QVERIFY(window->adoPrimaryRS.rowsRead() < 5000);
        // Found, as the windows that hand over a query judge it, before the count is whole.
        QVERIFY(shared.RecordCount > 0);

        // The rest is read between whatever else happens, and the count made whole.
        QTRY_VERIFY(window->adoPrimaryRS.allRowsRead());
        QCOMPARE(shared.RecordCount, qint16(5000));
        QCOMPARE(current(window), QStringLiteral("course 0001.jpg"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 1"));
    }

    void lastAndPreviousBeforeTheRestIsRead_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<int>("position");
        QTest::newRow("end") << "End" << "" << 5000;
        QTest::newRow("end, up") << "End Up" << "" << 4999;
        QTest::newRow("ctrl+down, page up") << "Ctrl+Down PgUp" << "" << 4999;
        QTest::newRow("last, previous") << "" << "cmdLast cmdPrevious" << 4999;
        QTest::newRow("last, next beeps and stays") << "" << "cmdLast cmdNext" << 5000;
        QTest::newRow("next and next past the first read") << "" << QString("cmdNext ").repeated(250) << 251;
    }
    void lastAndPreviousBeforeTheRestIsRead()
    {
        QFETCH(QString, keys);
        QFETCH(QString, clicks);
        QFETCH(int, position);
        CourseDatabase().open();
        QVERIFY(runInFile(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                                         "insert into Courses (Filename) select printf('course %04d.jpg', i) from n")));
        CoursesWindow* window = openCoursesWindow();
        QVERIFY(!window->adoPrimaryRS.allRowsRead());
        for (const QString& stroke : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QKeyCombination combination = QKeySequence(stroke)[0];
            QTest::keyClick(QApplication::focusWidget(), combination.key(), combination.keyboardModifiers());
        }
        for (const QString& name : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QTest::mouseClick(window->findChild<QPushButton*>(name), Qt::LeftButton);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: %1").arg(position));
        QCOMPARE(current(window), QStringLiteral("course %1.jpg").arg(position, 4, 10, QLatin1Char('0')));
        QCOMPARE(Prompts::beepCount(), clicks.endsWith(QLatin1String("cmdNext")) && position == 5000 ? 1 : 0);
        QTRY_VERIFY(window->adoPrimaryRS.allRowsRead());
        QCOMPARE(shared.RecordCount, qint16(5000));
        QCOMPARE(window->adoPrimaryRS.recordCount(), 5000);
    }
};

QTEST_MAIN(TestCoursesBrowsing)
#include "TestCoursesBrowsing.moc"
