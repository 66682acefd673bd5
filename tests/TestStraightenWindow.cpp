// "Straighten" in the Load Image window: a phone photo of a map opened as a picture file, its
// sheet found and shown by handles, then warped flat; a photo without a sheet says so.

#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "imaging/CornerHandles.h"
#include "imaging/FullResolution.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/SheetFlattening.h"
#include "support/PeakMemory.h"
#include "support/PhotographedMap.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QImageReader>
#include <QSqlQuery>
#include <QLabel>
#include <QLineF>
#include <QPushButton>
#include <QtTest>

#include <cstdio>

namespace {

// Run as `test_straighten_window --straighten-in-window PHOTO`: the photo loaded in the Load Image
// window, straightened with its light evened out, and saved as a course, by clicks as a handler
// makes them, in a process of its own so that the peak of memory is this work's. Prints how much
// more memory than before the process held at its peak (bytes), the milliseconds it took, the
// number of messages shown, and the size of the full-resolution copy kept.
int straightenInWindow(const QString& photo)
{
    WindowTestFolder folder;
    shared.ScaleDivisor = 20;
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        if (!insert.exec(QStringLiteral("insert into Courses (Filename) values ('standard.jpg')")))
            return 1;
    }
    WindowRegistry::instance().show<CoursesWindow>();
    peakResidentSinceLastAsked();
    const qint64 before = peakResidentSinceLastAsked();
    QElapsedTimer time;
    time.start();
    shared.ImageSource = ImageSourceCode::ImageFile;
    shared.PendingImagePath = photo;
    WindowRegistry::instance().show<ImageEntryWindow>();
    LoadImageWindow* window = WindowRegistry::instance().find<LoadImageWindow>();
    if (!window)
        return 2;
    QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
    QTest::mouseClick(window->chkEvenLight, Qt::LeftButton, {}, QPoint(6, window->chkEvenLight->height() / 2));
    QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
    const QString stored = shared.ImagePath + QStringLiteral("/Jumpers 1.jpg");
    Prompts::setNextFileName(stored, 1);
    QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
    const qint64 growth = peakResidentSinceLastAsked() - before;
    const QSize full = QImageReader(FullResolution::pathFor(stored)).size();
    std::printf("%lld %lld %d %d %d\n", growth, time.elapsed(), int(messageTexts().size()), full.width(), full.height());
    return 0;
}

}

class TestStraightenWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // As the toolbar's "Load" does once a file is chosen.
    LoadImageWindow* openPhoto(const QImage& photo)
    {
        const QString path = m_folder->filePath(QStringLiteral("photo.jpg"));
        if (!photo.save(path, "JPEG", 90))
            qFatal("cannot write the photo");
        shared.ImageSource = ImageSourceCode::ImageFile;
        shared.PendingImagePath = path;
        WindowRegistry::instance().show<ImageEntryWindow>();
        return WindowRegistry::instance().find<LoadImageWindow>();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        shared.ScaleDivisor = 20; // as start-up sets it
    }
    void cleanup() { m_folder.reset(); }

    // The first press shows the sheet's corners where the sheet is; arrow keys put the first one
    // right; the second press makes the picture the sheet, flat, in its paper's proportions, and
    // the full-resolution copy follows it.
    void straightenAPhoto()
    {
        const Straighten::Corners placed{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430),
                                         QPointF(140, 1400)};
        LoadImageWindow* window = openPhoto(photographed(drawnCourseMap(QSize(827, 1169)), QSize(1200, 1600), placed));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const double scale = double(window->WorkImage.height()) / 1600;
        QVERIFY(scale < 1);

        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        QVERIFY(window->Corners->isVisible());
        QVERIFY(window->lblSheet->isHidden());
        const Straighten::Corners found = window->Corners->corners();
        for (size_t i = 0; i < 4; ++i)
            QVERIFY2(QLineF(found[i], placed[i] * scale).length() <= 3,
                     qPrintable(QStringLiteral("corner %1 at %2,%3").arg(i).arg(found[i].x()).arg(found[i].y())));
        QCOMPARE(QApplication::focusWidget(), window->Corners->handle(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(window->Corners->corners()[0], found[0] + QPointF(1, 0));

        QTest::mouseClick(window->chkEvenLight, Qt::LeftButton, {}, QPoint(6, window->chkEvenLight->height() / 2));
        QVERIFY(window->chkEvenLight->isChecked());
        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        QVERIFY(window->Corners->isHidden());
        const QImage straight = window->WorkImage.picture();
        QCOMPARE(straight.size(), Straighten::flatSize(window->Corners->corners(), Straighten::Paper::A4));
        // Paper all round its edges, evened out to white: no table left.
        for (const QPoint& edge : {QPoint(3, straight.height() / 2), QPoint(straight.width() - 4, straight.height() / 2)})
            QVERIFY2(qGray(straight.pixel(edge)) > 200, qPrintable(QString::number(qGray(straight.pixel(edge)))));
        const QSize full = window->source().edits().resultSize();
        QVERIFY(qAbs(double(full.height()) / full.width() - 297.0 / 210.0) < 0.01);
        QVERIFY(full.height() > straight.height() * 2);
    }

    // The picture's box reaches past the photo, to take the mouse beyond its edges: a corner
    // dragged there, or moved there by keys, stays on the photo's edge.
    void cornersStayOnThePhoto()
    {
        const Straighten::Corners placed{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430),
                                         QPointF(140, 1400)};
        LoadImageWindow* window = openPhoto(photographed(drawnCourseMap(QSize(827, 1169)), QSize(1200, 1600), placed));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        QVERIFY(window->Corners->isVisible());
        const QSize shown(window->WorkImage.width(), window->WorkImage.height());
        const QPoint beyond(shown.width() + 40, shown.height() + 30);
        QVERIFY(window->Picture1->rect().contains(beyond));

        QWidget* bottomRight = window->Corners->handle(2);
        const QPoint from = window->Corners->corners()[2].toPoint();
        QCOMPARE(window->Picture1->childAt(from), bottomRight);
        QTest::mousePress(bottomRight, Qt::LeftButton, {}, bottomRight->mapFrom(window->Picture1, from));
        QTest::mouseMove(bottomRight, bottomRight->mapFrom(window->Picture1, beyond));
        QTest::mouseRelease(bottomRight, Qt::LeftButton, {}, bottomRight->mapFrom(window->Picture1, beyond));
        QCOMPARE(window->Corners->corners()[2], QPointF(shown.width() - 1, shown.height() - 1));

        QWidget* topRight = window->Corners->handle(1);
        topRight->setFocus();
        for (int press = 0; press < 60; ++press)
            QTest::keyClick(topRight, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(window->Corners->corners()[1].x(), double(shown.width() - 1));

        // Straightened between them, the sheet's picture comes from the photo alone.
        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        QVERIFY(window->Corners->isHidden());
        QVERIFY(!window->WorkImage.isNull());
    }

    // Saved as a course, the straightened sheet is what the full-resolution copy keeps, at the
    // photo's own resolution.
    void savedStraight()
    {
        {
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            if (!insert.exec(QStringLiteral("insert into Courses (Filename) values ('standard.jpg')")))
                qFatal("cannot make the library");
        }
        WindowRegistry::instance().show<CoursesWindow>();
        const Straighten::Corners placed{QPointF(230, 170), QPointF(1000, 210), QPointF(1080, 1430),
                                         QPointF(140, 1400)};
        LoadImageWindow* window = openPhoto(photographed(drawnCourseMap(QSize(827, 1169)), QSize(1200, 1600), placed));
        QVERIFY(window);
        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        const QSize shown = window->WorkImage.picture().size();

        const QString stored = shared.ImagePath + QStringLiteral("/Jumpers 1.jpg");
        Prompts::setNextFileName(stored, 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(QImageReader(stored).size(), shown);
        const QImage full = QImageReader(FullResolution::pathFor(stored)).read();
        QVERIFY(!full.isNull());
        // The sheet at the photo's scale: as long as its longest side there.
        QVERIFY2(qAbs(full.height() - QLineF(placed[0], placed[3]).length()) <= 6, qPrintable(QString::number(full.height())));
        QVERIFY(qAbs(double(full.height()) / full.width() - 297.0 / 210.0) < 0.01);
        for (const QPoint& edge : {QPoint(3, full.height() / 2), QPoint(full.width() - 4, full.height() / 2)})
            QVERIFY2(qGray(full.pixel(edge)) > 140, qPrintable(QString::number(qGray(full.pixel(edge)))));
    }

    // A 100-megapixel phone photo (12,000 x 8,400) loaded, straightened with Even out light and
    // saved, within bounded memory. The window shows it small; Save makes the sheet again at the
    // photo's own resolution, which needs the photo decoded (400 MB) and the sheet warped out of
    // it at once. A quarter of the photo more is allowed for the decoder's and the encoder's
    // buffers, not a third copy.
    void hundredMegapixelPhoto()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("photo.jpg"));
        const QSize photoSize(12000, 8400);
        const Straighten::Corners placed{QPointF(1500, 900), QPointF(10600, 1300), QPointF(10300, 7700),
                                         QPointF(1100, 7300)};
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(photographedJpeg(drawnCourseMap(QSize(3508, 2480)), photoSize, placed)) > 0);
        }
        QProcess child;
        child.setProcessEnvironment(environmentForPeakMeasure());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--straighten-in-window"), path});
        QVERIFY(child.waitForFinished(180000));
        QVERIFY2(child.exitCode() == 0, child.readAllStandardError().right(2000).constData());
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(figures.size(), 5);
        const qint64 growth = figures.at(0).toLongLong();
        const QSize full(figures.at(3).toInt(), figures.at(4).toInt());
        const qint64 photoBytes = qint64(photoSize.width()) * photoSize.height() * 4;
        const qint64 sheetBytes = qint64(full.width()) * full.height() * 4;
        qInfo("peak growth %.0f MB (photo %.0f MB, sheet %.0f MB), %lld ms", growth / 1e6, photoBytes / 1e6,
              sheetBytes / 1e6, figures.at(1).toLongLong());
        QCOMPARE(figures.at(2), QByteArray("0"));
        const QSize expected = Straighten::flatSize(placed, Straighten::Paper::A4);
        QVERIFY2(qAbs(full.width() - expected.width()) < expected.width() / 50
                     && qAbs(full.height() - expected.height()) < expected.height() / 50,
                 qPrintable(QStringLiteral("%1 x %2").arg(full.width()).arg(full.height())));
        QVERIFY2(growth > 0 && growth < withSanitizerShadow(photoBytes * 5 / 4 + sheetBytes),
                 qPrintable(QString::number(growth)));
    }

    // A photo without a sheet: the window says so, and the handles stand at the picture's corners.
    void noSheetFound()
    {
        QImage table(1200, 900, QImage::Format_RGB32);
        table.fill(QColor(92, 74, 58));
        LoadImageWindow* window = openPhoto(table);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        QCOMPARE(window->lblSheet->text(), QStringLiteral("none found"));
        QVERIFY(window->lblSheet->isVisible());
        QVERIFY(window->Corners->isVisible());
        QCOMPARE(window->Corners->corners(), Straighten::edgesOf(window->WorkImage.picture().size()));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--straighten-in-window") == 0)
        return straightenInWindow(QString::fromLocal8Bit(argv[2]));
    TestStraightenWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestStraightenWindow.moc"
