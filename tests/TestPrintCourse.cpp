/*
 * Tests the print window that the Courses window's Print key opens: the print size and pixel count
 * of a picture, the window's layout and spoken names, what it does with unreadable or special
 * files, and cropping, turning, flipping and multi-page frames. Each test writes its pictures into
 * a fresh folder that is made in init and removed in cleanup, builds a course library from them,
 * presses Print and works the window with real mouse events. Printing is checked through PDF files
 * named in advance with Prompts, through a real printing queue when one is on hand, and by loading
 * a printed page back in. The Prompts record of messages and dialogs is how each test sees what
 * the window said.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/FullResolution.h"
#include "imaging/LoadImageWindow.h"
#include "printing/PrintCourseWindow.h"
#include "printing/PrintPage.h"
#include "printing/PrintQueue.h"
#include "support/BlockPictures.h"
#include "support/CupsPdfQueue.h"
#include "support/FileSystemLimits.h"
#include "support/ForgedPictures.h"
#include "support/MultiPageTiff.h"
#include "support/NonRegularFiles.h"
#include "support/PdfPages.h"
#include "support/PictureBytes.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>


namespace {

// A solid picture of one colour, for tests that need only a size, or a colour to find again on the
// page.
QImage filled(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A mouse path over Picture1: "p x,y" press, "m x,y" move, "r x,y" release.
void drag(QWidget* picture, const QString& path)
{
    // Each step is split on the comma after its letter is dropped, so "m400,300" becomes the point
    // 400,300; a step with another letter is read but sends no event.
    for (const QString& step : path.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = step.mid(1).split(QLatin1Char(','));
        const QPoint point(xy.at(0).toInt(), xy.at(1).toInt());
        switch (step.at(0).toLatin1()) {
        case 'p': QTest::mousePress(picture, Qt::LeftButton, {}, point); break;
        case 'm': QTest::mouseMove(picture, point); break;
        case 'r': QTest::mouseRelease(picture, Qt::LeftButton, {}, point); break;
        }
    }
}

// Option and check boxes take a click on their mark, at their left.
void clickChoice(QAbstractButton* choice)
{
    // Six pixels from the left, at half the height, falls on the round or square mark rather than
    // on the words.
    QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
}

QSize sizeOf(const ImageFile& picture)
{
    return QSize(picture.width(), picture.height());
}

// Where a picture of this print size (twips) lies on a page drawn at 72 dots to the inch: its
// corner 720,1000 twips from the paper's, 20 twips to a dot.
QRectF expectedBox(const QSizeF& printSize)
{
    // The 36,50 corner is 720 and 1000 twips divided by 20, so a 10440 x 7830 print size gives a
    // box 522 x 391.5 dots.
    return QRectF(36, 50, printSize.width() / 20, printSize.height() / 20);
}

bool near(const QRect& seen, const QRectF& expected)
{
    // Two dots of slack allow for rounding when the page is drawn and for antialiased edges of the
    // ink.
    const qreal slack = 2;
    // QRect::right() and bottom() are one less than the far edge, so one is added before comparing
    // them with the QRectF's edges.
    return qAbs(seen.left() - expected.left()) <= slack && qAbs(seen.top() - expected.top()) <= slack
        && qAbs(seen.right() + 1 - expected.right()) <= slack && qAbs(seen.bottom() + 1 - expected.bottom()) <= slack;
}

QString describe(const QRect& box)
{
    // Written out as "x,y wxh" so that a failing position check shows the box that was found.
    return QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

}

// Every slot starts with an empty folder from init; the Prompts record, the window registry and
// the shared settings are reached through singletons or globals.
class TestPrintCourse : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    QString writePicture(const QString& name, const QByteArray& bytes)
    {
        // The file is written into the test folder; the full path returned is the one stored in
        // the library.
        m_folder->writeFile(name, bytes);
        return m_folder->filePath(name);
    }

    // A library of courses with these pictures, the Courses window on the first.
    CoursesWindow* openCourses(const QStringList& imagePaths)
    {
        {
            // The database object sits in its own scope, so it is destroyed before the Courses
            // window is shown.
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            // A library that cannot be filled stops the whole run, as no test here means anything
            // without it.
            if (!insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values (?, ?)")))
                qFatal("cannot make the library");
            for (int i = 0; i < imagePaths.size(); ++i) {
                // Courses are named "course 1", "course 2" and so on, in the order of the paths
                // given.
                insert.addBindValue(QStringLiteral("course %1").arg(i + 1));
                insert.addBindValue(imagePaths.at(i));
                if (!insert.exec())
                    qFatal("cannot make the library");
            }
        }
        // The registry shows the Courses window, which opens on the first course.
        return WindowRegistry::instance().show<CoursesWindow>();
    }

    static void pressPrintKey(CoursesWindow* courses)
    {
        // The Print key is found by its toolbar name and clicked on its own widget, as a user
        // would click it.
        QAction* print = courses->Toolbar1->button(QStringLiteral("Print"));
        QTest::mouseClick(courses->Toolbar1->widgetForAction(print), Qt::LeftButton);
    }

    // The print window as the toolbar's Print key opens it for a course with this picture.
    PrintCourseWindow* openPrintWindow(const QString& imagePath)
    {
        pressPrintKey(openCourses({imagePath}));
        // Null if the Print key opened no print window, which the callers then check for.
        return WindowRegistry::instance().find<PrintCourseWindow>();
    }

    PrintCourseWindow* openPrintWindow(const QImage& picture, const char* format = "png")
    {
        // The picture is encoded in the given format and saved as "course.png" or the like; tests
        // that read the stored file again rely on this name.
        return openPrintWindow(writePicture(QStringLiteral("course.%1").arg(QString::fromLatin1(format)),
                                            encoded(picture, format)));
    }

    // Prints to a PDF file of the folder; its path.
    QString printToPdf(PrintCourseWindow* window, const QString& name = QStringLiteral("print.pdf"))
    {
        // The answer is set before the click, so that the print dialog the click opens is answered
        // with this file.
        const QString pdf = m_folder->filePath(name);
        Prompts::setNextPrintFile(pdf);
        QTest::mouseClick(window->btnPrint, Qt::LeftButton);
        return pdf;
    }

    static QStringList hiddenWhilePrinting(PrintCourseWindow* window)
    {
        // Object names, not pointers, so the checks can look each control up again by name and
        // print its name when it fails.
        QStringList names;
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window->btnGrid, window->btnNoGrid, window->btnFlipRotate, window->btnCrop, window->btnPrint,
                 window->Frame1, window->Frame2, window->Option1_0, window->Option1_1, window->chkHorizontal,
                 window->chkVertical})
            names << control->objectName();
        return names;
    }

    // The course map printed on the first page of a PDF, as the page lies in landscape.
    static QImage printedPicture(const QString& pdf, QRect* box)
    {
        // Drawn at 72 dots to the inch, one dot is one point, 20 twips, which is the scale
        // expectedBox assumes.
        const QImage page = PdfPages::asLandscape(PdfPages::firstPage(pdf, 72));
        *box = PdfPages::inkBox(page);
        // The copy is cut to the ink box, so blocksOf sees the printed picture alone and not the
        // white margins.
        return page.copy(*box);
    }

private Q_SLOTS:
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void printSize_data()
    {
        // For each picture size in pixels, the size it prints at in twips.
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("twips");
        // The longer side always prints 10440 twips (7.25 inches); the other keeps the ratio:
        // 600/800 of 10440 is 7830.
        QTest::newRow("800 x 600") << QSize(800, 600) << QSizeF(10440, 7830);
        QTest::newRow("600 x 800") << QSize(600, 800) << QSizeF(7830, 10440);
        QTest::newRow("square") << QSize(640, 640) << QSizeF(10440, 10440);
        QTest::newRow("a long strip") << QSize(3000, 1000) << QSizeF(10440, 3480);
        // An empty picture gets an empty print size, not a division by zero.
        QTest::newRow("no picture") << QSize(0, 0) << QSizeF();
    }
    void printSize()
    {
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, twips);
        QCOMPARE(PrintPage::printSize(pixels), twips);
    }

    // The picture goes at the device's resolution, no finer than 300 pixels to the inch, never
    // enlarged.
    void pixelsSent_data()
    {
        // The cap is 300 pixels to the inch: 10440 twips is 7.25 inches, so 2175 pixels on the
        // long side, and 6960 twips is 1450.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("sent");
        QTest::newRow("24 megapixels on a 1200 dpi printer") << QSize(6000, 4000) << 1200 << QSize(2175, 1450);
        // At 150 dpi the device is coarser than the cap: 7.25 x 150 = 1087.5 becomes 1088, and
        // 4.833 x 150 = 725.
        QTest::newRow("24 megapixels on a 150 dpi printer") << QSize(6000, 4000) << 150 << QSize(1088, 725);
        QTest::newRow("a small picture stays as it is") << QSize(800, 600) << 1200 << QSize(800, 600);
        // The height follows the width: 1000/2200 of 10440 twips is about 4745, or 989 pixels at
        // 300 to the inch, rounded.
        QTest::newRow("a picture just finer than the page") << QSize(2200, 1000) << 1200 << QSize(2175, 989);
    }
    void pixelsSent()
    {
        QFETCH(QSize, picture);
        QFETCH(int, dpi);
        QFETCH(QSize, sent);
        // The pixel count is derived from the print size, so this also depends on printSize above.
        QCOMPARE(PrintPage::pixelsToSend(PrintPage::printSize(picture), dpi, picture), sent);
    }

    void controlsAsDesigned()
    {
        PrintCourseWindow* window = openPrintWindow(blockPicture());
        QVERIFY(window && window->isVisible());
        // The title keeps its trailing space.
        QCOMPARE(window->windowTitle(), QStringLiteral("Kestrova "));
        // The window's place and size are written in twips, as the layout was designed, and
        // converted by twipsRect.
        QCOMPARE(window->geometry(), twipsRect(420, 630, 12000, 11490));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        // Each rectangle is x, y, width, height in twips. The two grid buttons share one place, as
        // only one of them is shown at a time.
        const QList<QPair<QString, QRect>> places{
            {"btnPrint", {120, 120, 1335, 495}},          {"Frame1", {120, 720, 1335, 975}},
            {"Frame2", {120, 1800, 1335, 1455}},          {"btnFlipRotate", {120, 3360, 1335, 495}},
            {"HScroll1", {120, 3960, 1335, 375}},         {"btnCrop", {120, 4440, 1335, 495}},
            {"btnGrid", {120, 5040, 1335, 495}},          {"btnNoGrid", {120, 5040, 1335, 495}},
            {"cmdPictureViewer", {120, 5640, 1335, 495}}, {"chkHorizontal", {240, 2040, 1095, 495}},
            {"chkVertical", {240, 2400, 1095, 495}},
        };
        for (const auto& [name, place] : places) {
            auto* control = window->findChild<QWidget*>(name);
            QVERIFY2(control, qPrintable(name));
            // findChild goes by object name, so renaming a control fails here with the name
            // printed.
            QCOMPARE(control->geometry(), twipsRect(place));
        }
        // Only positions are checked for the option buttons and Picture1; Picture1 takes its size
        // from the picture.
        QCOMPARE(window->Option1_0->pos(), QPoint(twips(240), twips(360)));
        QCOMPARE(window->Option1_1->pos(), QPoint(twips(240), twips(600)));
        QCOMPARE(window->Picture1->pos(), QPoint(twips(1560), twips(720)));
        QCOMPARE(window->Picture1->palette().color(QPalette::Window), QColor(Qt::white));

        const QList<QPair<QAbstractButton*, QString>> captions{
            {window->btnPrint, "Print"},           {window->Option1_0, "0"},
            {window->Option1_1, "90"},             {window->chkHorizontal, "Horizontal"},
            {window->chkVertical, "Vertical"},     {window->btnFlipRotate, "FlipRotate"},
            {window->btnCrop, "Crop"},             {window->btnGrid, "Add Grid"},
            {window->btnNoGrid, "Remove Grid"},    {window->cmdPictureViewer, "Print with Picture Viewer"},
        };
        // Line breaks in a caption are read as spaces, so a caption wrapped over two lines still
        // matches.
        for (const auto& [button, caption] : captions)
            QCOMPARE(button->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), caption);
        // A flip box's words are whole beside its tick box.
        for (QCheckBox* box : {window->chkHorizontal, window->chkVertical})
            QVERIFY2(QFontMetrics(box->font()).horizontalAdvance(box->text()) + 20 <= box->width(),
                     qPrintable(box->text() + QStringLiteral(" is cut off")));
        QCOMPARE(window->Frame1->title(), QStringLiteral("Rotate"));
        QCOMPARE(window->Frame2->title(), QStringLiteral("Flip"));
        // The window opens at 0 degrees with neither flip ticked.
        QVERIFY(window->Option1_0->isChecked() && !window->Option1_1->isChecked());
        QVERIFY(!window->chkHorizontal->isChecked() && !window->chkVertical->isChecked());
        QVERIFY(window->HScroll1->isHidden());
        QVERIFY(window->Selection->isHidden());
        // Add Grid is in sight but disabled; Remove Grid is both disabled and hidden.
        QVERIFY(!window->btnGrid->isEnabled() && window->btnGrid->isVisible());
        QVERIFY(!window->btnNoGrid->isEnabled() && window->btnNoGrid->isHidden());
    }

    // A screen reader hears the window's caption and each control's visible words (the
    // accessible-tree walk checks that no internal name is heard).
    void screenReadersHearCaptions()
    {
        // A plain picture is enough, since the names must not depend on what is loaded.
        PrintCourseWindow* window = openPrintWindow(blockPicture());
        auto heard = [](QObject* object) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
            // A widget without an accessibility interface gives an empty name, so its comparison
            // fails instead of crashing.
            return accessible ? accessible->text(QAccessible::Name) : QString();
        };
        QCOMPARE(heard(window), QStringLiteral("Kestrova "));
        // The option and flip boxes name their group as well as their caption, since "0" or
        // "Horizontal" alone says little when heard.
        const QList<QPair<QWidget*, QString>> names{
            {window->btnPrint, "Print"},
            {window->Option1_0, "Rotate 0 degrees"},
            {window->Option1_1, "Rotate 90 degrees"},
            {window->chkHorizontal, "Flip horizontal"},
            {window->chkVertical, "Flip vertical"},
            {window->btnFlipRotate, "FlipRotate"},
            {window->HScroll1, "Page of the picture"},
            {window->btnCrop, "Crop"},
            {window->btnGrid, "Add Grid"},
            {window->btnNoGrid, "Remove Grid"},
            {window->cmdPictureViewer, "Print with Picture Viewer"},
            {window->Picture1, "Course picture"},
            {window->Frame1, "Rotate"},
            {window->Frame2, "Flip"},
        };
        for (const auto& [control, name] : names)
            QCOMPARE(heard(control), name);
    }

    // The course's stored picture, pixel for pixel; Picture1 takes its size.
    void showsTheCoursePicture()
    {
        // Quotes, an apostrophe, spaces and non-ASCII letters in the file name check that the path
        // reaches the window unchanged.
        const QString path = writePicture(QStringLiteral("Ring 2 \"O'Brien\" Ærø.png"), encoded(blockPicture(), "png"));
        PrintCourseWindow* window = openPrintWindow(path);
        QCOMPARE(window->imagePath(), path);
        // The block picture is 702 x 468: three columns and two rows of square blocks.
        QCOMPARE(sizeOf(window->picture()), QSize(702, 468));
        QCOMPARE(window->Picture1->size(), QSize(702, 468));
        // Colours are read block by block, row by row, with "/" between the rows.
        QCOMPARE(blocksOf(window->Picture1->pixmap().toImage()), QStringLiteral("red teal green / blue purple yellow"));
        QVERIFY(window->HScroll1->isHidden());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // The window still opens, without a picture, and the Courses window says why; nothing in the
    // window then reacts, and the file is left as it was.
    void unreadablePicture_data()
    {
        // The file name to write, the bytes to put in it, and words the report must contain.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        const QByteArray jpeg = encoded(blockPicture(), "jpg");
        // "-" stands for writing no file at all, so the path names a file that does not exist.
        QTest::newRow("missing") << "gone.jpg" << QByteArray("-") << "does not exist";
        QTest::newRow("empty") << "empty.jpg" << QByteArray() << "empty";
        // Half of a valid JPEG: the header reads, but the data ends early.
        QTest::newRow("damaged") << "cut.jpg" << jpeg.left(jpeg.size() / 2) << "damaged or incomplete";
        QTest::newRow("forged header") << "forged.jpg" << withClaimedSize(jpeg, 60000, 60000) << "60000 x 60000";
        QTest::newRow("not a picture") << "notes.jpg" << QByteArray("Ring 2, judge M. Okafor") << "not a picture";
        // An empty name gives a null image path, the case of a course with no picture set.
        QTest::newRow("no picture path") << "" << QByteArray("-") << "no picture to print";
        QTest::newRow("progressive JPEG of 3000 scans") << "scans.jpg" << progressiveJpegOfScans(3000) << "3000 passes";
        // Only compression and colour tags are given, so the TIFF lacks its width and length tags.
        QTest::newRow("TIFF without width and height") << "sizeless.tif" << tiffOfTags({{259, 1}, {262, 2}})
                                                       << "gives no width or height";
    }
    void unreadablePicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        // A null path, not the folder's path, stands for "no picture path".
        const QString path = name.isEmpty() ? QString() : m_folder->filePath(name);
        if (bytes != "-")
            m_folder->writeFile(name, bytes);
        CoursesWindow* courses = openCourses({path});
        pressPrintKey(courses);

        auto* window = WindowRegistry::instance().find<PrintCourseWindow>();
        QVERIFY(window && window->isVisible());
        QVERIFY(window->picture().isNull());
        // The report goes to the Courses window as exactly one printed line.
        QCOMPARE(courses->printedLines().size(), 1);
        QVERIFY2(courses->printedLines().constFirst().contains(said), qPrintable(courses->printedLines().constFirst()));
        // Also in a message box: the print window covers the Courses window's background.
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(Prompts::shownMessages().constFirst().text, courses->printedLines().constFirst());
        // The record is cleared so the emptiness checks below see only what the interactions after
        // this point caused.
        Prompts::clearRecord();

        // With no picture, a drag shows no selection, Crop and FlipRotate change nothing, and
        // Print opens no dialog and writes no file.
        drag(window->Picture1, QStringLiteral("p10,10 m100,100 r100,100"));
        QVERIFY(window->Selection->isHidden());
        QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        QTest::mouseClick(window->btnFlipRotate, Qt::LeftButton);
        Prompts::setNextPrintFile(m_folder->filePath(QStringLiteral("print.pdf")));
        QTest::mouseClick(window->btnPrint, Qt::LeftButton);
        QVERIFY(Prompts::shownPrinterDialogs().isEmpty());
        QVERIFY(!QFileInfo::exists(m_folder->filePath(QStringLiteral("print.pdf"))));
        QVERIFY(window->picture().isNull());
        QVERIFY(Prompts::shownMessages().isEmpty());
        // The file is read back to show that the failed load did not change it; "-" rows have no
        // file to read.
        if (bytes != "-")
            QCOMPARE(m_folder->readFile(name), bytes);
    }

    // A FIFO or a link to /dev/zero as the course's picture: the window opens at once, without
    // a picture, and the Courses window says why.
    void specialFilesAreNotRead_data()
    {
        // Each row is a file that is not a regular file and that a plain read could block on or
        // never finish.
        QTest::addColumn<SpecialFile>("kind");
        QTest::newRow("FIFO") << SpecialFile::Fifo;
        QTest::newRow("link to /dev/zero") << SpecialFile::LinkToZeroDevice;
    }
    void specialFilesAreNotRead()
    {
        QFETCH(SpecialFile, kind);
        const QString path = m_folder->filePath(QStringLiteral("course.jpg"));
        // A FIFO opened for reading with no writer would block, and /dev/zero never ends, so
        // opening the window at once shows neither was read.
        QVERIFY(makeSpecialFile(kind, path));
        CoursesWindow* courses = openCourses({path});
        pressPrintKey(courses);

        auto* window = WindowRegistry::instance().find<PrintCourseWindow>();
        QVERIFY(window && window->isVisible());
        QVERIFY(window->picture().isNull());
        QCOMPARE(courses->printedLines().size(), 1);
        // The report names the kind of file rather than a read error.
        QVERIFY2(courses->printedLines().constFirst().contains(QStringLiteral("device, pipe or socket")),
                 qPrintable(courses->printedLines().constFirst()));
    }

    // A multi-page TIFF cut short shows the pages before the cut, and the window says that the
    // others could not be read.
    void cutTiffSaysPagesAreMissing()
    {
        // Three frames of different sizes and colours; cutting off the last fifth of the bytes
        // leaves only the first two readable.
        const QByteArray tiff =
            multiPageTiff({filled(400, 300, 0xFFFF0000), filled(300, 400, 0xFF00FF00), filled(500, 500, 0xFF0000FF)});
        const QString path = writePicture(QStringLiteral("scan.tif"), tiff.left(tiff.size() * 4 / 5));
        PrintCourseWindow* window = openPrintWindow(path);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // HScroll1 counts pages from 1, so two readable frames give a maximum of 2.
        QCOMPARE(window->picture().frameCount(), 2);
        QCOMPARE(window->HScroll1->maximum(), 2);
        // Picture1 shows the first frame, 400 x 300.
        QCOMPARE(window->Picture1->size(), QSize(400, 300));
        // One message, naming the file, says that some of its pages could not be read.
        const QStringList said = messageTexts();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.constFirst().contains(QStringLiteral("Some pages of")) && said.constFirst().contains(QStringLiteral("scan.tif")),
                 qPrintable(said.constFirst()));
    }

    // Real mouse events over a 1000 x 800 picture, then Crop.
    void crop_data()
    {
        QTest::addColumn<QString>("path");
        // The margins are taken from the 1000 x 800 picture: for the first row the right margin is
        // 1000 - 600 = 400 and the bottom 800 - 450 = 350.
        QTest::addColumn<QMargins>("margins"); // cut off the left, top, right and bottom
        QTest::addColumn<QSize>("cropped");
        QTest::newRow("from 100,50 to 600,450") << "p100,50 m400,300 r600,450" << QMargins(100, 50, 400, 350)
                                                << QSize(500, 400);
        // The release point is held to the picture's edges, so the selection ends at 1000,800 and
        // cuts nothing from the right or bottom, leaving 900 x 750.
        QTest::newRow("released beyond the edges") << "p100,50 m1300,900 r1300,900" << QMargins(100, 50, 0, 0)
                                                   << QSize(900, 750);
        // A selection 10 pixels wide is too small to show, so Crop finds none and leaves the
        // picture whole.
        QTest::newRow("ten pixels is too little") << "p100,50 m600,450 r110,450" << QMargins() << QSize(1000, 800);
        // Dragging up and to the left makes no selection in this window, as the margins of zero
        // say.
        QTest::newRow("up and to the left") << "p600,450 m100,50 r100,50" << QMargins() << QSize(1000, 800);
    }
    void crop()
    {
        QFETCH(QString, path);
        QFETCH(QMargins, margins);
        QFETCH(QSize, cropped);
        PrintCourseWindow* window = openPrintWindow(filled(1000, 800, qRgb(0, 80, 190)));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        drag(window->Picture1, path);
        // An all-zero QMargins means no selection is expected to be visible.
        QCOMPARE(window->Selection->isVisible(), !margins.isNull());
        if (!margins.isNull())
            QCOMPARE(window->selection().cropMargins(QSize(1000, 800)), margins);

        QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        // Crop with no selection leaves the picture as it was.
        QCOMPARE(sizeOf(window->picture()), cropped);
        QCOMPARE(window->Picture1->size(), cropped);
        QVERIFY(window->Selection->isHidden());
        QVERIFY(Prompts::shownMessages().isEmpty());
        // The stored picture is never changed.
        QCOMPARE(QImage(window->imagePath()).size(), QSize(1000, 800));
    }

    // The turns and flips, and the crop, on the picture and on the page printed from it.
    void editsArePrinted_data()
    {
        QTest::addColumn<bool>("ninety");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("crop");
        // The counts come first as single digits, e.g. "2x3" then three rows of two colours.
        QTest::addColumn<QString>("blocks"); // columns x rows, then their colours
        QTest::newRow("as stored") << false << false << false << "" << "3x2 red teal green / blue purple yellow";
        // A 90-degree turn is clockwise: the stored left column, red over blue, becomes the top
        // row blue red.
        QTest::newRow("90") << true << false << false << "" << "2x3 blue red / purple teal / yellow green";
        QTest::newRow("horizontal") << false << true << false << "" << "3x2 green teal red / yellow purple blue";
        QTest::newRow("vertical") << false << false << true << "" << "3x2 blue purple yellow / red teal green";
        // The flip is applied after the turn, mirroring the rows of the turned picture.
        QTest::newRow("90 then horizontal") << true << true << false << ""
                                            << "2x3 red blue / teal purple / green yellow";
        // From 234,0 to 702,234 selects the second and third blocks of the top row, 468 x 234.
        QTest::newRow("cropped to two blocks") << false << false << false << "p234,0 r702,234" << "2x1 teal green";
        QTest::newRow("cropped, then flipped") << false << true << false << "p234,0 r702,234" << "2x1 green teal";
    }
    void editsArePrinted()
    {
        QFETCH(bool, ninety);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        QFETCH(QString, crop);
        QFETCH(QString, blocks);
        PrintCourseWindow* window = openPrintWindow(blockPicture());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Read before any edit, to show at the end that editing and printing leave the stored file
        // alone.
        const QByteArray stored = m_folder->readFile(QStringLiteral("course.png"));
        // Crop comes before the turn and flips, so the selection is given in the stored picture's
        // coordinates.
        if (!crop.isEmpty()) {
            drag(window->Picture1, crop);
            QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        }
        // The rotation option is always clicked, so 0 degrees is set explicitly too; nothing
        // changes until FlipRotate is pressed.
        clickChoice(ninety ? window->Option1_1 : window->Option1_0);
        if (horizontal)
            clickChoice(window->chkHorizontal);
        if (vertical)
            clickChoice(window->chkVertical);
        QTest::mouseClick(window->btnFlipRotate, Qt::LeftButton);

        // Only one digit each is read, at index 0 and 2, so this works for up to nine columns or
        // rows.
        const int columns = blocks.at(0).digitValue(), rows = blocks.at(2).digitValue();
        const QString colours = blocks.mid(4);
        // block is the side of one block in pixels, so the edited size follows from the counts.
        QCOMPARE(sizeOf(window->picture()), QSize(columns * block, rows * block));
        QCOMPARE(blocksOf(window->Picture1->pixmap().toImage(), columns, rows), colours);

        const QString pdf = printToPdf(window);
        QCOMPARE(PdfPages::pageCount(pdf), 1);
        QRect box;
        const QImage printed = printedPicture(pdf, &box);
        // The longer side prints 10440 twips and the other in proportion: 2 x 3 gives 6960 x
        // 10440.
        const QSizeF printSize = columns > rows ? QSizeF(10440, 10440.0 * rows / columns)
                                                : QSizeF(10440.0 * columns / rows, 10440);
        QVERIFY2(near(box, expectedBox(printSize)), qPrintable(describe(box)));
        QCOMPARE(blocksOf(printed, columns, rows), colours);
        QVERIFY(Prompts::shownMessages().isEmpty());
        QCOMPARE(m_folder->readFile(QStringLiteral("course.png")), stored);
    }

    // One landscape page, the picture where the page puts it; the window is as it was before.
    void printsToAPdfFile()
    {
        const QString path = writePicture(QStringLiteral("course.jpg"), encoded(filled(800, 600, qRgb(200, 0, 0)), "jpg"));
        CoursesWindow* courses = openCourses({path});
        pressPrintKey(courses);
        auto* window = WindowRegistry::instance().find<PrintCourseWindow>();
        // Read before printing, to compare with the file afterwards.
        const QByteArray stored = m_folder->readFile(QStringLiteral("course.jpg"));
        const QSize windowSize = window->size();
        // A selection on show is not printed.
        drag(window->Picture1, QStringLiteral("p100,100 r300,300"));
        QVERIFY(window->Selection->isVisible());

        const QString pdf = printToPdf(window, QStringLiteral("Ring 2 \"final\" Ærø.pdf"));
        // One dialog, titled and set to landscape by the window, is recorded for the one press of
        // Print.
        QCOMPARE(Prompts::shownPrinterDialogs().size(), 1);
        QCOMPARE(Prompts::shownPrinterDialogs().constFirst().title, QStringLiteral("Print Course"));
        QCOMPARE(Prompts::shownPrinterDialogs().constFirst().orientation, QPageLayout::Landscape);
        QVERIFY(Prompts::shownMessages().isEmpty());

        QCOMPARE(PdfPages::pageCount(pdf), 1);
        const QImage page = PdfPages::firstPage(pdf, 72);
        // A landscape page renders wider than tall.
        QVERIFY(page.width() > page.height());
        const QRect box = PdfPages::inkBox(page);
        // 800 x 600 prints at 10440 x 7830 twips, 522 x 391.5 dots from 36,50.
        QVERIFY2(near(box, expectedBox(QSizeF(10440, 7830))), qPrintable(describe(box)));
        // The middle of the inked box is red, so the picture, not the selection, fills it.
        QCOMPARE(colourName(page.pixel(box.center())), QStringLiteral("red"));
        // The picture goes as it is: 800 x 600 is coarser than the printer.
        QCOMPARE(PdfPages::pictureSizes(pdf), QList<QSize>{QSize(800, 600)});

        // Everything the print hid is back, both grid buttons now in sight and still disabled.
        QCOMPARE(window->size(), windowSize);
        for (const QString& name : hiddenWhilePrinting(window))
            QVERIFY2(window->findChild<QWidget*>(name)->isVisible(), qPrintable(name));
        // Both grid buttons are now visible but disabled, unlike before the print, when Remove
        // Grid was hidden.
        QVERIFY(!window->btnGrid->isEnabled() && !window->btnNoGrid->isEnabled());
        QVERIFY(window->palette().color(QPalette::Window) != QColor(Qt::white));
        // A click on the disabled Remove Grid must do nothing and show nothing.
        QTest::mouseClick(window->btnNoGrid, Qt::LeftButton);
        QVERIFY(Prompts::shownMessages().isEmpty());

        // Nothing of the course changed.
        QCOMPARE(m_folder->readFile(QStringLiteral("course.jpg")), stored);
        // Field 7 of the Courses window still holds the picture's path, and the library still has
        // one course.
        QCOMPARE(courses->fieldText(7), path);
        QCOMPARE(courses->adoPrimaryRS.recordCount(), 1);
    }

    // A course printed to a PDF file through the print window, loaded back with the toolbar's
    // Load: the page arrives landscape, whole and the right way up, the course where the print
    // put it, and is kept at 600 dots to the inch.
    void printedCourseLoadsBackAsItsPage()
    {
        // Red, with a blue square near its top left corner to tell a turn or flip.
        QImage picture = filled(800, 600, blockColours.value(QStringLiteral("red")));
        {
            QPainter painter(&picture);
            // The square covers 100 to 200 of an 800 x 600 picture, so its centre is 3/16 of the
            // width and 1/4 of the height from the top left.
            painter.fillRect(QRect(100, 100, 100, 100), QColor::fromRgb(blockColours.value(QStringLiteral("blue"))));
        }
        const QString path = writePicture(QStringLiteral("course.png"), encoded(picture, "png"));
        CoursesWindow* courses = openCourses({path});
        pressPrintKey(courses);
        auto* window = WindowRegistry::instance().find<PrintCourseWindow>();
        QVERIFY(window);
        const QString pdf = printToPdf(window, QStringLiteral("Printed course.pdf"));
        QVERIFY(Prompts::shownMessages().isEmpty());
        // The print window is closed before Load, so the only window found afterwards is the one
        // Load opens.
        window->close();

        // Load's scaling reads the shared divisor, which the test must set, as start-up is not run
        // here.
        shared.ScaleDivisor = 20; // as start-up sets it
        Prompts::setNextFileName(pdf);
        QAction* load = courses->Toolbar1->button(QStringLiteral("Load"));
        QTest::mouseClick(courses->Toolbar1->widgetForAction(load), Qt::LeftButton);
        auto* loaded = WindowRegistry::instance().find<LoadImageWindow>();
        // If Load opened no window, the messages it gave explain why.
        QVERIFY2(loaded, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        const QImage shown = loaded->WorkImage.picture();
        // A4 landscape, 842 x 595 points, fitted to the window's 702 x 574 pixels.
        QCOMPARE(shown.size(), QSize(702, 497));
        const double scale = shown.width() / 842.0;
        const QRect box = PdfPages::inkBox(shown);
        const QRectF printed = expectedBox(QSizeF(10440, 7830));
        // The print's box in points is scaled the same way, from page points to the pixels shown.
        const QRectF expected(printed.topLeft() * scale, printed.size() * scale);
        QVERIFY2(near(box, expected), qPrintable(describe(box)));
        QCOMPARE(colourName(shown.pixel(box.center())), QStringLiteral("red"));
        // The square an eighth of the way in from the picture's top left corner, not another's.
        const QPoint square(box.x() + box.width() * 3 / 16, box.y() + box.height() / 4);
        QCOMPARE(colourName(shown.pixel(square)), QStringLiteral("blue"));
        // The same point mirrored across the width and the height must be red, proving the picture
        // was neither flipped nor turned.
        QCOMPARE(colourName(shown.pixel(box.right() - box.width() * 3 / 16, box.y() + box.height() / 4)),
                 QStringLiteral("red"));
        QCOMPARE(colourName(shown.pixel(box.x() + box.width() * 3 / 16, box.bottom() - box.height() / 4)),
                 QStringLiteral("red"));

        const QString stored = m_folder->filePath(QStringLiteral("Printed course.jpg"));
        Prompts::setNextFileName(stored, 1);
        QTest::mouseClick(loaded->btnSaveStore, Qt::LeftButton);
        QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('\n'))));
        // The full-resolution copy is the page at 600 dots to the inch, 600/72 dots per point: 842
        // x 595 points become 7017 x 4959, rounded up.
        QCOMPARE(QImageReader(FullResolution::pathFor(stored)).size(), QSize(7017, 4959));
    }

    // A 6-megapixel scan goes to the page scaled to what the paper shows, not whole.
    void largePicturePrintsSmall()
    {
        // A pale picture with a thick black frame, 3000 x 2000 pixels.
        QImage scan = filled(3000, 2000, qRgb(250, 250, 245));
        QPainter painter(&scan);
        painter.setPen(QPen(Qt::black, 12));
        painter.drawRect(100, 100, 2800, 1800);
        // The painter is ended before the picture is encoded and handed on.
        painter.end();
        PrintCourseWindow* window = openPrintWindow(scan);
        // The window shows the picture at full size, while the page gets a scaled copy.
        QCOMPARE(window->Picture1->size(), QSize(3000, 2000));

        const QString pdf = printToPdf(window);
        QCOMPARE(PdfPages::pageCount(pdf), 1);
        // 3000 x 2000 prints at 10440 x 6960 twips; at 300 pixels to the inch that is 2175 x 1450.
        QCOMPARE(PdfPages::pictureSizes(pdf), QList<QSize>{QSize(2175, 1450)});
    }

    // The frame selector picks the frame shown and printed; edits keep it.
    void multiPageTiffPrintsItsActiveFrame()
    {
        const QString path = writePicture(
            QStringLiteral("scan.tif"),
            multiPageTiff({filled(400, 300, 0xFFFF0000), filled(300, 400, 0xFF00FF00), filled(500, 500, 0xFF0000FF)}));
        PrintCourseWindow* window = openPrintWindow(path);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The frame selector is shown only for a picture with more than one frame; it counts from
        // 1 to the number of frames.
        QVERIFY(window->HScroll1->isVisible());
        QCOMPARE(window->HScroll1->minimum(), 1);
        QCOMPARE(window->HScroll1->maximum(), 3);
        QCOMPARE(window->HScroll1->value(), 1);

        // Frame 2 is the 300 x 400 green one.
        window->HScroll1->setValue(2);
        QCOMPARE(window->picture().activeFrame(), 2);
        QCOMPARE(window->Picture1->size(), QSize(300, 400));
        QCOMPARE(colourName(window->Picture1->pixmap().toImage().pixel(150, 200)), QStringLiteral("green"));

        drag(window->Picture1, QStringLiteral("p20,20 m200,300 r200,300"));
        // Cropping from 20,20 to 200,300 on frame 2 leaves 180 x 280, and frame 2 stays the active
        // one.
        QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        QCOMPARE(window->picture().activeFrame(), 2);
        QCOMPARE(window->HScroll1->value(), 2);
        QCOMPARE(window->Picture1->size(), QSize(180, 280));

        const QString pdf = printToPdf(window);
        QRect box;
        const QImage printed = printedPicture(pdf, &box);
        // A portrait crop prints 10440 twips tall and 180/280 of that wide.
        QVERIFY2(near(box, expectedBox(QSizeF(10440.0 * 180 / 280, 10440))), qPrintable(describe(box)));
        QCOMPARE(blocksOf(printed, 1, 1), QStringLiteral("green"));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Cancel prints nothing, also with a printer set to write a file; a second press of Print
    // gets a dialog of its own.
    void cancelPrintsNothing()
    {
        PrintCourseWindow* window = openPrintWindow(blockPicture());
        // The first print answers its dialog with a file, which is then removed so any later print
        // would be seen.
        const QString pdf = printToPdf(window);
        QVERIFY(QFile::remove(pdf));

        // No answer is set for this press or the next, so both dialogs end cancelled.
        QTest::mouseClick(window->btnPrint, Qt::LeftButton); // unanswered: cancelled
        QTest::mouseClick(window->btnPrint, Qt::LeftButton);
        // Three dialogs in all: the first print and the two cancelled presses, each with its own
        // dialog.
        QCOMPARE(Prompts::shownPrinterDialogs().size(), 3);
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(Prompts::shownMessages().isEmpty());
        // After a cancel, every control hidden for printing is in sight again.
        for (const QString& name : hiddenWhilePrinting(window))
            QVERIFY2(window->findChild<QWidget*>(name)->isVisible(), qPrintable(name));
    }

    // A PDF file that cannot be written says so; a file of that name is left whole, and the
    // window prints again afterwards.
    void pdfFileFailures_data()
    {
        // The file to print to, what goes wrong while writing, and words the message must contain.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("said");
        // The folder missing is checked without any trouble set; the file's folder alone makes it
        // fail.
        QTest::newRow("folder missing") << "missing/print.pdf" << "" << "does not exist";
        QTest::newRow("disk full half-way") << "print.pdf" << "disk full" << "print.pdf";
        QTest::newRow("folder not writable") << "print.pdf" << "read-only" << "print.pdf";
    }
    void pdfFileFailures()
    {
        QFETCH(QString, target);
        QFETCH(QString, trouble);
        QFETCH(QString, said);
        // A large green picture is used, so the PDF written is large.
        PrintCourseWindow* window = openPrintWindow(filled(2000, 1500, qRgb(40, 160, 40)), "png");
        // An older file under the name print.pdf must survive each failure unchanged.
        m_folder->writeFile(QStringLiteral("print.pdf"), "last week's print");

        {
            // Writing stops after 16 KB, as on a full disk.
            std::unique_ptr<FileSizeLimit> diskFull;
            // Each limit is held in its own pointer and lifted when the block ends, so the checks
            // and the second print below run without it.
            std::unique_ptr<ReadOnlyFolder> readOnly;
            if (trouble == QLatin1String("disk full")) {
                diskFull = std::make_unique<FileSizeLimit>(16 * 1024);
                // A limit that cannot be set would make the row prove nothing, so it fails at
                // once.
                QVERIFY(diskFull->isSet());
            } else if (trouble == QLatin1String("read-only")) {
                readOnly = std::make_unique<ReadOnlyFolder>(m_folder->path());
                QVERIFY(readOnly->isSet());
            }
            printToPdf(window, target);
        }

        // Exactly one message names the failure; for the last two rows it names the file.
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(messageTexts().constFirst().contains(said), qPrintable(messageTexts().constFirst()));
        // The old print.pdf still has its first contents, for the missing-folder row as for the
        // others.
        QCOMPARE(m_folder->readFile(QStringLiteral("print.pdf")), QByteArray("last week's print"));
        QVERIFY(window->btnPrint->isVisible());

        // With the limits lifted the window prints again, proving the failure left it usable.
        const QString pdf = printToPdf(window, QStringLiteral("again.pdf"));
        QCOMPARE(PdfPages::pageCount(pdf), 1);
    }

    // Print pressed for another course brings the open window forward with its first picture.
    void windowKeepsItsFirstCourse()
    {
        const QString first = writePicture(QStringLiteral("a.png"), encoded(filled(300, 200, 0xFFFF0000), "png"));
        const QString second = writePicture(QStringLiteral("b.png"), encoded(filled(200, 300, 0xFF0000FF), "png"));
        CoursesWindow* courses = openCourses({first, second});
        pressPrintKey(courses);
        auto* window = WindowRegistry::instance().find<PrintCourseWindow>();
        QCOMPARE(window->imagePath(), first);
        // Hiding the window, not closing it, keeps it in the registry.
        window->hide();

        // Moving to the next course changes field 7 to the second picture's path.
        QTest::mouseClick(courses->cmdNext, Qt::LeftButton);
        QCOMPARE(courses->fieldText(7), second);
        pressPrintKey(courses);
        // The same window is found again, shown, and still on the first course's picture and size.
        QCOMPARE(WindowRegistry::instance().find<PrintCourseWindow>(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->imagePath(), first);
        QCOMPARE(window->Picture1->size(), QSize(300, 200));
    }

    // Printed through CUPS for real: the queue on the PDF printer, and the PDF it writes.
    void printsThroughTheSystemsPrinter()
    {
        // Without a PDF printing queue on this system the test is skipped with the reason given.
        if (const QString why = CupsPdfQueue::unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The token is a random 32-bit value as 8 hex digits, zero padded; the picture's file name
        // carries it so the queue's PDF can be found by it.
        const QString token = QStringLiteral("kestrovaprint%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                      QLatin1Char('0'));
        // Old PDFs with the token are removed first, so the one found afterwards is from this
        // print.
        CupsPdfQueue::removePdfs(token);
        PrintCourseWindow* window = openPrintWindow(
            writePicture(token + QStringLiteral(".png"), encoded(blockPicture(), "png")));
        // A vertical flip swaps the rows, so the printed order shows the edit reached the queue.
        clickChoice(window->chkVertical);
        QTest::mouseClick(window->btnFlipRotate, Qt::LeftButton);

        // The dialog is answered with the queue by name, so the job goes through the printing
        // system and not to a file.
        Prompts::setNextPrinter(CupsPdfQueue::name);
        QTest::mouseClick(window->btnPrint, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList());
        const QString pdf = CupsPdfQueue::waitForPdf(token);
        QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
        // The PDF the queue wrote is removed when the test returns, on a failed check as well.
        const auto removePdf = qScopeGuard([&] { QFile::remove(pdf); });

        QCOMPARE(PdfPages::pageCount(pdf), 1);
        QRect box;
        const QImage printed = printedPicture(pdf, &box);
        // A 3 x 2 picture prints at 10440 x 6960 twips.
        QVERIFY2(near(box, expectedBox(QSizeF(10440, 6960))), qPrintable(describe(box)));
        QCOMPARE(blocksOf(printed, 3, 2), QStringLiteral("blue purple yellow / red teal green"));
    }

    // A stopped printer would hold the job without a word, and one that refuses jobs loses it:
    // both say so, a stopped one with the reason it gives, and nothing waits in the queue.
    void printerThatCannotPrint_data()
    {
        // The command that stops the queue, its arguments, the command that restarts it, and words
        // the message must contain.
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("restart");
        QTest::addColumn<QString>("said");
        QTest::newRow("stopped") << "cupsdisable" << QStringList() << "cupsenable" << "is stopped";
        QTest::newRow("stopped with a reason") << "cupsdisable" << QStringList{"-r", "Out of paper"} << "cupsenable"
                                               << "is stopped (Out of paper)";
        QTest::newRow("refusing jobs") << "cupsreject" << QStringList() << "cupsaccept" << "did not take the job";
    }
    void printerThatCannotPrint()
    {
        QFETCH(QString, stop);
        QFETCH(QStringList, options);
        QFETCH(QString, restart);
        QFETCH(QString, said);
        if (const QString why = CupsPdfQueue::unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        PrintCourseWindow* window = openPrintWindow(blockPicture());
        // The queue's waiting jobs are counted first, to show afterwards that none of this print's
        // stayed behind.
        const int pendingBefore = CupsPdfQueue::pendingJobs();
        // Stopping or refusing the queue may need rights the user lacks; then the test is skipped
        // rather than failed.
        if (!CupsPdfQueue::command(stop, options))
            QSKIP(qPrintable(stop + QStringLiteral(" was refused: this user may not manage the queue.")));
        // The queue is restarted when the test returns, whatever its result.
        const auto restartQueue = qScopeGuard([&] { CupsPdfQueue::command(restart); });

        Prompts::setNextPrinter(CupsPdfQueue::name);
        QTest::mouseClick(window->btnPrint, Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        // The message names the queue as well as what is wrong with it.
        QVERIFY2(messageTexts().constFirst().contains(CupsPdfQueue::name), qPrintable(messageTexts().constFirst()));
        QVERIFY2(messageTexts().constFirst().contains(said), qPrintable(messageTexts().constFirst()));
        QVERIFY(CupsPdfQueue::pendingJobs() <= pendingBefore); // no job of ours waits
        QVERIFY(window->btnPrint->isVisible());
    }

    // With the printing service out of reach (its socket gone, as when cupsd is not running),
    // printing says so.
    void noPrintingService()
    {
        PrintCourseWindow* window = openPrintWindow(blockPicture());
        // Pointing the printing library at a socket that does not exist gives the same failure as
        // a service that is not running.
        cupsSetServer("/nonexistent/kestrova/cups.sock");
        // Passing null restores the default server when the test returns, so later tests reach the
        // service again.
        const auto reconnect = qScopeGuard([] { cupsSetServer(nullptr); });

        Prompts::setNextPrinter(CupsPdfQueue::name);
        QTest::mouseClick(window->btnPrint, Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(messageTexts().constFirst().contains(QStringLiteral("(CUPS) is not running")),
                 qPrintable(messageTexts().constFirst()));
        // After the failure the Print button is in sight again.
        QVERIFY(window->btnPrint->isVisible());
    }

    // The queue named in the tests is ready, and a name the system does not know is reported as
    // not known.
    void unknownPrinter()
    {
        if (const QString why = CupsPdfQueue::unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(PrintQueue::whyNotReady(CupsPdfQueue::name).isEmpty());
        QVERIFY(PrintQueue::whyNotReady(QStringLiteral("KestrovaNoSuchPrinter")).contains(QStringLiteral("not known")));
    }
};

// Generates the main function that runs every slot of TestPrintCourse.
QTEST_MAIN(TestPrintCourse)
#include "TestPrintCourse.moc"
