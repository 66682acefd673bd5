/*
 * Drives the Load Image window and the image entry window that hands it a picture, checking
 * layout, set-up per capture source, scratch files, empty or unreadable input, selection and crop,
 * flip and rotate, panning and closing. A test chooses the source through the shared state
 * (ImageSource with PendingImagePath or CoursesOnPage), puts the picture in a file, the scratch
 * file or the clipboard, and then shows ImageEntryWindow or LoadImageWindow through
 * WindowRegistry; the window scales the picture into WorkImage and shows it in Picture1. Each test
 * gets a fresh WindowTestFolder and ScaleDivisor 20, and cleanup clears the clipboard so no
 * picture passes to the next test.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/ImageFormat.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScratchImages.h"
#include "support/BlockPictures.h"
#include "support/NonRegularFiles.h"
#include "support/WindowTestFolder.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QBuffer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>


namespace {

// A synthetic RGB32 picture: a light fill with one dark pixel every 40 pixels each way, so 1600 x
// 1200 carries 40 x 30 = 1200 dots.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 230));
    for (int y = 0; y < height; y += 40)
        for (int x = 0; x < width; x += 40)
            image.setPixel(x, y, qRgb(20, 20, 20));
    return image;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// alike.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The format a file holds by its content ("jpeg", "png", ...) and its size.
QPair<QByteArray, QSize> pictureFileAt(const QString& path)
{
    // Deciding by content makes the reader ignore the suffix, so a PNG written under a .jpg name
    // reports "png"; size() is an invalid QSize when the reader cannot tell.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return {reader.format(), reader.size()};
}

// Option and check boxes take a click on their mark, at their left.
void clickChoice(QAbstractButton* choice)
{
    // Six pixels in from the left at half the height, where the mark is drawn.
    QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
}

// Looks the window up without making one; callers check it after showing the entry window, which
// is expected to have opened it.
LoadImageWindow* loadImageWindow()
{
    return WindowRegistry::instance().find<LoadImageWindow>();
}

// A mouse path over Picture1: "p x,y" press, "m x,y" move, "r x,y" release.
void drag(QWidget* picture, const QString& path, Qt::MouseButton button = Qt::LeftButton)
{
    // Each space-separated step is a letter followed by x,y; "p20,20 m200,200 r200,200" presses at
    // (20, 20), moves to (200, 200) and releases there. Press and release use the given button,
    // and any other letter is passed over by the switch.
    for (const QString& step : path.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = step.mid(1).split(QLatin1Char(','));
        const QPoint point(xy.at(0).toInt(), xy.at(1).toInt());
        switch (step.at(0).toLatin1()) {
        case 'p': QTest::mousePress(picture, button, {}, point); break;
        case 'm': QTest::mouseMove(picture, point); break;
        case 'r': QTest::mouseRelease(picture, button, {}, point); break;
        }
    }
}

}

class TestLoadImageWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    QString scratch(ScratchImage which) const { return scratchImagePath(which); }

    // The row is inserted in its own block, so that database object is gone before the window
    // opens; qFatal ends the whole run if the table cannot take the row. Accept is enabled and
    // shown so that later checks can see whether the Load Image window hides or disables it.
    CoursesWindow* openCourses()
    {
        {
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            if (!insert.exec(QStringLiteral("insert into Courses (Filename) values ('standard.jpg')")))
                qFatal("cannot make the library");
        }
        auto* courses = WindowRegistry::instance().show<CoursesWindow>();
        courses->cmdAccept->setEnabled(true);
        courses->cmdAccept->show();
        return courses;
    }

    // As the toolbar's "Load" does once a file is chosen.
    LoadImageWindow* openImageFile(const QString& path)
    {
        // Source and path go into the shared state first; the entry window, once shown, is
        // expected to have opened the Load Image window, which is returned.
        shared.ImageSource = ImageSourceCode::ImageFile;
        shared.PendingImagePath = path;
        WindowRegistry::instance().show<ImageEntryWindow>();
        return loadImageWindow();
    }

    LoadImageWindow* openPicture(const QImage& picture, const char* format)
    {
        // The picture is written as source.<format>, with the format string choosing the encoder,
        // and then loaded as a chosen file.
        const QString path = m_folder->filePath(QStringLiteral("source.") + QString::fromLatin1(format));
        if (!picture.save(path, format))
            qFatal("cannot write the picture");
        return openImageFile(path);
    }

    // As the scan window hands a page over: the scratch file, then the window.
    LoadImageWindow* openScannedPage(const QImage& page, qint16 coursesOnPage)
    {
        // No entry window here; CoursesOnPage decides which pan buttons the window sets up.
        if (!page.save(scratch(ScratchImage::Unedited), "JPEG"))
            qFatal("cannot write the page");
        shared.ImageSource = ImageSourceCode::Scanner;
        shared.CoursesOnPage = coursesOnPage;
        return WindowRegistry::instance().show<LoadImageWindow>();
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        // Reset for each test, because setUpByCapture sets other divisors and the window may
        // change it.
        shared.ScaleDivisor = 20; // as start-up sets it
    }

    void cleanup()
    {
        m_folder.reset();
        // Cleared because several tests leave a picture or text on the clipboard, which the entry
        // window would take.
        QGuiApplication::clipboard()->clear();
    }

    void controlsAsDesigned()
    {
        shared.ImageSource = ImageSourceCode::None;
        // With no source nothing is captured, so the window shows as designed.
        auto* window = WindowRegistry::instance().show<LoadImageWindow>();
        QCOMPARE(window->windowTitle(), QStringLiteral("Load Image"));
        // Places are in twips, 15 to a pixel as the panning test's figures show: 14040 x 11490
        // twips is 936 x 766 pixels, the designed size panning_data uses.
        QCOMPARE(window->geometry(), twipsRect(255, 450, 14040, 11490));
        // cmdTop shares cmdTopLeft's place and cmdBottom shares cmdTopRight's; setUpByCapture
        // shows only one of each pair for a given number of courses a page.
        const QList<QPair<QString, QRect>> places{
            {"btnScan", {120, 0, 1335, 855}},          {"Frame1", {120, 960, 1335, 1215}},
            {"Frame2", {120, 2160, 1335, 1215}},       {"btnFlipRotate", {120, 3600, 1335, 855}},
            {"btnCrop", {120, 4560, 1335, 855}},       {"btnSaveCont", {120, 5520, 1335, 495}},
            {"btnSaveStore", {120, 6240, 1335, 495}},  {"cmdTopLeft", {120, 7080, 615, 735}},
            {"cmdTop", {120, 7080, 615, 735}},         {"cmdTopRight", {840, 7080, 615, 735}},
            {"cmdBottom", {840, 7080, 615, 735}},      {"cmdBotLeft", {120, 8040, 615, 735}},
            {"cmdBotRight", {840, 8040, 615, 735}},
        };
        for (const auto& [name, place] : places) {
            auto* control = window->findChild<QWidget*>(name);
            QVERIFY2(control, qPrintable(name));
            QCOMPARE(control->geometry(), twipsRect(place));
        }
        QCOMPARE(window->chkHorizontal->pos(), QPoint(twips(120), twips(2400)));
        QCOMPARE(window->chkVertical->pos(), QPoint(twips(120), twips(2880)));
        // "Save " with its trailing space is the designed caption; setUpByCapture expects it to
        // become "Save" once a capture sets the window up.
        const QList<QPair<QAbstractButton*, QString>> captions{
            {window->btnScan, "Scan"},           {window->Option1_0, "0"},           {window->Option1_2, "90"},
            {window->chkHorizontal, "Horizontal"}, {window->chkVertical, "Vertical"},
            {window->btnFlipRotate, "FlipRotate"}, {window->btnCrop, "Crop"},
            {window->btnSaveCont, "Save Multiple"}, {window->btnSaveStore, "Save "},
        };
        for (const auto& [button, caption] : captions)
            QCOMPARE(button->text(), caption);
        QCOMPARE(window->Frame1->title(), QStringLiteral("Rotate"));
        QCOMPARE(window->Frame2->title(), QStringLiteral("Flip"));
        QVERIFY(window->Option1_0->isChecked() && !window->Option1_2->isChecked());
        QVERIFY(!window->chkHorizontal->isChecked() && !window->chkVertical->isChecked());
        QVERIFY(window->Selection->isHidden());

        // The pan buttons carry only icons, so their accessible names are the only words that tell
        // them apart.
        QStringList directions;
        for (QPushButton* pan : {window->cmdTopLeft, window->cmdTop, window->cmdTopRight, window->cmdBottom,
                                 window->cmdBotLeft, window->cmdBotRight}) {
            QVERIFY(pan->text().isEmpty());
            QVERIFY(!pan->icon().isNull());
            directions << pan->accessibleName();
        }
        QCOMPARE(directions, (QStringList{"Pan to the top left", "Pan to the top", "Pan to the top right",
                                          "Pan to the bottom", "Pan to the bottom left", "Pan to the bottom right"}));
    }

    // The set-up by capture, for a 1600 x 1200 picture: the divisor sets the size it is shown at.
    void setUpByCapture_data()
    {
        // Sources as the rows name them: 0 no capture, 1 an image file, 2 a scanned page, 3 course
        // design, 4 a paste.
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("coursesOnPage");
        QTest::addColumn<int>("divisorBefore");
        QTest::addColumn<int>("divisorAfter");
        QTest::addColumn<QSize>("workImage");
        QTest::addColumn<QString>("shown"); // controls in sight, and Courses / Accept for the Courses window
        QTest::addColumn<QString>("saveCaption");
        QTest::addColumn<bool>("saveMultipleEnabled");
        QTest::addColumn<QSize>("pictureBox"); // twips

        // The bound is the window's designed twips divided by the divisor: 14040 / 20 = 702 and
        // 11490 / 20 = 574.5. A 1600 x 1200 picture is held by its width, 1200 x 702 / 1600 =
        // 526.5, so it becomes 702 x 526; at divisor 8 the bound is 1755 x 1436.25, and 1200 x
        // 1755 / 1600 = 1316.25 gives 1316.
        const QSize small(702, 526);   // within 702 x 574.5
        const QSize large(1755, 1316); // within 1755 x 1436.25
        // 12000 twips square is 800 x 800 pixels.
        const QSize afterDisplay(12000, 12000);
        // The designed window less Picture1's left of 1800 twips and 200 more across, and less 600
        // down: 14040 - 1800 - 200 = 12040 and 11490 - 600 = 10890.
        const QSize fittedToWindow(12040, 10890);
        // An image file, no capture and a paste leave the divisor as found; a scanned page sets 20
        // for one course a page and 8 for more, and course design sets 20.
        QTest::newRow("image file keeps the start-up divisor")
            << 1 << 0 << 20 << 20 << small << "" << "Save" << true << afterDisplay;
        QTest::newRow("image file after a page of several courses")
            << 1 << 2 << 8 << 8 << large << "" << "Save" << true << afterDisplay;
        QTest::newRow("one course a page") << 2 << 0 << 4 << 20 << small << "btnSaveCont Courses" << "Save" << false
                                           << afterDisplay;
        QTest::newRow("two courses a page") << 2 << 1 << 4 << 8 << large << "btnSaveCont cmdTop cmdBottom Courses"
                                            << "Save" << true << afterDisplay;
        QTest::newRow("three or four a page")
            << 2 << 2 << 20 << 8 << large << "btnSaveCont cmdTopLeft cmdTopRight cmdBotLeft cmdBotRight Courses"
            << "Save" << true << afterDisplay;
        QTest::newRow("course design") << 3 << 1 << 8 << 20 << small << "Courses" << "Save" << false << afterDisplay;
        const QString everything =
            "btnScan cmdTopLeft cmdTop cmdTopRight cmdBottom cmdBotLeft cmdBotRight Courses Accept";
        QTest::newRow("no capture: nothing is set up")
            << 0 << 1 << 8 << 8 << large << everything << "Save " << true << fittedToWindow;
        QTest::newRow("a paste: nothing is set up")
            << 4 << 2 << 20 << 20 << small << everything << "Save " << true << fittedToWindow;
    }
    void setUpByCapture()
    {
        QFETCH(int, source);
        QFETCH(int, coursesOnPage);
        QFETCH(int, divisorBefore);
        QFETCH(int, divisorAfter);
        QFETCH(QSize, workImage);
        QFETCH(QString, shown);
        QFETCH(QString, saveCaption);
        QFETCH(bool, saveMultipleEnabled);
        QFETCH(QSize, pictureBox);
        CoursesWindow* courses = openCourses();
        // The scratch file is written before the window shows, as a capture would leave it, so
        // every row scales the same 1600 x 1200 picture.
        QVERIFY(photo(1600, 1200).save(scratch(ScratchImage::Unedited), "JPEG"));
        shared.ImageSource = qint16(source);
        shared.CoursesOnPage = qint16(coursesOnPage);
        shared.ScaleDivisor = qint16(divisorBefore);

        auto* window = WindowRegistry::instance().show<LoadImageWindow>();
        QCOMPARE(shared.ScaleDivisor, qint16(divisorAfter));
        QCOMPARE(QSize(window->WorkImage.width(), window->WorkImage.height()), workImage);
        QVERIFY(window->isVisible());
        QStringList inSight;
        // Visible controls are listed in this fixed order; all but btnSaveCont must stay enabled
        // whether shown or not, and Accept must be visible exactly when it is enabled.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window->btnScan, window->btnSaveCont, window->cmdTopLeft, window->cmdTop, window->cmdTopRight,
                 window->cmdBottom, window->cmdBotLeft, window->cmdBotRight}) {
            if (control->isVisible())
                inSight << control->objectName();
            if (control != window->btnSaveCont)
                QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        }
        if (courses->isVisible())
            inSight << QStringLiteral("Courses");
        if (courses->cmdAccept->isVisible()) {
            QVERIFY(courses->cmdAccept->isEnabled());
            inSight << QStringLiteral("Accept");
        } else {
            QVERIFY(!courses->cmdAccept->isEnabled());
        }
        QCOMPARE(inSight.join(QLatin1Char(' ')), shown);
        QCOMPARE(window->btnSaveStore->text(), saveCaption);
        QCOMPARE(window->btnSaveCont->isEnabled(), saveMultipleEnabled);
        // Picture1 stands 1800 twips, 120 pixels, from the left in every row; only the size of its
        // box changes.
        QCOMPARE(window->Picture1->geometry(),
                 twipsRect(1800, 0, pictureBox.width(), pictureBox.height()));
        QCOMPARE(window->Picture1->pixmap().size(), workImage);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // The picture is scaled once, not decoded or shown at its own size, and both scratch files
    // say what they hold by their content.
    void preparationScalesThroughTheScratchFiles()
    {
        const QString stale = QStringLiteral("an older picture, not this one");
        // Text in the folder under SaveImage2.jpg, as an earlier load might leave it; the scratch
        // checks below read picture content, which this text is not.
        m_folder->writeFile(QStringLiteral("SaveImage2.jpg"), stale.toUtf8());
        QImage picture = photo(1600, 1200);
        QVERIFY(picture.save(m_folder->filePath(QStringLiteral("course.png")), "PNG"));
        LoadImageWindow* window = openImageFile(m_folder->filePath(QStringLiteral("course.png")));

        QVERIFY(window);
        QCOMPARE(pictureFileAt(scratch(ScratchImage::Unedited)), qMakePair(QByteArray("png"), QSize(1600, 1200)));
        QCOMPARE(pictureFileAt(scratch(ScratchImage::Scaled)), qMakePair(QByteArray("bmp"), QSize(702, 526)));
        QCOMPARE(QSize(window->WorkImage.width(), window->WorkImage.height()), QSize(702, 526));
        QCOMPARE(window->Picture1->pixmap().size(), QSize(702, 526));
        // twips(1800) is 120 pixels, the picture's left edge beside the column of buttons.
        QCOMPARE(window->Picture1->pos(), QPoint(twips(1800), 0));
    }

    // The working picture is kept lossless whatever the source's format, so that a save encodes
    // the picture once: what is shown is the source scaled, pixel for pixel, transparency too.
    void workingPictureIsLossless_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QByteArray>("working"); // what the working picture's file holds
        // Five formats without transparency give a BMP working file; a picture with an alpha
        // channel gives PNG.
        for (const char* format : {"jpg", "gif", "bmp", "tif", "png"})
            QTest::newRow(format) << QByteArray(format) << false << QByteArray("bmp");
        QTest::newRow("png with transparency") << QByteArray("png") << true << QByteArray("png");
        QTest::newRow("gif with transparency") << QByteArray("gif") << true << QByteArray("png");
    }
    void workingPictureIsLossless()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, transparent);
        QFETCH(QByteArray, working);
        QImage picture = photo(1600, 1200);
        // The top-left 800 x 600 quarter is made fully transparent; scaled to 702 x 526 it covers
        // 351 x 263, which holds the pixel (10, 10) checked at the end.
        if (transparent) {
            picture = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x)
                    picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
        const QString path = m_folder->filePath(QStringLiteral("source.") + QString::fromLatin1(format));
        // ImageFile writes the source in the row's format, given by its id.
        ImageFile::fromFrames({picture}, ImageFormat::formatIdOfQtFormat(format)).saveFile(path);
        LoadImageWindow* window = openImageFile(path);

        QCOMPARE(pictureFileAt(scratch(ScratchImage::Scaled)), qMakePair(working, QSize(702, 526)));
        ImageFile source;
        source.loadFile(path);
        // The reference is the source scaled by the same Scale filter with the same bounds, 702 x
        // 574.5, so the window must match it pixel for pixel; both are converted to one format so
        // that only pixel values are compared.
        ImageProcess scaling;
        ImageFilter& scale = scaling.addFilter(QStringLiteral("Scale"));
        scale.setProperty(QStringLiteral("MaximumWidth"), 702.0);
        scale.setProperty(QStringLiteral("MaximumHeight"), 574.5);
        const std::optional<ImageFile> scaled = scaling.apply(source);
        QVERIFY(scaled);
        const QImage::Format compared = transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        QCOMPARE(window->WorkImage.picture().convertToFormat(compared), scaled->picture().convertToFormat(compared));
        if (transparent)
            QCOMPARE(qAlpha(window->WorkImage.picture().pixel(10, 10)), 0);
    }

    // A page nine times the window's size: shown from a decode at an eighth of its size, and
    // still the page's own picture, blocks in place.
    void aLargeScanIsShownScaled()
    {
        // 9 x 702 by 9 x 468 is 6318 x 4212; it comes back as 702 x 468, and the unedited scratch
        // file keeps the page at full size as JPEG.
        const QImage page = blockPicture().scaled(9 * 702, 9 * 468);
        LoadImageWindow* window = openPicture(page, "jpg");
        QCOMPARE(QSize(window->WorkImage.width(), window->WorkImage.height()), QSize(702, 468));
        QCOMPARE(blocksOf(window->WorkImage.picture()), QStringLiteral("red teal green / blue purple yellow"));
        QCOMPARE(pictureFileAt(scratch(ScratchImage::Unedited)), qMakePair(QByteArray("jpeg"), page.size()));
    }

    void imageEntryCopiesTheFileAsItIs()
    {
        m_folder->writeFile(QStringLiteral("SaveImage.jpg"), "left from an earlier load");
        const QString source = m_folder->filePath(QStringLiteral("Jumpers.jpg"));
        // A JPEG at low quality, whose bytes the copy must keep exactly.
        QVERIFY(photo(900, 700).save(source, "JPEG", 40));
        openImageFile(source);

        QCOMPARE(fileBytes(scratch(ScratchImage::Unedited)), fileBytes(source));
        auto* entry = WindowRegistry::instance().find<ImageEntryWindow>();
        QVERIFY(entry);
        QVERIFY(entry->Picture1.isNull()); // let go once written: the Load Image window reads the copy
        QCOMPARE(entry->windowTitle(), QStringLiteral("Form1"));
        QVERIFY(entry->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(entry->windowFlags() & Qt::Tool); // kept out of the task bar
        QVERIFY(entry->windowState() & Qt::WindowMinimized);
        // 8520, 4335, 1695 and 585 twips are 568, 289, 113 and 39 pixels.
        QCOMPARE(entry->geometry(), twipsRect(8520, 4335, 1695, 585));
        QVERIFY(!entry->isVisible());
        QVERIFY(loadImageWindow()->isVisible());
        // 900 x 700 is held by its width (700 x 702 / 900 = 546), so the working picture is 702
        // wide.
        QCOMPARE(loadImageWindow()->WorkImage.width(), 702);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // The image entry window only copies a file: it checks its header and structure but does not
    // decode it. Pixel data that turns out not to decode leaves the Load Image window empty.
    void imageEntryDoesNotDecodeWhatItCopies()
    {
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(photo(900, 700).save(&buffer, "PNG"));
        }
        // XOR with 0x5A changes each of the 20 bytes, and starting at half the file leaves the
        // header and structure whole.
        for (int i = png.size() / 2; i < png.size() / 2 + 20; ++i) // inside its pixel data
            png[i] = char(png[i] ^ 0x5A);
        m_folder->writeFile(QStringLiteral("Jumpers.png"), png);
        openImageFile(m_folder->filePath(QStringLiteral("Jumpers.png")));

        QCOMPARE(fileBytes(scratch(ScratchImage::Unedited)), png);
        // No scaled file is written and no message is shown: the copy passes, and the decode fails
        // quietly.
        QVERIFY(!QFile::exists(scratch(ScratchImage::Scaled)));
        QVERIFY(loadImageWindow()->isVisible());
        QVERIFY(loadImageWindow()->WorkImage.isNull());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void imageEntryTakesTheClipboardLosslessly()
    {
        openCourses();
        QImage drawing = blockPicture();
        drawing.setPixel(5, 5, qRgb(1, 2, 3)); // a colour JPEG would not keep
        QGuiApplication::clipboard()->setImage(drawing);
        shared.ImageSource = ImageSourceCode::CourseDesign;
        WindowRegistry::instance().show<ImageEntryWindow>();

        QCOMPARE(pictureFileAt(scratch(ScratchImage::Unedited)).first, QByteArray("png"));
        QImage written(scratch(ScratchImage::Unedited)); // by content, whatever the name says
        // Compared after converting to RGB32 because the file may load in another format; equality
        // means no pixel changed, the (1, 2, 3) one included.
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32), drawing);
        LoadImageWindow* window = loadImageWindow();
        // The block picture already fits within 702 x 574.5, so the working picture holds the
        // clipboard's own pixels, and (5, 5) keeps its exact colour.
        QCOMPARE(blocksOf(window->WorkImage.picture()), QStringLiteral("red teal green / blue purple yellow"));
        QCOMPARE(window->WorkImage.picture().pixel(5, 5), qRgb(1, 2, 3));
    }

    // Nothing to take: the old scratch file goes, none is written, and the window opens empty
    // with every command harmless.
    void noPictureOpensAnEmptyWindow_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("fileContent"); // of the chosen file; "-": no file
        QTest::addColumn<bool>("clipboardPicture");
        // Rows: course design with only text on the clipboard; no capture and a paste, each with a
        // picture on the clipboard that must not be taken; and a missing, empty, text or
        // half-length JPEG chosen file.
        QTest::newRow("empty clipboard") << 3 << QByteArray("-") << false;
        QTest::newRow("no capture under way") << 0 << QByteArray("-") << true;
        QTest::newRow("a paste") << 4 << QByteArray("-") << true;
        QTest::newRow("missing file") << 1 << QByteArray("-") << false;
        QTest::newRow("empty file") << 1 << QByteArray() << false;
        QTest::newRow("text named .jpg") << 1 << QByteArray("Course notes: 20 obstacles, SCT 45s.\n") << false;
        QByteArray cutShort;
        {
            QBuffer buffer(&cutShort);
            buffer.open(QIODevice::WriteOnly);
            photo(800, 600).save(&buffer, "JPEG");
        }
        // Half the JPEG's bytes: a valid start with the rest cut off.
        cutShort.truncate(cutShort.size() / 2);
        QTest::newRow("damaged jpeg") << 1 << cutShort << false;
    }
    void noPictureOpensAnEmptyWindow()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, fileContent);
        QFETCH(bool, clipboardPicture);
        // Stale files come first: none of the scratch files may exist afterwards.
        m_folder->writeFile(QStringLiteral("SaveImage.jpg"), "left from an earlier load");
        m_folder->writeFile(QStringLiteral("SaveImage2.jpg"), "left from an earlier load");
        if (clipboardPicture)
            QGuiApplication::clipboard()->setImage(blockPicture());
        else
            QGuiApplication::clipboard()->setText(QStringLiteral("not a picture"));
        const QString chosen = m_folder->filePath(QStringLiteral("chosen.jpg"));
        if (fileContent != "-")
            m_folder->writeFile(QStringLiteral("chosen.jpg"), fileContent);
        shared.ImageSource = qint16(source);
        shared.PendingImagePath = chosen;
        WindowRegistry::instance().show<ImageEntryWindow>();

        QVERIFY(!QFile::exists(scratch(ScratchImage::Unedited)));
        QVERIFY(!QFile::exists(scratch(ScratchImage::Scaled)));
        LoadImageWindow* window = loadImageWindow();
        QVERIFY(window && window->isVisible());
        QVERIFY(window->WorkImage.isNull());
        QVERIFY(window->Picture1->pixmap().isNull());

        // Drag, Crop and a 90 degree FlipRotate on an empty window must leave no rectangle, no
        // picture and no message.
        drag(window->Picture1, QStringLiteral("p20,20 m200,200 r200,200"));
        QVERIFY(window->Selection->isHidden());
        QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        clickChoice(window->Option1_2);
        QTest::mouseClick(window->btnFlipRotate, Qt::LeftButton);
        QVERIFY(window->WorkImage.isNull());
        QVERIFY(Prompts::shownMessages().isEmpty());
        if (fileContent != "-")
            QCOMPARE(m_folder->readFile(QStringLiteral("chosen.jpg")), fileContent); // never touched
    }

    // "Load" of a FIFO or of a link to /dev/zero: neither is read, and the window opens empty at
    // once, as for any file that holds no picture.
    void specialFileOpensAnEmptyWindow_data()
    {
        QTest::addColumn<SpecialFile>("kind");
        QTest::newRow("FIFO") << SpecialFile::Fifo;
        QTest::newRow("link to /dev/zero") << SpecialFile::LinkToZeroDevice;
    }
    void specialFileOpensAnEmptyWindow()
    {
        QFETCH(SpecialFile, kind);
        const QString chosen = m_folder->filePath(QStringLiteral("course.jpg"));
        // makeSpecialFile puts the chosen kind under a .jpg name, so the suffix promises a
        // picture.
        QVERIFY(makeSpecialFile(kind, chosen));
        LoadImageWindow* window = openImageFile(chosen);
        QVERIFY(window && window->isVisible());
        QVERIFY(window->WorkImage.isNull());
        QVERIFY(window->Picture1->pixmap().isNull());
        QVERIFY(!QFile::exists(scratch(ScratchImage::Unedited)));
    }

    // Real mouse events on Picture1 over the 702 x 468 block picture, then Crop.
    void selectionAndCrop_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("button");
        QTest::addColumn<QRect>("drawn"); // the rectangle in sight after the release; empty: hidden
        QTest::addColumn<QString>("afterCrop"); // WorkImage's size and the colours of its corners
        // The 702 x 468 block picture is three blocks of 234 across and two of 234 down. 250..460
        // by 10..200 lies inside the top middle block (234..468), so both corners are teal;
        // 100..600 by 100..400 runs from red at the top left into yellow at the bottom right.
        QTest::newRow("drag right and down") << "p250,10 m300,100 r460,200" << int(Qt::LeftButton)
                                             << QRect(250, 10, 210, 190) << "210x190 teal teal";
        QTest::newRow("any button selects") << "p250,10 r460,200" << int(Qt::RightButton) << QRect(250, 10, 210, 190)
                                            << "210x190 teal teal";
        QTest::newRow("across blocks") << "p100,100 m600,400 r600,400" << int(Qt::LeftButton)
                                       << QRect(100, 100, 500, 300) << "500x300 red yellow";
        // A release beyond the edges clips to them: 702 - 480 = 222 and 468 - 250 = 218.
        QTest::newRow("release beyond the edges crops to them")
            << "p480,250 m900,900 r900,900" << int(Qt::LeftButton) << QRect(480, 250, 222, 218)
            << "222x218 yellow yellow";
        QTest::newRow("click without a drag") << "p100,100 r100,100" << int(Qt::LeftButton) << QRect()
                                              << "702x468 red yellow";
        // Released at x = 110 the width is 10, too little, so no rectangle stays.
        QTest::newRow("ten pixels is too little") << "p100,100 m300,300 r110,300" << int(Qt::LeftButton) << QRect()
                                                  << "702x468 red yellow";
        QTest::newRow("dragging back keeps the rectangle's last size until the release")
            << "p100,100 m300,300 m105,105 r300,300" << int(Qt::LeftButton) << QRect(100, 100, 200, 200)
            << "200x200 red purple";
        // Presses at x = 710, beside the 702-pixel picture, and at 693, nine pixels from its edge,
        // draw nothing.
        QTest::newRow("press beside the picture") << "p710,100 m790,300 r790,300" << int(Qt::LeftButton) << QRect()
                                                  << "702x468 red yellow";
        QTest::newRow("press near the right edge") << "p693,100 m790,300 r790,300" << int(Qt::LeftButton)
                                                   << QRect() << "702x468 red yellow";
    }
    void selectionAndCrop()
    {
        QFETCH(QString, path);
        QFETCH(int, button);
        QFETCH(QRect, drawn);
        QFETCH(QString, afterCrop);
        LoadImageWindow* window = openPicture(blockPicture(), "png");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        drag(window->Picture1, path, Qt::MouseButton(button));

        QCOMPARE(window->Selection->isVisible(), !drawn.isEmpty());
        QVERIFY(!window->selection().isSelecting());
        // The rectangle is a child of Picture1, so its geometry is in the picture's own pixels.
        if (!drawn.isEmpty()) {
            QCOMPARE(window->Selection->geometry(), drawn);
            QCOMPARE(window->Selection->parentWidget(), window->Picture1);
        }
        // Crop cuts WorkImage to the rectangle, or keeps it whole when none stays, and Picture1
        // shows the result.
        QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        const QImage cropped = window->WorkImage.picture();
        const QString seen = QStringLiteral("%1x%2 %3 %4")
                                 .arg(cropped.width())
                                 .arg(cropped.height())
                                 .arg(colourName(cropped.pixel(0, 0)))
                                 .arg(colourName(cropped.pixel(cropped.width() - 1, cropped.height() - 1)));
        QCOMPARE(seen, afterCrop);
        QCOMPARE(window->Picture1->pixmap().size(), cropped.size());
        QVERIFY(window->Selection->isHidden());

        // A second Crop has no rectangle left to cut to.
        QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        QCOMPARE(window->WorkImage.picture().size(), cropped.size());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void selectionDuringTheDrag()
    {
        LoadImageWindow* window = openPicture(blockPicture(), "png");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        drag(window->Picture1, QStringLiteral("p100,50"));
        // A press alone already shows a 10 x 10 rectangle at the press point.
        QVERIFY(window->selection().isSelecting());
        QVERIFY(window->Selection->isVisible());
        QCOMPARE(window->Selection->geometry(), QRect(100, 50, 10, 10));
        drag(window->Picture1, QStringLiteral("m250,80"));
        // Moving to (250, 80) gives 250 - 100 = 150 by 80 - 50 = 30.
        QCOMPARE(window->Selection->geometry(), QRect(100, 50, 150, 30));
        drag(window->Picture1, QStringLiteral("m255,55")); // width follows, height keeps its last size
        QCOMPARE(window->Selection->geometry(), QRect(100, 50, 155, 30));
        drag(window->Picture1, QStringLiteral("r255,55"));
        // The release at (255, 55) leaves no rectangle in sight.
        QVERIFY(window->Selection->isHidden());
    }

    void flipRotate_data()
    {
        QTest::addColumn<bool>("ninety");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("blocks");
        // Blocks are listed row by row, with rows split by /. The 90 row turns clockwise, so the
        // bottom-left blue goes to the top left; the last row turns first and then mirrors, so
        // "blue red" becomes "red blue".
        QTest::newRow("0, nothing checked") << false << false << false << "red teal green / blue purple yellow";
        QTest::newRow("90") << true << false << false << "blue red / purple teal / yellow green";
        QTest::newRow("horizontal") << false << true << false << "green teal red / yellow purple blue";
        QTest::newRow("vertical") << false << false << true << "blue purple yellow / red teal green";
        QTest::newRow("both flips") << false << true << true << "yellow purple blue / green teal red";
        QTest::newRow("90 then horizontal") << true << true << false << "red blue / teal purple / green yellow";
    }
    void flipRotate()
    {
        QFETCH(bool, ninety);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        QFETCH(QString, blocks);
        LoadImageWindow* window = openPicture(blockPicture(), "png");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        clickChoice(ninety ? window->Option1_2 : window->Option1_0);
        if (horizontal)
            clickChoice(window->chkHorizontal);
        if (vertical)
            clickChoice(window->chkVertical);
        QTest::mouseClick(window->btnFlipRotate, Qt::LeftButton);

        QCOMPARE(blocksOf(window->WorkImage.picture()), blocks);
        // WorkImage and what Picture1 shows must agree.
        QCOMPARE(blocksOf(window->Picture1->pixmap().toImage()), blocks);
        // The choices stay for the next turn.
        QCOMPARE(window->Option1_2->isChecked(), ninety);
        QCOMPARE(window->chkHorizontal->isChecked(), horizontal);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // The rectangle and its corners outlive a turn: a Crop then cuts them out of the turned
    // picture, or fails when they lie beyond it.
    void cropAfterATurn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("afterCrop");
        QTest::addColumn<QString>("message");
        // p10,240 r230,460 draws 220 x 220 at (10, 240). Turned, the picture is 468 x 702, so the
        // rectangle still lies inside and its purple is cut out; released at x = 600, the
        // rectangle reaches past 468, Crop fails with its message, and the turned picture, blue at
        // the top left, stays whole.
        QTest::newRow("corners inside the turned picture") << "p10,240 r230,460" << "220x220 purple" << "";
        QTest::newRow("corners beyond it") << "p10,240 r600,460" << "468x702 blue" << "Failed to Crop";
    }
    void cropAfterATurn()
    {
        QFETCH(QString, path);
        QFETCH(QString, afterCrop);
        QFETCH(QString, message);
        LoadImageWindow* window = openPicture(blockPicture(), "png");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        drag(window->Picture1, path);
        clickChoice(window->Option1_2);
        QTest::mouseClick(window->btnFlipRotate, Qt::LeftButton);
        // The turn leaves the rectangle in sight.
        QVERIFY(window->Selection->isVisible());

        QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        const QImage picture = window->WorkImage.picture();
        const QString seen = QStringLiteral("%1x%2 %3")
                                 .arg(picture.width())
                                 .arg(picture.height())
                                 .arg(colourName(picture.pixel(0, 0)));
        QCOMPARE(seen, afterCrop);
        QStringList messages;
        for (const Prompts::Shown& shown : Prompts::shownMessages())
            messages << shown.text;
        // Messages are joined by |, so an empty string means none were shown.
        QCOMPARE(messages.join(QLatin1Char('|')), message);
        QVERIFY(window->Selection->isHidden());
    }

    // Each button sets the window's height and width, then moves Picture1; every change of the
    // window's size fits Picture1 to it from where Picture1 stands at that moment.
    void panning_data()
    {
        QTest::addColumn<int>("coursesOnPage");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("picture1");
        // 936 x 766 pixels is the designed 14040 x 11490 twips; a fresh window's top-left pan
        // keeps that size, with Picture1 at 120 pixels, 1800 twips, from the left.
        const QSize designed(936, 766);
        QTest::newRow("top left of a fresh window") << 2 << QStringList{"cmdTopLeft"} << designed
                                                    << QRect(120, 0, 800, 800);
        QTest::newRow("top right") << 2 << QStringList{"cmdTopRight"} << QSize(3333, 1667)
                                   << QRect(-400, 0, 3200, 1627);
        QTest::newRow("bottom left") << 2 << QStringList{"cmdBotLeft"} << QSize(3333, 3333)
                                     << QRect(120, -667, 3200, 1667);
        QTest::newRow("bottom right") << 2 << QStringList{"cmdBotRight"} << QSize(3333, 3333)
                                      << QRect(-400, -667, 3200, 1667);
        QTest::newRow("back to the top left keeps the enlarged window")
            << 2 << QStringList{"cmdBotRight", "cmdTopLeft"} << QSize(3333, 3333) << QRect(120, 0, 3200, 1667);
        // One course a page shows cmdTop and cmdBottom in place of the corner buttons, and they
        // move Picture1 by the same steps in height.
        QTest::newRow("bottom half") << 1 << QStringList{"cmdBottom"} << QSize(3333, 3333)
                                     << QRect(120, -667, 3200, 1667);
        QTest::newRow("bottom, then top half") << 1 << QStringList{"cmdBottom", "cmdTop"} << QSize(3333, 3333)
                                               << QRect(120, 0, 3200, 1667);
    }
    void panning()
    {
        QFETCH(int, coursesOnPage);
        QFETCH(QStringList, buttons);
        QFETCH(QSize, window);
        QFETCH(QRect, picture1);
        // A tall 1200 x 1700 scan; CoursesOnPage 2 shows the corner buttons, and 1 shows the top
        // and bottom ones.
        LoadImageWindow* loadImage = openScannedPage(photo(1200, 1700), qint16(coursesOnPage));
        QVERIFY(QTest::qWaitForWindowExposed(loadImage));
        for (const QString& name : buttons) {
            auto* button = loadImage->findChild<QPushButton*>(name);
            // Each named button must be in sight before it is clicked.
            QVERIFY2(button && button->isVisible(), qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(loadImage->size(), window);
        QCOMPARE(loadImage->Picture1->geometry(), picture1);
        // The buttons stay above the picture moved under them.
        QCOMPARE(loadImage->childAt(twips(300), twips(7200)), static_cast<QWidget*>(
                     coursesOnPage == 2 ? loadImage->cmdTopLeft : loadImage->cmdTop));

        // The user's own resizing follows the same rule, from where Picture1 stands: 1000 x 900
        // pixels is 15000 x 13500 twips.
        loadImage->resize(1000, 900);
        // Twips come from pixels by 15: with Picture1 at x = 120 the left is 1800, so its width is
        // 15000 - 1800 - 200 = 13000 twips and, at y = 0, its height is 13500 - 600 = 12900.
        const int left = picture1.x() * 15, top = picture1.y() * 15;
        QCOMPARE(loadImage->Picture1->size(), QSize(twips(15000 - left - 200), twips(13500 - top - 600)));
    }

    void closingWithoutSavingBringsTheCoursesWindowBack()
    {
        CoursesWindow* courses = openCourses();
        LoadImageWindow* window = openPicture(photo(800, 600), "jpg");
        QVERIFY(!courses->isVisible());
        QVERIFY(window->close());

        WindowRegistry& registry = WindowRegistry::instance();
        // Neither frmLoadForm nor frmLoadPaste stays loaded after the close, the source goes back
        // to None, and the library keeps the one course openCourses made.
        QVERIFY(!registry.isLoaded(QStringLiteral("frmLoadForm")));
        QVERIFY(!registry.isLoaded(QStringLiteral("frmLoadPaste")));
        QVERIFY(courses->isVisible());
        QCOMPARE(shared.ImageSource, ImageSourceCode::None);
        QCOMPARE(courses->adoPrimaryRS.recordCount(), 1);

        // The next opening takes its picture anew.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = openPicture(photo(640, 480), "png");
        // 640 x 480 is enlarged to the 702 width (480 x 702 / 640 = 526.5), so the working picture
        // is no leftover from the 800 x 600 one.
        QCOMPARE(pictureFileAt(scratch(ScratchImage::Unedited)), qMakePair(QByteArray("png"), QSize(640, 480)));
        QCOMPARE(window->WorkImage.width(), 702);
    }
};

QTEST_MAIN(TestLoadImageWindow)
#include "TestLoadImageWindow.moc"
