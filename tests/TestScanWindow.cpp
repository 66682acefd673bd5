/*
 * Qt Test cases for the path a page takes from a scanner into the Load Image window. The toolbar's
 * Scan opens the scan window, whose Scan may ask which scanner to use, then runs the scan dialog,
 * writes the page to the scratch file and opens the Load Image window. Each case builds a
 * SaneTestBackend whose settings shape the test device: how many devices, which picture, slow
 * reads or a failing status. Dialog answers are queued through Prompts::setNextDialogAnswer before
 * the click that opens them, because each dialog runs its own event loop inside that click, and
 * they are used in the order the dialogs appear. Checks then read the shared values, the dialogs
 * and messages shown, the scratch file and the window registry.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/PictureFit.h"
#include "imaging/ScanDialog.h"
#include "imaging/ScanWindow.h"
#include "imaging/Scanner.h"
#include "imaging/ScannerChoiceDialog.h"
#include "imaging/ScratchImages.h"
#include "support/DatabaseFile.h"
#include "support/PictureFiles.h"
#include "support/SaneTestBackend.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <optional>

namespace {

// The text shown when no scanner can be opened. The noScanner case expects it once for each press
// of Scan, and the "no scanner" row of loadImageWindowScan expects it once.
const QString noScannerMessage = QStringLiteral("Device not present or not SANE device!");

// Pixels along a side of the scan area in millimetres: the test device counts whole ones.
int pixels(double millimetres, int dpi)
{
    // int() truncates, so a part pixel is dropped. For example, A6 at 150 dpi gives 105 / 25.4 *
    // 150 = 620.07, so 620, and 148 / 25.4 * 150 = 874.02, so 874.
    return int(millimetres / 25.4 * dpi);
}

// Picks the first entry whose text starts with the given text. QVERIFY2 returns from this function
// on a miss, so the box keeps its old choice and the test is marked failed.
void choose(QComboBox* box, const QString& text)
{
    // Matching on the start lets a short name such as "A6" pick the entry "A6 (105 x 148 mm)".
    const int index = box->findText(text, Qt::MatchStartsWith);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

// The dialog an answer was written for. Any other is turned away and fails the test: nothing may
// be thrown through a dialog's own event loop.
template <typename Expected>
Expected* expectedDialog(QDialog& dialog)
{
    // A null result tells the caller to leave the dialog alone.
    auto* expected = dynamic_cast<Expected*>(&dialog);
    if (!expected) {
        // Rejecting the dialog ends its event loop, so the click that opened it returns before the
        // failure is recorded.
        dialog.reject();
        // qFail records the failure and returns instead of throwing, so every caller must check
        // for null itself.
        QTest::qFail(qPrintable(QStringLiteral("the dialog %1 came instead").arg(dialog.objectName())), __FILE__,
                     __LINE__);
    }
    // Null when the dialog is of another type.
    return expected;
}

// Works the scan dialog as a person would: a page size and resolution, then Scan.
std::function<void(QDialog&)> scanWith(const QString& pageSize, const QString& resolution)
{
    // Captures by value because the function runs later, when the dialog opens, long after this
    // call has returned.
    return [=](QDialog& dialog) {
        auto* scan = expectedDialog<ScanDialog>(dialog);
        if (!scan)
            return;
        choose(scan->cboPageSize, pageSize);
        choose(scan->cboResolution, resolution);
        scan->btnScan->click();
    };
}

// Presses Scan, and Cancel as soon as the page is coming in.
void scanThenCancel(QDialog& dialog)
{
    auto* scan = expectedDialog<ScanDialog>(dialog);
    if (!scan)
        return;
    // The dialog is the context object, so the connection goes away with the dialog. Cancel is
    // clicked at the first progress value above zero, and only while it is enabled, so later
    // values do nothing once it is disabled.
    QObject::connect(scan->prgScan, &QProgressBar::valueChanged, scan, [scan](int value) {
        if (value > 0 && scan->btnCancel->isEnabled())
            scan->btnCancel->click();
    });
    // The connection is made before Scan so that the very first progress update is seen.
    scan->btnScan->click();
}

ScanWindow* scanWindow()
{
    // The tests read a null result, after deferred deletions are flushed, as the window having
    // closed.
    return WindowRegistry::instance().find<ScanWindow>();
}

LoadImageWindow* loadImageWindow()
{
    // Null when no Load Image window is open. After a failed or cancelled scan the tests expect
    // this.
    return WindowRegistry::instance().find<LoadImageWindow>();
}

}

// Each private slot is one test case. The _data slots give its rows, and init and cleanup run
// around every case.
class TestScanWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // Where a scan leaves its page. Several cases compare this file's format, size or bytes.
    QString scratch() const { return scratchImagePath(ScratchImage::Unedited); }

    // The inner block puts one row, rowid 1, into Courses, and ends the database object's life
    // before the courses window is shown. onePageCutIntoTwoCourses relies on that rowid when it
    // skips this row.
    CoursesWindow* openCourses()
    {
        {
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            // Every case that opens the scan window needs this row, so a failed insert stops the
            // whole run.
            if (!insert.exec(QStringLiteral("insert into Courses (Filename) values ('standard.jpg')")))
                qFatal("cannot make the library");
        }
        return WindowRegistry::instance().show<CoursesWindow>();
    }

    // The scan window as the toolbar's "Scan" opens it.
    ScanWindow* openScanWindow()
    {
        CoursesWindow* courses = openCourses();
        // Finds the toolbar's action named Scan and clicks the widget that shows it, as a user
        // would.
        QAction* scan = courses->Toolbar1->button(QStringLiteral("Scan"));
        QTest::mouseClick(courses->Toolbar1->widgetForAction(scan), Qt::LeftButton);
        // Null if the click opened no scan window.
        return scanWindow();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh folder for each case. cleanup drops it again.
        m_folder = std::make_unique<WindowTestFolder>();
        // Opening the scan window sets this to 4, and a scan that completes sets it again.
        // Starting from 20 shows that each of those steps took place.
        shared.ScaleDivisor = 20; // as start-up sets it
    }

    void cleanup() { m_folder.reset(); }

    void controlsAsDesigned()
    {
        // Opening the window, before any scan, already sets ImageSource to Scanner and
        // ScaleDivisor to 4.
        ScanWindow* window = openScanWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(shared.ImageSource, ImageSourceCode::Scanner);
        QCOMPARE(shared.ScaleDivisor, qint16(4));
        QCOMPARE(window->windowTitle(), QStringLiteral("Scan and Save"));
        // The window and its controls are checked in twips through twipsRect, in the same units as
        // the list below.
        QCOMPARE(window->geometry(), twipsRect(810, 825, 13695, 6360));
        const QList<QPair<QWidget*, QRect>> places{
            {window->btnScan, {120, 120, 1335, 855}},     {window->frameCourses, {120, 1920, 1575, 3255}},
            {window->Option1_0, {240, 600, 975, 375}},    {window->Option1_1, {240, 1320, 975, 375}},
            {window->Option1_2, {240, 2160, 975, 375}},   {window->Picture1, {1920, 0, 7095, 5895}},
            {window->Image1, {9240, 480, 1575, 1335}},
        };
        // Each control's place is compared one by one, so a failure names the control that is out
        // of place.
        for (const auto& [control, place] : places)
            QCOMPARE(control->geometry(), twipsRect(place));
        // The options sit inside the "Courses on Page" group box, so their places are relative to
        // that frame and not to the window.
        QCOMPARE(window->Option1_0->parentWidget(), window->frameCourses);
        QCOMPARE(window->btnScan->text(), QStringLiteral("Scan"));
        QVERIFY(window->btnScan->font().bold() && window->btnScan->font().italic());
        QCOMPARE(window->btnScan->font().pointSizeF(), 8.25);
        QVERIFY(!window->btnScan->icon().isNull());
        QCOMPARE(window->frameCourses->title(), QStringLiteral("Courses on Page"));
        QStringList captions;
        for (QRadioButton* option : {window->Option1_0, window->Option1_1, window->Option1_2}) {
            captions << option->text();
            QVERIFY(!option->icon().isNull());
            // The whole caption shows, beside the choice's picture.
            QVERIFY2(option->sizeHint().width() <= option->width(), qPrintable(option->text()));
        }
        // The trailing space in "Single " is part of the caption. The data rows of
        // scanReachesTheLoadImageWindow use the same text for their names.
        QCOMPARE(captions, (QStringList{"Single ", "2", "3-4"}));
        QVERIFY(window->Option1_0->isChecked());
        // The first option checked means 0 courses are chosen.
        QCOMPARE(window->coursesOnPageChosen(), qint16(0));
    }

    // The rows show the long side set to 9600 and the short side scaled to match, with halves
    // rounded to even. For example, 1 * 9600 / 19200 = 0.5 gives 0, 1 * 9600 / 6400 = 1.5 gives 2,
    // and A4 gives 2480 * 9600 / 3508 = 6786.77, so 6787. An empty scan gives 0 x 9600.
    void displaySize_data()
    {
        QTest::addColumn<QSize>("scan");
        QTest::addColumn<QSize>("display");
        QTest::newRow("landscape") << QSize(2000, 1000) << QSize(9600, 4800);
        QTest::newRow("portrait") << QSize(1000, 2000) << QSize(4800, 9600);
        QTest::newRow("square") << QSize(1500, 1500) << QSize(9600, 9600);
        QTest::newRow("empty") << QSize(0, 0) << QSize(0, 9600);
        QTest::newRow("a line") << QSize(300, 0) << QSize(9600, 0);
        QTest::newRow("half a twip, down to even") << QSize(19200, 1) << QSize(9600, 0);
        QTest::newRow("one and a half, up to even") << QSize(6400, 1) << QSize(9600, 2);
        QTest::newRow("a third") << QSize(3, 1) << QSize(9600, 3200);
        QTest::newRow("A4 at 300 dpi") << QSize(2480, 3508) << QSize(6787, 9600);
    }
    void displaySize()
    {
        QFETCH(QSize, scan);
        QFETCH(QSize, display);
        QCOMPARE(scanDisplaySize(scan), display);
    }

    // The page reaches the Load Image window whatever the choice; the choice sets it up.
    void scanReachesTheLoadImageWindow_data()
    {
        // Row name, option index, the ScaleDivisor a completed scan leaves, whether Save and
        // Continue is enabled, and which pan buttons show.
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("divisor");
        QTest::addColumn<bool>("saveMultipleEnabled");
        QTest::addColumn<QStringList>("placing");
        // A single course gives divisor 20 and no pan buttons. A page of 2 gives top and bottom,
        // and a page of 3 or 4 gives the four corners. Both give divisor 8.
        QTest::newRow("Single ") << 0 << 20 << false << QStringList();
        QTest::newRow("2") << 1 << 8 << true << QStringList{"cmdTop", "cmdBottom"};
        QTest::newRow("3-4") << 2 << 8 << true << QStringList{"cmdTopLeft", "cmdTopRight", "cmdBotLeft", "cmdBotRight"};
    }
    void scanReachesTheLoadImageWindow()
    {
        QFETCH(int, choice);
        QFETCH(int, divisor);
        QFETCH(bool, saveMultipleEnabled);
        QFETCH(QStringList, placing);
        // One device, so no choice dialog appears, and a coloured test picture.
        const SaneTestBackend backend({"number_of_devices 1", "test-picture \"Color pattern\""});
        m_folder->writeFile(QStringLiteral("SaveImage.jpg"), "an earlier page");
        ScanWindow* window = openScanWindow();
        // Finds the option by its object name, for example Option1_2 for choice 2.
        window->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(choice))->click();
        // Queued before the click, because the scan dialog runs modally inside it.
        Prompts::setNextDialogAnswer(scanWith(QStringLiteral("A6"), QStringLiteral("150 dpi")));
        QTest::mouseClick(window->btnScan, Qt::LeftButton);

        QCOMPARE(Prompts::shownDialogs(), QStringList{"dlgScan"}); // one scanner: nothing to choose
        QVERIFY(messageTexts().isEmpty());
        // Destroys windows that wait for deferred deletion, so the registry no longer finds a scan
        // window that closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!scanWindow());
        // The option's index is stored as the number of courses on the page.
        QCOMPARE(shared.CoursesOnPage, qint16(choice));
        QCOMPARE(shared.ScaleDivisor, qint16(divisor));
        QCOMPARE(shared.ImageSource, ImageSourceCode::Scanner);

        // The scratch file holds the page at its scanned size, in its own bitmap form.
        const QSize page(pixels(105, 150), pixels(148, 150));
        // Scanned at 150 dpi, A6 gives 620 x 874 pixels, saved as BMP.
        QCOMPARE(pictureFileAt(scratch()), qMakePair(QByteArray("bmp"), page));

        LoadImageWindow* load = loadImageWindow();
        QVERIFY(load && load->isVisible());
        // A Load Image window reached from the scanner hides its own Scan button. After a paste it
        // shows it, as loadImageWindowScan checks.
        QVERIFY(!load->btnScan->isVisible());
        QCOMPARE(load->btnSaveStore->text(), QStringLiteral("Save"));
        QVERIFY(load->btnSaveCont->isVisible());
        // Save and Continue is enabled only for a page of more than one course.
        QCOMPARE(load->btnSaveCont->isEnabled(), saveMultipleEnabled);
        QStringList shown;
        // Collected in a fixed order, so the list compares equal to the row's placing.
        for (QPushButton* pan : {load->cmdTop, load->cmdBottom, load->cmdTopLeft, load->cmdTopRight, load->cmdBotLeft,
                                 load->cmdBotRight}) {
            if (pan->isVisible())
                shown << pan->objectName();
        }
        QCOMPARE(shown, placing);
        // Scaled to the window over the divisor: a page of several courses stays larger.
        const QSize work(load->WorkImage.width(), load->WorkImage.height());
        // Over 20 the bounds are 702 wide and 575 high, and over 8 they are 1755 and 1437. In each
        // case the height fills 11490 / divisor exactly: 574 or 1436.
        QVERIFY(work.width() <= 14040 / divisor && work.height() <= 11490 / divisor + 1);
        QCOMPARE(work.height(), divisor == 20 ? 574 : 1436);
    }

    void choosingAmongSeveralScanners()
    {
        // The default backend offers two devices, test:0 and test:1, so the choice dialog opens
        // first.
        const SaneTestBackend backend;
        ScanWindow* window = openScanWindow();
        QStringList listed;
        QString scannedWith;
        // The first queued answer is used by the first dialog to open, the scanner choice. The
        // second is used by the scan dialog.
        Prompts::setNextDialogAnswer([&](QDialog& dialog) {
            auto* choice = expectedDialog<ScannerChoiceDialog>(dialog);
            if (!choice)
                return;
            for (int row = 0; row < choice->lstScanners->count(); ++row)
                listed << choice->lstScanners->item(row)->text();
            // choose succeeds only for a listed device. The device test:9 is not listed, and
            // choosing it fails without changing the choice.
            QVERIFY(choice->choose(QStringLiteral("test:1")));
            QVERIFY(!choice->choose(QStringLiteral("test:9")));
            choice->btnSelect->click();
        });
        Prompts::setNextDialogAnswer([&](QDialog& dialog) {
            // The title shows which device the scan dialog works.
            scannedWith = dialog.windowTitle();
            scanWith(QStringLiteral("A6"), QStringLiteral("75 dpi"))(dialog);
        });
        QTest::mouseClick(window->btnScan, Qt::LeftButton);

        QCOMPARE(Prompts::shownDialogs(), (QStringList{"dlgScannerChoice", "dlgScan"}));
        QCOMPARE(listed, (QStringList{"Noname frontend-tester (test:0)", "Noname frontend-tester (test:1)"}));
        QCOMPARE(scannedWith, QStringLiteral("Scan with Noname frontend-tester (test:1)"));
        QVERIFY(loadImageWindow());
        // At 75 dpi, A6 is 310 x 437 pixels. That size shows the page came from the device that
        // was chosen.
        QCOMPARE(pictureFileAt(scratch()).second, QSize(pixels(105, 75), pixels(148, 75)));
    }

    void noScanner()
    {
        // The second argument false gives a backend with no device at all.
        const SaneTestBackend backend({}, false);
        m_folder->writeFile(QStringLiteral("SaveImage.jpg"), "an earlier page");
        ScanWindow* window = openScanWindow();
        window->Option1_2->click();
        QTest::mouseClick(window->btnScan, Qt::LeftButton);
        // A second press shows the message again, because a failure leaves the window open.
        QTest::mouseClick(window->btnScan, Qt::LeftButton); // and again: the window is still there

        QCOMPARE(messageTexts(), (QStringList{noScannerMessage, noScannerMessage}));
        QVERIFY(Prompts::shownDialogs().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Still the same window after deferred deletions are flushed, so it was never closed.
        QCOMPARE(scanWindow(), window);
        QVERIFY(window->isVisible());
        QVERIFY(!loadImageWindow());
        // The earlier page is left as written: nothing was saved over it.
        QCOMPARE(m_folder->readFile(QStringLiteral("SaveImage.jpg")), QByteArray("an earlier page"));
        QCOMPARE(shared.ScaleDivisor, qint16(4));
        // Clicking Option1_2 alone does not change CoursesOnPage. It is written only by a scan
        // that completes.
        QCOMPARE(shared.CoursesOnPage, qint16(0));
    }

    // Cancelled at any step, the scan changes nothing, and Scan can be pressed again.
    void cancelledScan_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("whileReading");
        // Reads of 2048 bytes at a time, each after a delay, so the page takes long enough for
        // Cancel to come in during the read.
        const QStringList slowly{"number_of_devices 1", "read-limit true", "read-limit-size 2048", "read-delay true",
                                 "read-delay-duration 20000"};
        // The default backend has two devices, so the choice dialog is the only one shown. No
        // answer is queued in the first two rows.
        QTest::newRow("choosing the scanner") << QStringList() << QStringList{"dlgScannerChoice"} << false;
        QTest::newRow("in the scan dialog") << QStringList{"number_of_devices 1"} << QStringList{"dlgScan"} << false;
        QTest::newRow("while the page is read") << slowly << QStringList{"dlgScan"} << true;
    }
    void cancelledScan()
    {
        QFETCH(QStringList, settings);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, whileReading);
        const SaneTestBackend backend(settings);
        m_folder->writeFile(QStringLiteral("SaveImage.jpg"), "an earlier page");
        ScanWindow* window = openScanWindow();
        // Set to a value unlike the 2 of Option1_2, so an overwrite by the cancelled scan would
        // show.
        shared.CoursesOnPage = 1;
        window->Option1_2->click();
        if (whileReading)
            Prompts::setNextDialogAnswer(scanThenCancel);
        QTest::mouseClick(window->btnScan, Qt::LeftButton);

        QCOMPARE(Prompts::shownDialogs(), dialogs);
        QVERIFY(messageTexts().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(scanWindow(), window);
        QVERIFY(!loadImageWindow());
        QCOMPARE(m_folder->readFile(QStringLiteral("SaveImage.jpg")), QByteArray("an earlier page"));
        QCOMPARE(shared.ScaleDivisor, qint16(4));
        // Still 1: the cancelled scan wrote nothing to CoursesOnPage.
        QCOMPARE(shared.CoursesOnPage, qint16(1));

        // A quick one-device backend lets the same window scan again. Only now does CoursesOnPage
        // take the 2 that Option1_2 chose.
        const SaneTestBackend quick({"number_of_devices 1"});
        Prompts::setNextDialogAnswer(scanWith(QStringLiteral("A6"), QStringLiteral("75 dpi")));
        QTest::mouseClick(window->btnScan, Qt::LeftButton);
        QVERIFY(loadImageWindow());
        QCOMPARE(shared.CoursesOnPage, qint16(2));
        QCOMPARE(pictureFileAt(scratch()).second, QSize(pixels(105, 75), pixels(148, 75)));
    }

    // A device that fails in the middle of a page: said in plain words, nothing half handed on.
    void deviceFailsDuringTheScan_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("paper jam") << "SANE_STATUS_JAMMED"
                                   << "The scan did not finish. The paper is jammed in the scanner. Clear the jam and "
                                      "scan again.";
        QTest::newRow("unplugged") << "SANE_STATUS_IO_ERROR"
                                   << "The scan did not finish. The scanner stopped answering. Check that it is "
                                      "switched on and connected, then scan again.";
        QTest::newRow("feeder empty") << "SANE_STATUS_NO_DOCS"
                                      << "The scan did not finish. There is no paper in the scanner's document "
                                         "feeder. Put the page in and scan again.";
    }
    void deviceFailsDuringTheScan()
    {
        QFETCH(QString, status);
        QFETCH(QString, message);
        // The test device ends its read with the given SANE status partway through the page.
        const SaneTestBackend backend({"number_of_devices 1", QStringLiteral("read-status-code \"%1\"").arg(status)});
        m_folder->writeFile(QStringLiteral("SaveImage.jpg"), "an earlier page");
        ScanWindow* window = openScanWindow();
        Prompts::setNextDialogAnswer(scanWith(QStringLiteral("A6"), QStringLiteral("75 dpi")));
        QTest::mouseClick(window->btnScan, Qt::LeftButton);

        // Each SANE status is shown to the user as its own sentence, with no status code in it.
        QCOMPARE(messageTexts(), QStringList{message});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(scanWindow(), window);
        QVERIFY(!loadImageWindow());
        QCOMPARE(m_folder->readFile(QStringLiteral("SaveImage.jpg")), QByteArray("an earlier page"));
        QCOMPARE(shared.ScaleDivisor, qint16(4));
    }

    // The page is read off the window's thread: the windows keep answering while the progress
    // bar moves on.
    void progressWhileThePageIsRead()
    {
        // A long read delay, so the scan lasts across many ticks of the timer.
        const SaneTestBackend backend({"number_of_devices 1", "read-delay true", "read-delay-duration 50000"});
        ScanWindow* window = openScanWindow();
        QList<int> progress;
        QStringList states;
        int ticksWhileScanning = 0;
        // The timer ticks only while the window's event loop keeps running. Ticks counted while
        // the dialog is scanning show that the read is not blocking that thread.
        QTimer ticker;
        Prompts::setNextDialogAnswer([&](QDialog& dialog) {
            auto* scan = expectedDialog<ScanDialog>(dialog);
            if (!scan)
                return;
            // Locals are captured by reference. That holds because the dialog opens and closes
            // within the mouseClick below, while they still exist.
            QObject::connect(scan->prgScan, &QProgressBar::valueChanged, scan, [&, scan](int value) {
                progress << value;
                states << scan->lblState->text();
            });
            QObject::connect(&ticker, &QTimer::timeout, scan, [&, scan] {
                if (scan->isScanning())
                    ++ticksWhileScanning;
            });
            // A 10 ms interval, so the 10 ticks checked later take about 100 ms of scanning.
            ticker.start(10);
            scanWith(QStringLiteral("A6"), QStringLiteral("100 dpi"))(dialog);
            // Still scanning right after Scan was clicked: the click returned before the page was
            // read.
            QVERIFY(scan->isScanning());
            QVERIFY(!scan->btnScan->isEnabled() && !scan->cboPageSize->isEnabled() && scan->btnCancel->isEnabled());
        });
        QTest::mouseClick(window->btnScan, Qt::LeftButton);

        QVERIFY(loadImageWindow());
        QVERIFY2(ticksWhileScanning >= 10, qPrintable(QString::number(ticksWhileScanning)));
        QVERIFY2(progress.size() >= 3, qPrintable(QString::number(progress.size())));
        // Progress never goes back, and it ends at 100.
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        QCOMPARE(progress.constLast(), 100);
        // With at least 3 values, the second is one from the middle of the scan. The label shows
        // it as, for example, "Scanning... 37%".
        QVERIFY2(states.contains(QStringLiteral("Scanning... %1%").arg(progress.at(1))), qPrintable(states.join('|')));
    }

    void scanDialogOffersWhatTheDeviceOffers()
    {
        const SaneTestBackend backend;
        // QList::value(0) gives a default device when the list is empty. The default backend has
        // two devices, so this is test:0.
        ScannerLibrary library;
        Scanner scanner(library.devices().value(0));
        ScanDialog dialog(scanner, nullptr);
        auto texts = [](QComboBox* box) {
            QStringList all;
            for (int i = 0; i < box->count(); ++i)
                all << box->itemText(i);
            return all;
        };
        QCOMPARE(texts(dialog.cboSource), (QStringList{"Flatbed", "Automatic Document Feeder"}));
        QCOMPARE(texts(dialog.cboMode), (QStringList{"Gray", "Color"}));
        // The dialog selects Color, and that choice is written through to the scanner.
        QCOMPARE(dialog.cboMode->currentText(), QStringLiteral("Color")); // course maps are in colour
        QCOMPARE(scanner.mode(), QStringLiteral("Color"));
        QCOMPARE(texts(dialog.cboResolution), (QStringList{"75 dpi", "100 dpi", "150 dpi", "200 dpi", "300 dpi",
                                                           "400 dpi", "600 dpi", "1200 dpi"}));
        QCOMPARE(dialog.cboResolution->currentText(), QStringLiteral("300 dpi"));
        // A4, Letter, Legal and A5 do not fit its 200 mm bed.
        QCOMPARE(texts(dialog.cboPageSize), (QStringList{"Whole scan area (200 x 200 mm)", "A6 (105 x 148 mm)"}));

        dialog.cboMode->setCurrentIndex(0);
        // Changing a combo box changes the scanner setting at once.
        QCOMPARE(scanner.mode(), QStringLiteral("Gray"));
        dialog.cboSource->setCurrentIndex(1);
        QCOMPARE(scanner.source(), QStringLiteral("Automatic Document Feeder"));
        // Changing the source does not reset the chosen resolution.
        QCOMPARE(dialog.cboResolution->currentText(), QStringLiteral("300 dpi")); // the choice stays

        ScannerChoiceDialog choice(library.devices(), nullptr);
        // The choice dialog starts with the first listed device selected.
        QCOMPARE(choice.chosenDevice().name, QStringLiteral("test:0"));
    }

    // The Load Image window's own Scan: the page replaces the picture as it is, unscaled; no
    // scratch file, no other window, no shared value changes.
    void loadImageWindowScan_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("anyScanner");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QSize>("workImage"); // empty: as it was
        QTest::addColumn<QStringList>("messages");
        // At 300 dpi, A6 is 1240 x 1748 pixels. WorkImage takes that size unscaled, unlike the
        // scan window's path.
        QTest::newRow("scanned") << QStringList{"number_of_devices 1"} << true << true
                                 << QSize(pixels(105, 300), pixels(148, 300)) << QStringList();
        QTest::newRow("cancelled") << QStringList{"number_of_devices 1"} << true << false << QSize() << QStringList();
        // Without a scanner no dialog opens, so there is nothing to answer.
        QTest::newRow("no scanner") << QStringList() << false << false << QSize() << QStringList{noScannerMessage};
        // The dialog is answered, and the device then fails partway through the page. The picture
        // stays as it was, and the message is shown.
        QTest::newRow("paper jam") << QStringList{"number_of_devices 1", "read-status-code \"SANE_STATUS_JAMMED\""}
                                   << true << true << QSize()
                                   << QStringList{"The scan did not finish. The paper is jammed in the scanner. Clear "
                                                  "the jam and scan again."};
    }
    void loadImageWindowScan()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, anyScanner);
        QFETCH(bool, answered);
        QFETCH(QSize, workImage);
        QFETCH(QStringList, messages);
        const SaneTestBackend backend(settings, anyScanner);
        // A 640 x 480 PNG in the scratch file stands for the picture loaded earlier.
        QImage earlier(640, 480, QImage::Format_RGB32);
        earlier.fill(Qt::darkGreen);
        QVERIFY(earlier.save(scratch(), "PNG"));
        shared.ImageSource = ImageSourceCode::Clipboard; // reached after a paste: Scan is offered
        shared.CoursesOnPage = 2;
        LoadImageWindow* window = WindowRegistry::instance().show<LoadImageWindow>();
        QVERIFY(window->btnScan->isVisible());
        const QSize before(window->WorkImage.width(), window->WorkImage.height());
        // Bytes are kept, so any rewrite of the unedited or scaled scratch file would show.
        const QByteArray scratchBefore = fileBytes(scratch());
        const QByteArray scaledBefore = fileBytes(scratchImagePath(ScratchImage::Scaled));

        if (answered)
            Prompts::setNextDialogAnswer(scanWith(QStringLiteral("A6"), QStringLiteral("300 dpi")));
        QTest::mouseClick(window->btnScan, Qt::LeftButton);

        // An empty workImage in a row means the size from before the click.
        const QSize expected = workImage.isEmpty() ? before : workImage;
        QCOMPARE(QSize(window->WorkImage.width(), window->WorkImage.height()), expected);
        QCOMPARE(window->Picture1->pixmap().size(), expected);
        QCOMPARE(messageTexts(), messages);
        // Only the Load Image window is loaded: its Scan opens no scan window.
        QCOMPARE(WindowRegistry::instance().loadedNames(), QStringList{"frmLoadForm"});
        QCOMPARE(fileBytes(scratch()), scratchBefore);
        QCOMPARE(fileBytes(scratchImagePath(ScratchImage::Scaled)), scaledBefore);
        QCOMPARE(shared.ImageSource, ImageSourceCode::Clipboard);
        QCOMPARE(shared.ScaleDivisor, qint16(20));
        QCOMPARE(shared.CoursesOnPage, qint16(2));
    }

    // A page of two courses: one scan, each half cut out and stored as a course of its own.
    // The page a scan wrote goes to the Load Image window in memory, as long as its file is the
    // one written: a file changed since is read instead.
    void scannedPageHandedOver_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("file as written") << "nothing" << true;
        QTest::newRow("file written again") << "rewritten" << false;
        QTest::newRow("file touched") << "touched" << false;
        QTest::newRow("file removed") << "removed" << false;
        QTest::newRow("another file asked for") << "other" << false;
        QTest::newRow("hand-over ended") << "ended" << false;
    }
    void scannedPageHandedOver()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, handedOver);
        // A small page, so its file can be rewritten or copied quickly.
        QImage page(40, 30, QImage::Format_RGB32);
        page.fill(Qt::darkGreen);
        saveScannedPage(page, scratch());
        // Built in place inside an optional, so the "ended" row can destroy the hand-over before
        // the page is asked for.
        std::optional<ScannedPageHandOver> handOver(std::in_place, page, scratch());
        QString asked = scratch();
        if (meanwhile == QLatin1String("rewritten")) {
            QVERIFY(QFile::remove(scratch()));
            // The file is removed and a 20 x 30 page is saved at the same path, so the file at
            // that path is not the one written.
            saveScannedPage(page.copy(0, 0, 20, 30), scratch());
        } else if (meanwhile == QLatin1String("touched")) {
            QFile file(scratch());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The contents stay the same and only the modification time moves 2 s later. The row
            // still expects no hand-over.
            QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(2),
                                     QFileDevice::FileModificationTime));
        } else if (meanwhile == QLatin1String("removed")) {
            QVERIFY(QFile::remove(scratch()));
        } else if (meanwhile == QLatin1String("other")) {
            // The same bytes at another path: the hand-over answers only for the path it was
            // given.
            asked = scratchImagePath(ScratchImage::Scaled);
            QVERIFY(QFile::copy(scratch(), asked));
        } else if (meanwhile == QLatin1String("ended")) {
            handOver.reset();
        }
        // A null image means the page was not handed over, and the file is read instead.
        const QImage taken = handedOverPage(asked);
        QCOMPARE(!taken.isNull(), handedOver);
        if (handedOver)
            QCOMPARE(taken, page);
    }

    void onePageCutIntoTwoCourses()
    {
        // A grid picture gives the page visible content, so a crop from it has something in it.
        const SaneTestBackend backend({"number_of_devices 1", "test-picture \"Grid\""});
        // Two courses on the page, so the Load Image window offers Save and Continue.
        openScanWindow()->Option1_1->click();
        Prompts::setNextDialogAnswer(scanWith(QStringLiteral("A6"), QStringLiteral("100 dpi")));
        QTest::mouseClick(scanWindow()->btnScan, Qt::LeftButton);

        // Each course in turn: the page as the window shows it, a selection over the course, Crop, a save.
        const QString first = m_folder->filePath(QStringLiteral("upper course.png"));
        const QString second = m_folder->filePath(QStringLiteral("lower course.png"));
        // Each course is 600 x 350 pixels: the top and bottom halves of the page as the window
        // shows it.
        const QRect courses[] = {{10, 10, 600, 350}, {10, 360, 600, 350}}; // (0, 0) would mean the middle to QTest
        for (const QString& course : {first, second}) {
            LoadImageWindow* load = loadImageWindow();
            QVERIFY(load);
            QVERIFY(QTest::qWaitForWindowExposed(load));
            // 413 x 582 enlarged to fit the window over 8
            QCOMPARE(QSize(load->WorkImage.width(), load->WorkImage.height()), QSize(1019, 1436));
            // Picks the first or the second course's selection.
            const QRect cut = courses[course == first ? 0 : 1];
            QTest::mousePress(load->Picture1, Qt::LeftButton, {}, cut.topLeft());
            QTest::mouseMove(load->Picture1, cut.center());
            // Released at topLeft plus the size, for example (610, 360) for the first course. That
            // is one pixel past QRect::bottomRight(), so the selection spans exactly 600 x 350.
            QTest::mouseRelease(load->Picture1, Qt::LeftButton, {}, cut.topLeft() + QPoint(cut.width(), cut.height()));
            load->btnCrop->click();
            Prompts::setNextFileName(course, 4);
            (course == first ? load->btnSaveCont : load->btnSaveStore)->click();
            // Destroys a window that the save closed, so the next call to loadImageWindow() finds
            // only the window still standing.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        QVERIFY(messageTexts().isEmpty());
        QVERIFY(!loadImageWindow());
        // rowid > 1 skips the row that openCourses put in, leaving only the two courses saved
        // here, in order.
        const QList<QStringList> stored =
            rowsInFile(QStringLiteral("select Filename, FilePath, ImagePath from Courses where rowid > 1 order by rowid"));
        QCOMPARE(stored, (QList<QStringList>{{"upper course.png", first, first}, {"lower course.png", second, second}}));
        // Each saved file is a PNG the size of its selection, 600 x 350.
        for (const QString& course : {first, second})
            QCOMPARE(pictureFileAt(course), qMakePair(QByteArray("png"), QSize(600, 350)));
    }
};

// Creates the application object and runs each private slot as a test case, with init and cleanup
// around each one.
QTEST_MAIN(TestScanWindow)
#include "TestScanWindow.moc"
