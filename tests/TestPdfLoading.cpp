// A PDF chosen with the toolbar's Load: its page in the Load Image window, kept at full
// resolution when stored, its password asked for, and the documents refused with a message.
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/FullResolution.h"
#include "imaging/CornerHandles.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScratchImages.h"
#include "imaging/SheetFlattening.h"
#include "imaging/SourceEdits.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPageChooser.h"
#include "pdf/PdfPasswordDialog.h"
#include "support/MadePdfs.h"
#include "support/PhotographedMap.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Where the black square of a made course map lies, in parts of the picture's width and height.
QRectF squareOn(const QImage& page)
{
    QRect box;
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height() / 3; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width() / 2; ++x) {
            if (qRed(line[x]) < 60 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    return QRectF(double(box.x()) / page.width(), double(box.y()) / page.height(), double(box.width()) / page.width(),
                  double(box.height()) / page.height());
}

// How many red marks a made course map has along its bottom edge: its page number.
int marksOn(const QImage& page)
{
    const int line = page.height() - page.width() / 10 + page.width() / 80;
    int marks = 0;
    bool inMark = false;
    for (int x = 0; x < page.width(); ++x) {
        const QRgb pixel = page.pixel(x, line);
        const bool red = qRed(pixel) > 200 && qGreen(pixel) < 80;
        marks += red && !inMark;
        inMark = red;
    }
    return marks;
}

// The box around the black pixels of a made course map: its square, wherever a turn or flip put it.
QRect blackBox(const QImage& page)
{
    QRect box;
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (qRed(line[x]) < 60 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Crops the Load Image window's picture to the rectangle by dragging over it, then turns and
// flips it, as a person does.
void cropAndTurn(LoadImageWindow* window, const QRect& cut, bool quarterTurn, bool horizontally, bool vertically)
{
    const QPoint end = cut.topLeft() + QPoint(cut.width(), cut.height());
    QTest::mousePress(window->Picture1, Qt::LeftButton, {}, cut.topLeft());
    QTest::mouseMove(window->Picture1, end);
    QTest::mouseRelease(window->Picture1, Qt::LeftButton, {}, end);
    QTest::mouseClick(window->btnCrop, Qt::LeftButton);
    QTest::mouseClick(quarterTurn ? window->Option1_2 : window->Option1_0, Qt::LeftButton);
    window->chkHorizontal->setChecked(horizontally);
    window->chkVertical->setChecked(vertically);
    QTest::mouseClick(window->btnFlipRotate, Qt::LeftButton);
}

// Every file under the folder with its size, to tell that nothing was written.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        files << file.filePath() + QLatin1Char(' ') + QString::number(file.size());
    }
    files.sort();
    return files;
}

// Answers the password dialog with the password, as a person types it and presses OK; the
// dialog's words about why it asks are kept.
std::function<void(QDialog&)> typePassword(const QString& password, QStringList* why = nullptr)
{
    return [password, why](QDialog& dialog) {
        auto* asked = qobject_cast<PdfPasswordDialog*>(&dialog);
        if (!asked) {
            dialog.reject();
            return;
        }
        if (why)
            *why << asked->lblWhy->text();
        QTest::keyClicks(asked->txtPassword, password);
        QTest::keyClick(asked->txtPassword, Qt::Key_Return);
    };
}

}

