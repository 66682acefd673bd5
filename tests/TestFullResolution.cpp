/*
 * Tests that storing a course picture also keeps a full-resolution PNG of the source's own pixels,
 * in a 'Full resolution' folder named after the stored file, and that printing prefers that
 * picture. Each test gets a fresh folder in init, and cleanup drops it along with the clipboard
 * contents. openCourses seeds one course row and shows the courses window that the toolbar helpers
 * click through. Pictures come from coordinatePicture, whose pixels carry their own source
 * coordinates, so sourceRectOf can tell where a stored cut came from and turned can rebuild the
 * expected pixels. Scans run against a configured test backend, and file and dialog prompts are
 * answered ahead through Prompts.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/EditedSource.h"
#include "imaging/FullResolution.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageFormat.h"
#include "imaging/ImageProcess.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScanDialog.h"
#include "imaging/ScanWindow.h"
#include "imaging/ScratchImages.h"
#include "printing/PrintCourseWindow.h"
#include "support/CoordinatePicture.h"
#include "support/PdfPages.h"
#include "support/SaneTestBackend.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

// The source rectangle a picture cut from a coordinate picture came from: the span of its corners.
QRect sourceRectOf(const QImage& cut)
{
    // Starting from a null rectangle, the 1 × 1 rectangle of each corner is united in, so the
    // result is the bounding box of the four source coordinates. Turns and flips only move corners
    // onto corners, so the box is the same however the cut was oriented.
    QRect span;
    for (const QPoint& corner : {QPoint(0, 0), QPoint(cut.width() - 1, 0), QPoint(0, cut.height() - 1),
                                 QPoint(cut.width() - 1, cut.height() - 1)})
        span |= QRect(coordinateOf(cut.pixel(corner)), QSize(1, 1));
    return span;
}

// The source's pixels turned and flipped as the "RotateFlip" filter turns a picture.
QImage turned(const QImage& picture, int angle, bool horizontally, bool vertically)
{
    // Turns first and mirrors second; an angle of 0 skips the transform, so the picture keeps its
    // exact size.
    QImage result = angle ? picture.transformed(QTransform().rotate(angle)) : picture;
    return result.mirrored(horizontally, vertically);
}

QImage rgb(const QImage& picture)
{
    // Both sides of a pixel comparison go through this, because QImage equality also requires
    // matching formats; converting to RGB32 leaves only the colors to compare.
    return picture.convertToFormat(QImage::Format_RGB32);
}

// True when every edge of found lies within slack pixels of the same edge of expected;
// storingFromAFile passes a slack of 4 to absorb rounding at both scales.
bool near(const QRect& found, const QRect& expected, int slack)
{
    return std::abs(found.left() - expected.left()) <= slack && std::abs(found.top() - expected.top()) <= slack
        && std::abs(found.right() - expected.right()) <= slack && std::abs(found.bottom() - expected.bottom()) <= slack;
}

// A left-button press, a move and a release, the sequence a rubber-band selection on the picture
// needs.
void dragOver(QWidget* picture, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(picture, Qt::LeftButton, {}, from);
    QTest::mouseMove(picture, to);
    QTest::mouseRelease(picture, Qt::LeftButton, {}, to);
}

// Crops the Load Image window's picture to the rectangle, then turns and flips it, as a person does.
void cropAndTurn(LoadImageWindow* window, const QRect& cut, bool quarterTurn, bool horizontally, bool vertically)
{
    // The drag ends at topLeft plus the size, one pixel past the bottom-right corner, so a 500 ×
    // 400 cut at (100, 50) is dragged from (100, 50) to (600, 450).
    dragOver(window->Picture1, cut.topLeft(), cut.topLeft() + QPoint(cut.width(), cut.height()));
    QTest::mouseClick(window->btnCrop, Qt::LeftButton);
    (quarterTurn ? window->Option1_2 : window->Option1_0)->click();
    // With the turn chosen just above (Option1_2 for a quarter turn, Option1_0 otherwise), both
    // flip boxes are set before btnFlipRotate is pressed, so the press sees the whole choice.
    window->chkHorizontal->setChecked(horizontally);
    window->chkVertical->setChecked(vertically);
    QTest::mouseClick(window->btnFlipRotate, Qt::LeftButton);
}


}

// Each private slot is one test, and Qt calls init before and cleanup after every test, including
// every data row, so no test sees another's folder, course rows or clipboard.
class TestFullResolution : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    // Set by openCourses and cleared in cleanup; the toolbar helpers dereference it, so
    // openCourses must run before them in any test that uses them.
    CoursesWindow* m_courses = nullptr;

    // The folder where stored course pictures are written, taken from the shared settings.
    QString images() const { return shared.ImagePath; }

    // The inner block inserts one row named 'Agility A.jpg', whose ImagePath is the argument
    // (empty by default), and ends the CourseDatabase's lifetime before the window is shown. If
    // the insert cannot be prepared or run, qFatal stops the whole run, since no test can go on
    // without the row.
    CoursesWindow* openCourses(const QString& imagePath = QString())
    {
        {
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            const QString sql = QStringLiteral("insert into Courses (Filename, ImagePath) values ('Agility A.jpg', ?)");
            if (!insert.prepare(sql))
                qFatal("cannot make the library");
            insert.addBindValue(imagePath);
            if (!insert.exec())
                qFatal("cannot make the library");
        }
        m_courses = WindowRegistry::instance().show<CoursesWindow>();
        return m_courses;
    }

    // The file prompt is answered ahead with path, and then the toolbar's Load button is clicked;
    // the result is null if no Load Image window opened, which each caller checks.
    LoadImageWindow* loadFromToolbar(const QString& path)
    {
        Prompts::setNextFileName(path);
        QAction* load = m_courses->Toolbar1->button(QStringLiteral("Load"));
        QTest::mouseClick(m_courses->Toolbar1->widgetForAction(load), Qt::LeftButton);
        return WindowRegistry::instance().find<LoadImageWindow>();
    }

    // Writes under maps/ in the test folder. The directory is made first because QImage::save does
    // not create it, and the extension of name chooses the format.
    QString writeSource(const QImage& picture, const QString& name)
    {
        const QString path = m_folder->filePath(QStringLiteral("maps/") + name);
        QDir().mkpath(QFileInfo(path).path());
        if (!picture.save(path))
            qFatal("cannot write the source");
        return path;
    }

    // The toolbar's Scan, the choice of courses on the page, and an A6 page at 300 dpi scanned.
    LoadImageWindow* scanPage(int coursesOnPage)
    {
        openCourses();
        QAction* scanKey = m_courses->Toolbar1->button(QStringLiteral("Scan"));
        QTest::mouseClick(m_courses->Toolbar1->widgetForAction(scanKey), Qt::LeftButton);
        auto* scanWindow = WindowRegistry::instance().find<ScanWindow>();
        // Returns null if no scan window opened; otherwise Option1_0 is chosen for zero courses on
        // the page and Option1_1 for any other count.
        if (!scanWindow)
            return nullptr;
        (coursesOnPage == 0 ? scanWindow->Option1_0 : scanWindow->Option1_1)->click();
        // The answer is queued before btnScan is clicked. It picks the A6 size and 300 dpi by the
        // start of their item text and then scans; any other dialog is rejected, so the test
        // cannot wait on it.
        Prompts::setNextDialogAnswer([](QDialog& dialog) {
            auto* scan = qobject_cast<ScanDialog*>(&dialog);
            if (!scan) {
                dialog.reject();
                return;
            }
            scan->cboPageSize->setCurrentIndex(scan->cboPageSize->findText(QStringLiteral("A6"), Qt::MatchStartsWith));
            scan->cboResolution->setCurrentIndex(
                scan->cboResolution->findText(QStringLiteral("300 dpi"), Qt::MatchStartsWith));
            scan->btnScan->click();
        });
        QTest::mouseClick(scanWindow->btnScan, Qt::LeftButton);
        // Objects queued with deleteLater are deleted here, so windows closed by the scan are gone
        // before the Load Image window is looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return WindowRegistry::instance().find<LoadImageWindow>();
    }

    // Whether the picture is the page's own pixels at a place within rounding of the cut, scaled.
    static bool cutFromPage(const QImage& page, const QImage& picture, const QRect& cut, double scale)
    {
        // First, the picture's size must lie within 3 pixels of the cut times scale in each
        // direction. Then the scaled corner is tried at every offset from −3 to 3 on both axes, 49
        // places in all, and a match needs every pixel equal. For storingFromAScan's cut at (40,
        // 60) with a scale of 1748 / 574, about 3.05, the search centres near (122, 183).
        if (std::abs(picture.width() - cut.width() * scale) > 3
            || std::abs(picture.height() - cut.height() * scale) > 3)
            return false;
        const QPoint corner(std::lround(cut.left() * scale), std::lround(cut.top() * scale));
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                if (page.copy(QRect(corner + QPoint(dx, dy), picture.size())) == picture)
                    return true;
            }
        }
        return false;
    }

    static QImage fullResolutionOf(const QString& stored)
    {
        // Returns a null image unless the file at the full-resolution path holds PNG data, judged
        // from its content rather than its name, so a damaged file or one of another format reads
        // as nothing kept.
        QImageReader reader(FullResolution::pathFor(stored));
        reader.setDecideFormatFromContent(true);
        if (reader.format() != "png")
            return QImage();
        return reader.read();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh test folder for each test. The expected shown sizes depend on the divisor, as
        // smallerSourceKeepsNothing shows by changing it to 8.
        m_folder = std::make_unique<WindowTestFolder>();
        shared.ScaleDivisor = 20; // as start-up sets it
    }

    void cleanup()
    {
        m_courses = nullptr;
        m_folder.reset();
        // Clearing the clipboard keeps a picture pasted in one test from reaching the next.
        QGuiApplication::clipboard()->clear();
    }

    // Where the picture goes: inside the stored picture's folder, after its whole name.
    void placeFollowsTheStoredName()
    {
        // Keeping the extension in the name gives 'Jumpers 3.jpg' and 'Jumpers 3.gif' separate
        // files, 'Jumpers 3.jpg.png' and 'Jumpers 3.gif.png'.
        QCOMPARE(FullResolution::pathFor(QStringLiteral("/data/maps/Jumpers 3.jpg")),
                 QStringLiteral("/data/maps/Full resolution/Jumpers 3.jpg.png"));
        QCOMPARE(FullResolution::pathFor(QStringLiteral("/data/maps/Jumpers 3.gif")),
                 QStringLiteral("/data/maps/Full resolution/Jumpers 3.gif.png"));
    }

    // Edits followed on a picture as large as the edited one give exactly what the filters give.
    void editsFollowTheFilters_data()
    {
        QTest::addColumn<QString>("edits"); // c:l,t,r,b crops; r:angle,h,v turns
        // Each row is a space-separated list of edits, applied in order.
        QTest::newRow("crop") << "c:10,20,30,40";
        QTest::newRow("quarter turn") << "r:90,0,0";
        QTest::newRow("turn, then crop") << "r:90,0,0 c:5,17,40,3";
        QTest::newRow("crop, flip both ways, crop") << "c:3,4,5,6 r:0,1,1 c:20,0,0,30";
        QTest::newRow("flip, turn, crop, turn") << "r:0,1,0 r:90,0,0 c:11,12,13,14 r:90,0,1";
        QTest::newRow("half and three quarter turns") << "r:180,0,0 c:1,2,3,4 r:270,1,0";
    }
    void editsFollowTheFilters()
    {
        QFETCH(QString, edits);
        // Two records advance side by side: edited, the picture run through the real filters, and
        // followed, which tracks only the sizes and the kept rectangle through the same steps.
        const QImage source = coordinatePicture(160, 120);
        ImageFile edited = ImageFile::fromFrames({source}, ImageFormat::Png);
        SourceEdits followed(source.size(), source.size());
        for (const QString& edit : edits.split(QLatin1Char(' '))) {
            // The two-character prefix 'c:' or 'r:' is dropped, and the rest is split on commas.
            const QStringList values = edit.mid(2).split(QLatin1Char(','));
            ImageProcess process;
            ImageFilter& filter = process.addFilter(edit.startsWith(QLatin1Char('c')) ? QStringLiteral("Crop")
                                                                                     : QStringLiteral("RotateFlip"));
            // Filter properties are numbered from 1. A crop takes four integers; a turn takes the
            // angle as an integer and each flip as true only when it is '1'.
            for (int i = 0; i < values.size(); ++i)
                filter.setProperty(i + 1, edit.startsWith(QLatin1Char('c')) ? QVariant(values[i].toInt())
                                                                           : i == 0 ? QVariant(values[i].toInt())
                                                                                    : QVariant(values[i] == "1"));
            // An empty result fails the test, with the process's last error as the message.
            const std::optional<ImageFile> result = process.apply(edited);
            QVERIFY2(result, qPrintable(process.lastError()));
            edited = *result;
            if (edit.startsWith(QLatin1Char('c')))
                followed.crop(QMargins(values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt()));
            else
                followed.rotateFlip(values[0].toInt(), values[1] == "1", values[2] == "1");
        }
        // The tracked sizes must match the filtered picture. Cutting keptRect from the untouched
        // source and orienting it must also reproduce the filtered pixels exactly.
        QCOMPARE(followed.shownSize(), QSize(edited.width(), edited.height()));
        QCOMPARE(followed.resultSize(), followed.shownSize());
        QCOMPARE(rgb(followed.orient(source.copy(followed.keptRect()))), rgb(edited.picture()));
    }

    // From the toolbar's Load: the stored picture as ever, and beside it the source's own pixels.
    void storingFromAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<bool>("quarterTurn");
        QTest::addColumn<bool>("horizontally");
        QTest::addColumn<bool>("vertically");
        // The second value is the file-type choice given with the save name, paired with each
        // extension. The three rows cover a plain crop, a quarter turn with a sideways flip, and
        // an upside-down flip.
        QTest::newRow("JPEG, cropped") << "Jumpers 3.jpg" << 1 << false << false << false;
        QTest::newRow("GIF, turned and flipped") << "Jumpers 3.gif" << 3 << true << true << false;
        QTest::newRow("PNG, flipped upside down") << "Jumpers 3.png" << 4 << false << false << true;
    }
    void storingFromAFile()
    {
        QFETCH(QString, name);
        QFETCH(int, fileType);
        QFETCH(bool, quarterTurn);
        QFETCH(bool, horizontally);
        QFETCH(bool, vertically);
        openCourses();
        const QImage source = coordinatePicture(2800, 2000); // shown at 702 x 501
        LoadImageWindow* window = loadFromToolbar(writeSource(source, QStringLiteral("scan.png")));
        QVERIFY(window);
        QCOMPARE(QSize(window->WorkImage.width(), window->WorkImage.height()), QSize(702, 501));
        // As a QRect this spans columns 100 to 599 and rows 50 to 449 of the shown picture.
        const QRect cut(100, 50, 500, 400);
        cropAndTurn(window, cut, quarterTurn, horizontally, vertically);

        // The save prompt gets the stored name and file type before btnSaveStore is clicked.
        const QString stored = images() + QLatin1Char('/') + name;
        Prompts::setNextFileName(stored, fileType);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);

        QVERIFY(messageTexts().isEmpty());
        // The stored picture stays at the shown scale, 500 × 400, or 400 × 500 after a quarter
        // turn, and field 7 of the course holds its path.
        const QSize shown = quarterTurn ? QSize(400, 500) : QSize(500, 400);
        QCOMPARE(QImageReader(stored).size(), shown);
        QCOMPARE(m_courses->fieldText(7), stored);
        const QImage full = fullResolutionOf(stored);
        QVERIFY(!full.isNull());
        // The cut at the source's scale, to within a pixel's rounding at either scale.
        const double scale = 2800.0 / 702;
        // Edges are scaled as pixel boundaries. With a scale of 2800 / 702 ≈ 3.989, the cut
        // becomes left 399, top 199, right 2393 − 1 = 2392 and bottom 1795 − 1 = 1794, about 1994
        // × 1596 pixels.
        const QRect expected(QPoint(std::lround(cut.left() * scale), std::lround(cut.top() * scale)),
                             QPoint(std::lround((cut.right() + 1) * scale) - 1,
                                    std::lround((cut.bottom() + 1) * scale) - 1));
        // The full picture's own corners tell where in the source it came from; found is printed
        // if that is more than 4 pixels off.
        const QRect from = sourceRectOf(full);
        const QString found =
            QStringLiteral("cut from %1,%2 %3x%4").arg(from.x()).arg(from.y()).arg(from.width()).arg(from.height());
        QVERIFY2(near(from, expected, 4), qPrintable(found));
        // The full picture must hold exactly the source pixels of that rectangle, turned and
        // flipped as the stored one was, with width and height swapped after a quarter turn.
        QCOMPARE(full.size(), quarterTurn ? from.size().transposed() : from.size());
        QCOMPARE(rgb(full), turned(source.copy(from), quarterTurn ? 90 : 0, horizontally, vertically));
    }

    // A page from SANE's test scanner, at its scanned resolution.
    void storingFromAScan()
    {
        // For as long as backend lives, the test scanner offers one device, which draws its colour
        // pattern.
        const SaneTestBackend backend({"number_of_devices 1", "test-picture \"Color pattern\""});
        LoadImageWindow* window = scanPage(0);
        QVERIFY(window);
        // The page as scanned, which the scratch file holds until the next capture.
        const QImage page = rgb(QImage(scratchImagePath(ScratchImage::Unedited)));
        QCOMPARE(page.size(), QSize(1240, 1748)); // 105 x 148 mm at 300 dpi
        const QSize work(window->WorkImage.width(), window->WorkImage.height());
        // The page's 1748 rows are shown as 574 in the window, and that ratio, about 3.05, is the
        // scale cutFromPage uses below.
        QCOMPARE(work.height(), 574);
        const QRect cut(40, 60, 300, 400);
        // A quarter turn and an upside-down flip, so the 300 × 400 cut is stored as 400 × 300.
        cropAndTurn(window, cut, true, false, true);

        const QString stored = images() + QStringLiteral("/Standard 2.jpg");
        Prompts::setNextFileName(stored, 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);

        QVERIFY(messageTexts().isEmpty());
        QCOMPARE(QImageReader(stored).size(), QSize(400, 300));
        const QImage full = rgb(fullResolutionOf(stored));
        QVERIFY(!full.isNull());
        // Flipped back and turned back, it lies as it lay on the page.
        QVERIFY2(cutFromPage(page, full.mirrored(false, true).transformed(QTransform().rotate(270)), cut,
                             double(page.height()) / work.height()),
                 "the full-resolution picture is not the scanned page's pixels, cut, turned and flipped");
    }

    // "Save Multiple": each course of the page is kept at full resolution, from the same page.
    void storingTwoCoursesOfOnePage()
    {
        const SaneTestBackend backend({"number_of_devices 1", "test-picture \"Color pattern\""});
        // Option1_1 means more than one course on the page. The Load Image window is looked up
        // again on each pass, because saving and flushing deferred deletions may leave a different
        // window open.
        QVERIFY(scanPage(1));
        const QImage page = rgb(QImage(scratchImagePath(ScratchImage::Unedited)));
        const QString first = images() + QStringLiteral("/upper course.png");
        const QString second = images() + QStringLiteral("/lower course.png");
        // Two cuts from the same page, one at the top and one from row 700, each 600 × 350.
        const QRect cuts[] = {{10, 10, 600, 350}, {10, 700, 600, 350}};
        for (const QString& course : {first, second}) {
            LoadImageWindow* window = WindowRegistry::instance().find<LoadImageWindow>();
            QVERIFY(window);
            const QRect cut = cuts[course == first ? 0 : 1];
            dragOver(window->Picture1, cut.topLeft(), cut.topLeft() + QPoint(cut.width(), cut.height()));
            QTest::mouseClick(window->btnCrop, Qt::LeftButton);
            Prompts::setNextFileName(course, 4);
            // The first course uses btnSaveCont and the second btnSaveStore, so both are saved
            // from one scan.
            QTest::mouseClick(course == first ? window->btnSaveCont : window->btnSaveStore, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(messageTexts().isEmpty());
        const double scale = 1748.0 / 1436; // the page enlarged to the window over 8
        // Each kept picture must be the exact pixels of the one scanned page at its cut, scaled by
        // 1748 / 1436, about 1.217.
        for (const QString& course : {first, second}) {
            const QImage full = rgb(fullResolutionOf(course));
            QVERIFY(!full.isNull());
            QVERIFY2(cutFromPage(page, full, cuts[course == first ? 0 : 1], scale), qPrintable(course));
        }
    }

    // Pasted: stored at its own size, so nothing finer is kept beside it, and a full-resolution
    // picture left from an earlier course of that name goes.
    void storingFromTheClipboard()
    {
        openCourses();
        const QImage pasted = coordinatePicture(900, 640);
        QGuiApplication::clipboard()->setImage(pasted);
        const QString stored = images() + QStringLiteral("/pasted.jpg");
        // A full-resolution file is planted under the target name first, so the test can see that
        // pasting removes it.
        QDir().mkpath(images() + QStringLiteral("/Full resolution"));
        QVERIFY(coordinatePicture(1800, 1280).save(FullResolution::pathFor(stored)));
        Prompts::setNextFileName(stored);
        m_courses->cmdPasteImage->click();

        QVERIFY(messageTexts().isEmpty());
        // The picture is stored at the clipboard's 900 × 640, no full-resolution file is left, and
        // no status note is shown.
        QCOMPARE(QImageReader(stored).size(), pasted.size());
        QVERIFY(!QFileInfo::exists(FullResolution::pathFor(stored)));
        QVERIFY(m_courses->lblStatus->toolTip().isEmpty());
    }

    // The picture is stored, the course made; only the full-resolution one is left out, with a note.
    void sourceGoneOrChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("why");
        QTest::newRow("gone") << "gone" << "is gone";
        QTest::newRow("written over") << "written over" << "has changed";
        QTest::newRow("unreadable") << "unreadable" << "has changed";
    }
    void sourceGoneOrChanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, why);
        openCourses();
        // The 1400 × 1000 source is shown at 702 × 501 and stored at that size below.
        const QString chosen = writeSource(coordinatePicture(1400, 1000), QStringLiteral("a.png"));
        LoadImageWindow* window = loadFromToolbar(chosen);
        QVERIFY(window);
        const QString stored = images() + QStringLiteral("/Jumpers 3.jpg");
        // Left from a course of that name stored before: it showed the picture about to be replaced.
        QDir().mkpath(images() + QStringLiteral("/Full resolution"));
        QVERIFY(coordinatePicture(1400, 1000).save(FullResolution::pathFor(stored)));

        // The working copy's modification time at loading is noted. Each change below either
        // removes that copy or rewrites it and moves its time 2 seconds later, so it no longer
        // matches what was loaded.
        const QString scratch = scratchImagePath(ScratchImage::Unedited);
        const QDateTime loaded = QFileInfo(scratch).lastModified();
        if (change == "gone") {
            QVERIFY(QFile::remove(scratch));
        } else {
            if (change == "written over")
                QVERIFY(coordinatePicture(1400, 1000).mirrored().save(scratch, "PNG"));
            else
                m_folder->writeFile(QStringLiteral("SaveImage.jpg"), "no longer a picture");
            // Written later, as another capture or program would.
            QFile file(scratch);
            // The file is opened only because setFileTime needs an open file; nothing is written
            // through it.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(loaded.addSecs(2), QFileDevice::FileModificationTime));
        }
        Prompts::setNextFileName(stored, 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);

        // The save still succeeds without a message. The picture is stored at 702 × 501 and
        // recorded in field 7, AddFlag is cleared, and the planted full-resolution file is removed
        // rather than left showing another picture.
        QVERIFY(messageTexts().isEmpty());
        QCOMPARE(QImageReader(stored).size(), QSize(702, 501));
        QCOMPARE(m_courses->fieldText(7), stored);
        QVERIFY(!m_courses->AddFlag);
        QVERIFY(!QFileInfo::exists(FullResolution::pathFor(stored)));
        // The status line says no copy was kept, and its tooltip gives the reason, 'is gone' or
        // 'has changed'.
        QCOMPARE(m_courses->lblStatus->text(), QStringLiteral("No full-resolution copy"));
        const QString note = m_courses->lblStatus->toolTip();
        QVERIFY2(note.contains(why), qPrintable(note));
        // Named as the user knows it, not by Kestrova's working copy of it.
        QVERIFY2(note.contains(QDir::toNativeSeparators(chosen)), qPrintable(note));
        QVERIFY2(!note.contains(QStringLiteral("SaveImage")), qPrintable(note));
        // Moving on, the status is the record's again.
        m_courses->cmdFirst->click();
        // After moving to the first record, the tooltip is empty again.
        QVERIFY(m_courses->lblStatus->toolTip().isEmpty());
    }

    // A source no larger than the picture shown (a small page enlarged to fit) has nothing finer.
    void smallerSourceKeepsNothing()
    {
        openCourses();
        // With a divisor of 8, the 600 × 400 source is shown enlarged to 1755 pixels wide, so it
        // holds nothing finer than the stored picture.
        shared.ScaleDivisor = 8;
        LoadImageWindow* window = loadFromToolbar(writeSource(coordinatePicture(600, 400), QStringLiteral("a.png")));
        QVERIFY(window);
        QCOMPARE(window->WorkImage.width(), 1755);
        const QString stored = images() + QStringLiteral("/Small.png");
        Prompts::setNextFileName(stored, 4);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        QVERIFY(messageTexts().isEmpty());
        QVERIFY(QFileInfo::exists(stored));
        QVERIFY(!QFileInfo::exists(FullResolution::pathFor(stored)));
        QVERIFY(m_courses->lblStatus->toolTip().isEmpty());
    }

    // Printing: from the full-resolution picture up to 300 pixels to the inch, else as before.
    void printsFromTheFullResolutionPicture_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<QSize>("printed");
        // Each row gives what is planted beside the stored 700 × 500 picture, whether the print
        // window crops first, and the single picture size the PDF must hold.
        QTest::newRow("kept: 300 pixels to the inch") << "kept" << false << QSize(2175, 1554);
        QTest::newRow("kept, cropped in the print window: all its pixels") << "kept" << true << QSize(2000, 1600);
        QTest::newRow("none kept: the stored picture") << "none" << false << QSize(700, 500);
        QTest::newRow("of other proportions: the stored picture") << "other" << false << QSize(700, 500);
        QTest::newRow("not a picture: the stored picture") << "damaged" << false << QSize(700, 500);
    }
    void printsFromTheFullResolutionPicture()
    {
        QFETCH(QString, kept);
        QFETCH(bool, crop);
        QFETCH(QSize, printed);
        const QString stored = images() + QStringLiteral("/Gamblers.jpg");
        const QImage full = coordinatePicture(2800, 2000);
        // The stored JPEG is the 2800 × 2000 picture scaled to a quarter, so a full-resolution
        // picture of the same proportions maps 4 pixels to 1.
        QVERIFY(full.scaled(700, 500).save(stored, "JPEG"));
        QDir().mkpath(images() + QStringLiteral("/Full resolution"));
        // 'kept' plants the whole picture, 'other' a 2800 × 1000 strip of different proportions,
        // and 'damaged' a file that is not an image, at the same path pathFor gives; 'none' plants
        // nothing.
        if (kept == "kept")
            QVERIFY(full.save(FullResolution::pathFor(stored)));
        else if (kept == "other")
            QVERIFY(full.copy(0, 0, 2800, 1000).save(FullResolution::pathFor(stored)));
        else if (kept == "damaged")
            m_folder->writeFile(QStringLiteral("Full resolution/Gamblers.jpg.png"), "damaged");

        openCourses(stored);
        QAction* print = m_courses->Toolbar1->button(QStringLiteral("Print"));
        QTest::mouseClick(m_courses->Toolbar1->widgetForAction(print), Qt::LeftButton);
        auto* window = WindowRegistry::instance().find<PrintCourseWindow>();
        QVERIFY(window);
        // Only the 'kept' row gives the print window a full-resolution picture; the others must
        // fall back to the stored 700 × 500 one.
        QCOMPARE(window->fullResolution().isNull(), kept != "kept");
        if (crop) {
            dragOver(window->Picture1, QPoint(100, 50), QPoint(600, 450)); // 500 x 400 of 700 x 500
            QTest::mouseClick(window->btnCrop, Qt::LeftButton);
            // The crop carries over to the full picture at 4 times the scale: (100, 50) and 500 ×
            // 400 become (400, 200) and 2000 × 1600, which is then printed pixel for pixel.
            QCOMPARE(window->fullResolution().edits().keptRect(), QRect(400, 200, 2000, 1600));
        }
        const QString pdf = m_folder->filePath(QStringLiteral("print.pdf"));
        Prompts::setNextPrintFile(pdf);
        QTest::mouseClick(window->btnPrint, Qt::LeftButton);
        QVERIFY(messageTexts().isEmpty());
        // The PDF must hold exactly one picture, of the expected size.
        QCOMPARE(PdfPages::pictureSizes(pdf), QList<QSize>{printed});
    }

    // A full-resolution picture removed after the print window opened: the stored one prints.
    void fullResolutionGoneBeforePrinting()
    {
        const QString stored = images() + QStringLiteral("/Gamblers.jpg");
        const QImage full = coordinatePicture(2800, 2000);
        QVERIFY(full.scaled(700, 500).save(stored, "JPEG"));
        QDir().mkpath(images() + QStringLiteral("/Full resolution"));
        QVERIFY(full.save(FullResolution::pathFor(stored)));
        openCourses(stored);
        QAction* print = m_courses->Toolbar1->button(QStringLiteral("Print"));
        QTest::mouseClick(m_courses->Toolbar1->widgetForAction(print), Qt::LeftButton);
        auto* window = WindowRegistry::instance().find<PrintCourseWindow>();
        QVERIFY(window && !window->fullResolution().isNull());

        // The file is removed after the window has loaded it, to check that printing falls back to
        // the stored picture without any message.
        QVERIFY(QFile::remove(FullResolution::pathFor(stored)));
        const QString pdf = m_folder->filePath(QStringLiteral("print.pdf"));
        Prompts::setNextPrintFile(pdf);
        QTest::mouseClick(window->btnPrint, Qt::LeftButton);
        QVERIFY(messageTexts().isEmpty());
        QCOMPARE(PdfPages::pictureSizes(pdf), QList<QSize>{QSize(700, 500)});
    }

    // Deleting the course leaves both pictures.
    void deletingACourseDeletesNoPicture()
    {
        const QString stored = images() + QStringLiteral("/Gamblers.jpg");
        QVERIFY(coordinatePicture(700, 500).save(stored, "JPEG"));
        QDir().mkpath(images() + QStringLiteral("/Full resolution"));
        QVERIFY(coordinatePicture(2800, 2000).save(FullResolution::pathFor(stored)));
        openCourses(stored);
        // The delete confirmation is answered Yes ahead of time.
        Prompts::setNextAnswer(Prompts::Answer::Yes);
        m_courses->cmdDelete->click();
        // The row is gone, yet both the stored picture and its full-resolution copy remain.
        QCOMPARE(rowsLeft(), 0);
        QVERIFY(QFileInfo::exists(stored));
        QVERIFY(QFileInfo::exists(FullResolution::pathFor(stored)));
    }

private:
    // Counts course rows through a fresh database connection. It returns −1 when the query fails,
    // so a check against 0 fails instead of passing.
    static int rowsLeft()
    {
        CourseDatabase database;
        database.open();
        QSqlQuery count(database.database());
        if (!count.exec(QStringLiteral("select count(*) from Courses")) || !count.next())
            return -1;
        return count.value(0).toInt();
    }
};

// A full application is needed, since the tests drive widgets, windows and the clipboard.
QTEST_MAIN(TestFullResolution)
#include "TestFullResolution.moc"