class TestPdfLoading : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    CoursesWindow* m_courses = nullptr;

    CoursesWindow* openCourses()
    {
        {
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            if (!insert.exec(QStringLiteral("insert into Courses (Filename) values ('Agility A.jpg')")))
                qFatal("cannot make the library");
        }
        m_courses = WindowRegistry::instance().show<CoursesWindow>();
        return m_courses;
    }

    LoadImageWindow* loadFromToolbar(const QString& path)
    {
        Prompts::setNextFileName(path);
        QAction* load = m_courses->Toolbar1->button(QStringLiteral("Load"));
        QTest::mouseClick(m_courses->Toolbar1->widgetForAction(load), Qt::LeftButton);
        return WindowRegistry::instance().find<LoadImageWindow>();
    }

    QString mapsFolder() const { return m_folder->filePath(QStringLiteral("maps")); }

    QString writeMaps(const QString& name, const QList<QPageSize>& pages)
    {
        QDir().mkpath(mapsFolder());
        const QString path = mapsFolder() + QLatin1Char('/') + name;
        if (!MadePdfs::writeCourseMaps(path, pages))
            qFatal("cannot write the PDF");
        return path;
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        shared.ScaleDivisor = 20; // as start-up sets it
        openCourses();
    }

    void cleanup()
    {
        m_courses = nullptr;
        m_folder.reset();
    }

    void onePagePdfBecomesACourseAtFullResolution()
    {
        const QString pdf = writeMaps(QStringLiteral("Jumpers 3.pdf"), {QPageSize(QPageSize::Letter)});
        LoadImageWindow* window = loadFromToolbar(pdf);
        QVERIFY2(window, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QVERIFY(messageTexts().isEmpty());
        QCOMPARE(shared.PendingFilename, QStringLiteral("Jumpers 3.jpg"));

        // The page fitted to the window, whole and the right way up.
        const QImage shown = window->WorkImage.picture();
        QVERIFY(!shown.isNull());
        QVERIFY2(qAbs(double(shown.width()) / shown.height() - 8.5 / 11) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
        QVERIFY(qAbs(squareOn(shown).x() - 0.1) < 0.01);

        const QString stored = shared.ImagePath + QStringLiteral("/Jumpers 3.jpg");
        Prompts::setNextFileName(stored, 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(QImageReader(stored).size(), shown.size());

        // The full-resolution copy is the page at 600 dots to the inch.
        QImageReader reader(FullResolution::pathFor(stored));
        const QImage full = reader.read();
        QCOMPARE(full.size(), QSize(5100, 6600));
        const QRectF square = squareOn(full);
        QVERIFY(qAbs(square.x() - 0.1) < 0.002 && qAbs(square.width() - 0.1) < 0.002);
    }

    // The page is shown drawn at the window's size, and drawn again at 600 dots to the inch only
    // when it is saved: the copy kept is that page cut, turned and flipped as the view was.
    void fullResolutionFollowsTheView_data()
    {
        QTest::addColumn<bool>("quarterTurn");
        QTest::addColumn<bool>("horizontally");
        QTest::addColumn<bool>("vertically");
        QTest::newRow("cropped") << false << false << false;
        QTest::newRow("cropped, turned and flipped") << true << true << false;
        QTest::newRow("cropped, upside down") << false << false << true;
    }

    void fullResolutionFollowsTheView()
    {
        QFETCH(bool, quarterTurn);
        QFETCH(bool, horizontally);
        QFETCH(bool, vertically);
        const QString pdf = writeMaps(QStringLiteral("Jumpers 3.pdf"), {QPageSize(QPageSize::Letter)});
        LoadImageWindow* window = loadFromToolbar(pdf);
        QVERIFY2(window, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        const QSize shown(window->WorkImage.width(), window->WorkImage.height());
        // Letter fitted to the window's 702 x 574 pixels, and drawn at that size: the page that
        // came to the window is no larger.
        QCOMPARE(shown, QSize(444, 574));
        QCOMPARE(QImageReader(scratchImagePath(ScratchImage::Unedited)).size(), shown);
        const QRect cut(20, 30, 300, 400);
        cropAndTurn(window, cut, quarterTurn, horizontally, vertically);
        const QString stored = shared.ImagePath + QStringLiteral("/Jumpers 3.jpg");
        Prompts::setNextFileName(stored, 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QVERIFY2(m_courses->lblStatus->toolTip().isEmpty(), qPrintable(m_courses->lblStatus->toolTip()));

        const QImage full = QImage(FullResolution::pathFor(stored)).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!full.isNull());
        // The cut at 600 dots to the inch (5100 pixels across where 444 were shown), to within
        // the rounding to whole pixels at either scale.
        const double scale = 5100.0 / 444;
        const QSize cutThere = QSize(int(std::lround(cut.width() * scale)), int(std::lround(cut.height() * scale)));
        const QSize expectedSize = quarterTurn ? cutThere.transposed() : cutThere;
        QVERIFY2(qAbs(full.width() - expectedSize.width()) <= 4 && qAbs(full.height() - expectedSize.height()) <= 4,
                 qPrintable(QStringLiteral("%1 x %2").arg(full.width()).arg(full.height())));
        // The square, a tenth of the page's width, is 510 pixels at 600 dots to the inch.
        const QRect square = blackBox(full);
        QVERIFY2(qAbs(square.width() - 510) <= 3 && qAbs(square.height() - 510) <= 3,
                 qPrintable(QStringLiteral("%1 x %2").arg(square.width()).arg(square.height())));
        if (!quarterTurn && !horizontally && !vertically) {
            QVERIFY2(qAbs(square.x() - (510 - cut.x() * scale)) <= 4 && qAbs(square.y() - (510 - cut.y() * scale)) <= 4,
                     qPrintable(QStringLiteral("square at %1, %2").arg(square.x()).arg(square.y())));
        }

        // Pixel for pixel, the page at 600 dots to the inch with the view's edits followed on it.
        const QImage page = PdfDocument::pageAt(pdf, 1, 600).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(page.size(), QSize(5100, 6600));
        SourceEdits edits(page.size(), shown);
        edits.crop(QMargins(cut.left(), cut.top(), shown.width() - 1 - cut.right(), shown.height() - 1 - cut.bottom()));
        edits.rotateFlip(quarterTurn ? 90 : 0, horizontally, vertically);
        QCOMPARE(full, edits.orient(page.copy(edits.keptRect())).convertToFormat(QImage::Format_RGB32));
    }

    // A PDF page that is a phone's photo of a map straightens as the photo file would: the
    // sheet's corners found on the page shown, the page warped flat to its paper and its light
    // evened out, and the full-resolution copy the page at 600 dots to the inch straightened alike.
    void photoOnAPageStraightens()
    {
        // Letter at 150 dots to the inch, an A4 map lying on a table in it, seen from the side.
        const QSize photoSize(1275, 1650);
        const Straighten::Corners placed{QPointF(240, 180), QPointF(1050, 220), QPointF(1140, 1480),
                                         QPointF(150, 1450)};
        const QByteArray jpeg = photographedJpeg(drawnCourseMap(QSize(827, 1169)), photoSize, placed);
        QDir().mkpath(mapsFolder());
        const QString pdf = mapsFolder() + QStringLiteral("/Snooker photo.pdf");
        QVERIFY(MadePdfs::writeFile(pdf, MadePdfs::photoPage(jpeg, photoSize)));
        LoadImageWindow* window = loadFromToolbar(pdf);
        QVERIFY2(window, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        const int shownWidth = window->WorkImage.width();
        const double scale = double(shownWidth) / photoSize.width();
        QVERIFY(scale < 1);

        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        QVERIFY(window->Corners->isVisible());
        QVERIFY(window->lblSheet->isHidden());
        const Straighten::Corners found = window->Corners->corners();
        for (size_t i = 0; i < 4; ++i)
            QVERIFY2(QLineF(found[i], placed[i] * scale).length() <= 3,
                     qPrintable(QStringLiteral("corner %1 at %2,%3").arg(i).arg(found[i].x()).arg(found[i].y())));
        QTest::mouseClick(window->chkEvenLight, Qt::LeftButton, {}, QPoint(6, window->chkEvenLight->height() / 2));
        QVERIFY(window->chkEvenLight->isChecked());
        QTest::mouseClick(window->btnStraighten, Qt::LeftButton);
        QVERIFY(window->Corners->isHidden());
        const QImage straight = window->WorkImage.picture();
        QCOMPARE(straight.size(), Straighten::flatSize(found, Straighten::Paper::A4));

        const QString stored = shared.ImagePath + QStringLiteral("/Snooker photo.jpg");
        Prompts::setNextFileName(stored, 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('\n'))));
        const QImage full = QImage(FullResolution::pathFor(stored)).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!full.isNull());
        // The page at 600 dots to the inch is four times the photo's 150: the sheet as long as
        // the found corners' there, in A4's proportions.
        Straighten::Corners atFull;
        for (size_t i = 0; i < 4; ++i)
            atFull[i] = found[i] * (5100.0 / shownWidth);
        const QSize expected = Straighten::flatSize(atFull, Straighten::Paper::A4);
        QVERIFY2(qAbs(full.width() - expected.width()) <= expected.width() / 100
                     && qAbs(full.height() - expected.height()) <= expected.height() / 100,
                 qPrintable(QStringLiteral("%1 x %2, expected %3 x %4").arg(full.width()).arg(full.height())
                                .arg(expected.width()).arg(expected.height())));
        // Paper all round, evened out to white: no table left at the edges, as far in as the
        // corners could be put on the page shown (a few of its pixels, each a dozen here).
        const int in = int(std::ceil(3 * 5100.0 / shownWidth));
        for (const QPoint& edge : {QPoint(in, full.height() / 2), QPoint(full.width() - 1 - in, full.height() / 2),
                                   QPoint(full.width() / 2, in), QPoint(full.width() / 2, full.height() - 1 - in)})
            QVERIFY2(qGray(full.pixel(edge)) > 200,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(qGray(full.pixel(edge))).arg(edge.x()).arg(edge.y())));
    }

    // The page is drawn again at Save: a file changed meanwhile gives the course without a
    // full-resolution copy, and says why, rather than another page's pixels.
    void pdfChangedBeforeSaveKeepsNoCopy()
    {
        const QString pdf = writeMaps(QStringLiteral("Jumpers 3.pdf"), {QPageSize(QPageSize::Letter)});
        LoadImageWindow* window = loadFromToolbar(pdf);
        QVERIFY2(window, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QVERIFY(MadePdfs::writeCourseMaps(pdf, {QPageSize(QPageSize::A4), QPageSize(QPageSize::A3)}));
        const QString stored = shared.ImagePath + QStringLiteral("/Jumpers 3.jpg");
        Prompts::setNextFileName(stored, 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo::exists(stored));
        QVERIFY(!QFileInfo::exists(FullResolution::pathFor(stored)));
        QCOMPARE(m_courses->lblStatus->text(), QStringLiteral("No full-resolution copy"));
        QVERIFY2(m_courses->lblStatus->toolTip().contains(QStringLiteral("has changed since it was loaded")),
                 qPrintable(m_courses->lblStatus->toolTip()));
    }

    // A file dragged from a file manager onto the Courses window's picture opens as Load opens
    // it; what Load does not open is refused before it is let go, and nothing opens.
    void droppedFileOpensAsLoadDoes_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("a PDF") << QStringList{QStringLiteral("Jumpers 3.pdf")} << true << "Jumpers 3.jpg";
        QTest::newRow("a picture") << QStringList{QStringLiteral("Snooker.png")} << true << "Snooker.png";
        QTest::newRow("a PDF named as a picture") << QStringList{QStringLiteral("Gamblers.jpg")} << true << "Gamblers.jpg";
        QTest::newRow("a text file") << QStringList{QStringLiteral("notes.txt")} << false << "";
        QTest::newRow("two files") << QStringList{QStringLiteral("Jumpers 3.pdf"), QStringLiteral("Snooker.png")}
                                   << false << "";
    }

    void droppedFileOpensAsLoadDoes()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, taken);
        QFETCH(QString, proposed);
        QDir().mkpath(mapsFolder());
        QList<QUrl> urls;
        for (const QString& name : names) {
            const QString path = mapsFolder() + QLatin1Char('/') + name;
            if (name.endsWith(QLatin1String(".pdf")) || name.startsWith(QLatin1String("Gamblers")))
                QVERIFY(MadePdfs::writeCourseMaps(path, {QPageSize(QPageSize::Letter)}));
            else if (name.endsWith(QLatin1String(".png")))
                QVERIFY(QImage(800, 600, QImage::Format_RGB32).save(path));
            else
                QVERIFY(MadePdfs::writeFile(path, "Judge: A. Example\n"));
            urls << QUrl::fromLocalFile(path);
        }
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = m_courses->imgCourse;
        const QPointF where = QPointF(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCoreApplication::processEvents();

        auto* window = WindowRegistry::instance().find<LoadImageWindow>();
        QCOMPARE(window != nullptr, taken);
        QVERIFY2(messageTexts().isEmpty(), qPrintable(messageTexts().join(QLatin1Char('\n'))));
        if (!taken)
            return;
        QVERIFY(!window->WorkImage.isNull());
        QCOMPARE(shared.PendingFilename, proposed);
        QCOMPARE(shared.PendingImagePath, mapsFolder() + QLatin1Char('/') + names.constFirst());
    }

    // Three pages: the chooser shows them, the arrow keys move to the third and Enter opens it.
    void pageChosenByKeyboard()
    {
        const QString pdf = writeMaps(QStringLiteral("Weekend.pdf"), {QPageSize(QPageSize::Letter),
                                                                       QPageSize(QPageSize::A4), QPageSize(QPageSize::A3)});
        QStringList items;
        QString caption;
        Prompts::setNextDialogAnswer([&](QDialog& dialog) {
            auto* chooser = qobject_cast<PdfPageChooser*>(&dialog);
            if (!chooser) {
                dialog.reject();
                return;
            }
            caption = chooser->windowTitle();
            for (int row = 0; row < chooser->lstPages->count(); ++row) {
                QListWidgetItem* item = chooser->lstPages->item(row);
                if (!item->icon().isNull())
                    items << item->data(Qt::AccessibleTextRole).toString();
            }
            chooser->lstPages->setFocus();
            QTest::keyClick(chooser->lstPages, Qt::Key_Right);
            QTest::keyClick(chooser->lstPages, Qt::Key_Right);
            QTest::keyClick(chooser->lstPages, Qt::Key_Return);
        });
        LoadImageWindow* window = loadFromToolbar(pdf);
        QVERIFY2(window, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(Prompts::shownDialogs(), QStringList{QStringLiteral("dlgPdfPages")});
        QCOMPARE(caption, QStringLiteral("Choose Pages"));
        QCOMPARE(items, QStringList({QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Page 3")}));
        // The third page, A3, by its shape and its three marks.
        const QImage shown = window->WorkImage.picture();
        QVERIFY2(qAbs(double(shown.width()) / shown.height() - 842.0 / 1191) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
        QCOMPARE(marksOn(shown), 3);
        QCOMPARE(shared.PendingFilename, QStringLiteral("Weekend.jpg"));
    }

    // Pages 1 and 3 chosen: each becomes a course in turn, kept at full resolution. All three
    // chosen, and the window closed on the second: the third page waits no more.
    void severalPagesBecomeCoursesInTurn_data()
    {
        QTest::addColumn<bool>("closeOnSecond");
        QTest::newRow("both saved") << false;
        QTest::newRow("second closed") << true;
    }

    void severalPagesBecomeCoursesInTurn()
    {
        QFETCH(bool, closeOnSecond);
        const QString pdf = writeMaps(QStringLiteral("Weekend.pdf"), {QPageSize(QPageSize::Letter),
                                                                       QPageSize(QPageSize::A4), QPageSize(QPageSize::A3)});
        Prompts::setNextDialogAnswer([closeOnSecond](QDialog& dialog) {
            auto* chooser = qobject_cast<PdfPageChooser*>(&dialog);
            if (!chooser) {
                dialog.reject();
                return;
            }
            chooser->lstPages->setFocus();
            if (closeOnSecond) {
                QTest::keyClick(chooser->lstPages, Qt::Key_A, Qt::ControlModifier);
            } else {
                QTest::keyClick(chooser->lstPages, Qt::Key_Right, Qt::ControlModifier);
                QTest::keyClick(chooser->lstPages, Qt::Key_Right, Qt::ControlModifier);
                QTest::keyClick(chooser->lstPages, Qt::Key_Space, Qt::ControlModifier);
            }
            QTest::mouseClick(chooser->btnOpen, Qt::LeftButton);
        });
        LoadImageWindow* window = loadFromToolbar(pdf);
        QVERIFY2(window, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(marksOn(window->WorkImage.picture()), 1);
        const QString first = shared.ImagePath + QStringLiteral("/Weekend 1.jpg");
        Prompts::setNextFileName(first, 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        window = WindowRegistry::instance().find<LoadImageWindow>();
        QVERIFY2(window, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(marksOn(window->WorkImage.picture()), closeOnSecond ? 2 : 3);
        QCOMPARE(shared.PendingFilename, QStringLiteral("Weekend.jpg"));
        const QString second = shared.ImagePath + QStringLiteral("/Weekend 3.jpg");
        if (closeOnSecond) {
            window->close();
        } else {
            Prompts::setNextFileName(second, 1);
            QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!WindowRegistry::instance().find<LoadImageWindow>());
        QVERIFY(messageTexts().isEmpty());

        QStringList names;
        {
            CourseDatabase database;
            database.open();
            QSqlQuery stored(database.database());
            QVERIFY(stored.exec(QStringLiteral("select Filename from Courses order by Filename")));
            while (stored.next())
                names << stored.value(0).toString();
        }
        const QStringList expected = closeOnSecond
            ? QStringList{QStringLiteral("Agility A.jpg"), QStringLiteral("Weekend 1.jpg")}
            : QStringList{QStringLiteral("Agility A.jpg"), QStringLiteral("Weekend 1.jpg"), QStringLiteral("Weekend 3.jpg")};
        QCOMPARE(names, expected);
        QCOMPARE(QImageReader(FullResolution::pathFor(first)).size(), QSize(5100, 6600));
        if (!closeOnSecond)
            QCOMPARE(QImageReader(FullResolution::pathFor(second)).size(), QSize(7017, 9925));

        // Nothing waits: a picture loaded and saved next goes back to the Courses window.
        const QString picture = mapsFolder() + QStringLiteral("/Snooker.png");
        QImage(800, 600, QImage::Format_RGB32).save(picture);
        window = loadFromToolbar(picture);
        QVERIFY(window);
        Prompts::setNextFileName(shared.ImagePath + QStringLiteral("/Snooker.jpg"), 1);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!WindowRegistry::instance().find<LoadImageWindow>());
    }

    void cancelledChooserOpensNothing()
    {
        const QString pdf = writeMaps(QStringLiteral("Weekend.pdf"), {QPageSize(QPageSize::Letter), QPageSize(QPageSize::A4)});
        QTest::mouseClick(m_courses->cmdAdd, Qt::LeftButton);
        const QStringList before = filesUnder(m_folder->path());
        QVERIFY(!loadFromToolbar(pdf)); // unanswered, the chooser is cancelled
        QCOMPARE(Prompts::shownDialogs(), QStringList{QStringLiteral("dlgPdfPages")});
        QVERIFY(messageTexts().isEmpty());
        QVERIFY(!m_courses->AddFlag);
        QCOMPARE(filesUnder(m_folder->path()), before);
    }

    void lockedPdfAsksForItsPassword()
    {
        const QString open = writeMaps(QStringLiteral("open.pdf"), {QPageSize(QPageSize::A4)});
        const QString locked = mapsFolder() + QStringLiteral("/Gamblers.pdf");
        QVERIFY(MadePdfs::writeLocked(open, locked, QStringLiteral("ring 2")));

        QStringList why;
        // A wrong password first, then the right one.
        Prompts::setNextDialogAnswer(typePassword(QStringLiteral("ring 3"), &why));
        Prompts::setNextDialogAnswer(typePassword(QStringLiteral("ring 2"), &why));
        QAction* load = m_courses->Toolbar1->button(QStringLiteral("Load"));
        Prompts::setNextFileName(locked);
        QTest::mouseClick(m_courses->Toolbar1->widgetForAction(load), Qt::LeftButton);
        auto* window = WindowRegistry::instance().find<LoadImageWindow>();
        QVERIFY2(window, qPrintable(messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(Prompts::shownDialogs(), QStringList({QStringLiteral("dlgPdfPassword"), QStringLiteral("dlgPdfPassword")}));
        QCOMPARE(why, QStringList({QStringLiteral("Gamblers.pdf is locked by a password."),
                                   QStringLiteral("That password does not open Gamblers.pdf. Try again:")}));
        QVERIFY(qAbs(squareOn(window->WorkImage.picture()).x() - 0.1) < 0.01);
        QVERIFY(messageTexts().isEmpty());

        // Nothing of Kestrova's holds the password.
        QDirIterator files(m_folder->path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("ring 2"), qPrintable(file.fileName()));
        }
    }

    void cancelledPasswordOpensNothing()
    {
        const QString open = writeMaps(QStringLiteral("open.pdf"), {QPageSize(QPageSize::A4)});
        const QString locked = mapsFolder() + QStringLiteral("/Gamblers.pdf");
        QVERIFY(MadePdfs::writeLocked(open, locked, QStringLiteral("ring 2")));
        QTest::mouseClick(m_courses->cmdAdd, Qt::LeftButton);
        QVERIFY(m_courses->AddFlag);
        const QStringList before = filesUnder(m_folder->path());

        QVERIFY(!loadFromToolbar(locked)); // the dialog unanswered is cancelled
        QCOMPARE(Prompts::shownDialogs(), QStringList{QStringLiteral("dlgPdfPassword")});
        QVERIFY(messageTexts().isEmpty());
        QVERIFY(!m_courses->AddFlag);
        QCOMPARE(filesUnder(m_folder->path()), before);
    }

    void refusedPdfSaysWhyAndStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog") << "it is damaged";
        QTest::newRow("no pages") << MadePdfs::handWritten({}) << "the document has no pages";
        QTest::newRow("2,000 pages") << MadePdfs::handWritten(QList<QSizeF>(2000, QSizeF(612, 792)))
                                     << "the document has 2,000 pages";
        QTest::newRow("huge page") << MadePdfs::handWritten({QSizeF(1e6, 1e6)}) << "larger than a PDF page can be";
        QTest::newRow("page tree looping to its root") << MadePdfs::loopingPageTree() << "its page 1 is damaged";
        QTest::newRow("picture of 100,000 by 100,000 pixels") << MadePdfs::hugePicturePage() << "made to do harm";
    }

    void refusedPdfSaysWhyAndStoresNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QDir().mkpath(mapsFolder());
        const QString pdf = mapsFolder() + QStringLiteral("/refused.pdf");
        QVERIFY(MadePdfs::writeFile(pdf, bytes));
        QTest::mouseClick(m_courses->cmdAdd, Qt::LeftButton);
        const QStringList before = filesUnder(m_folder->path());

        QVERIFY(!loadFromToolbar(pdf));
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().constFirst().contains(QDir::toNativeSeparators(pdf))
                     && messageTexts().constFirst().contains(message),
                 qPrintable(messageTexts().constFirst()));
        QVERIFY(!m_courses->AddFlag);
        QCOMPARE(filesUnder(m_folder->path()), before);

        // Kestrova goes on as before: the next map opens.
        QTest::mouseClick(m_courses->cmdAdd, Qt::LeftButton);
        LoadImageWindow* window = loadFromToolbar(writeMaps(QStringLiteral("Jumpers 3.pdf"), {QPageSize(QPageSize::Letter)}));
        QVERIFY(window);
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY(qAbs(squareOn(window->WorkImage.picture()).x() - 0.1) < 0.01);
    }
};

QTEST_MAIN(TestPdfLoading)
#include "TestPdfLoading.moc"
