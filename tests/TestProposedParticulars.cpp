/*
 * Checks that the Courses window reads the particulars printed on a course map and proposes them
 * in its empty boxes, storing nothing until the handler presses Update. Each test stores course
 * rows through CourseDatabase in a fresh WindowTestFolder made by init and dropped by cleanup,
 * opens the window, presses Ctrl+Shift+R and watches the window's ParticularsProposals object,
 * mostly through its proposed signal. The stored map is shrunk too far to read, with a
 * full-resolution copy written beside it. initTestCase skips the whole case when the text reader
 * has no languages installed. The tests cover where proposals appear, how Update, Esc and Cancel
 * settle them, abandoned readings, a blank page, the language setting and reading a newly pasted
 * course.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "imaging/FullResolution.h"
#include "particulars/ParticularsProposals.h"
#include "particulars/ReadingLanguages.h"
#include "particulars/TextReader.h"
#include "support/CourseMapPictures.h"
#include "support/OpenCoursesWindow.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QtTest>

using namespace CourseMapPictures;

namespace {

// The Courses window's boxes by column.
const QMap<QString, int> boxOf{{"Club", 0},      {"Date", 2},         {"Event", 3},        {"Facility", 4},
                               {"Judge", 8},     {"Lvl", 9},          {"Ring_size", 14},   {"Sanction", 15},
                               {"SCT_large", 16}, {"SCT_midi", 17},   {"SCT_mini", 18},    {"Surface", 19},
                               {"Yards_large", 20}, {"Yards_midi", 21}, {"Yards_mini", 22}};

// Reading a Letter page takes a second or two; more under the sanitizers on a busy machine.
constexpr int readingTime = 120 * 1000;

// The one set of particulars used both to draw the test map and as the values the reading must
// give back, so the two cannot drift apart.
Particulars theTrial()
{
    Particulars p;
    p.judge = QStringLiteral("Linda Hsu");
    p.club = QStringLiteral("Lone Star Paws");
    p.event = QStringLiteral("Standard");
    p.level = QStringLiteral("Excellent");
    p.sanction = QStringLiteral("AKC");
    p.facility = QStringLiteral("Riverside Park");
    p.surface = QStringLiteral("Grass");
    p.ringSize = QStringLiteral("100 x 120");
    p.date = QDate(2026, 3, 14);
    p.yards = {172, 172, 172};
    p.sct = {42, 44, 47};
    return p;
}

// Draws the trial onto a map in the default Style; storeMapCourse and the paste test both use this
// image.
QImage theMap()
{
    return draw(theTrial(), Style(), 3);
}

}

class TestProposedParticulars : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // A course whose map is stored as small as a window shows it, too small to read, with its
    // full-resolution copy beside it; club is stored with it when given.
    QString storeMapCourse(const QString& club = QString())
    {
        // The file goes into the per-test folder, so each test starts without another test's map.
        const QString stored = m_folder->filePath(QStringLiteral("Jumpers.jpg"));
        const QImage map = theMap();
        // Shrinking to 400 pixels wide and saving as JPG gives the too-small stored copy; any
        // failure here or at the insert returns an empty string, which every caller checks with
        // QVERIFY.
        if (!map.scaledToWidth(400, Qt::SmoothTransformation).save(stored, "JPG"))
            return QString();
        // Writes the full-size map beside the stored path.
        FullResolution::write(map, stored);
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath, Club) values ('Jumpers.jpg', ?, ?)"));
        insert.addBindValue(stored);
        // An empty club binds a null QVariant, so the Club column gets no value rather than an
        // empty string.
        insert.addBindValue(club.isEmpty() ? QVariant() : QVariant(club));
        // Gives the stored path only when the row was inserted.
        return insert.exec() ? stored : QString();
    }

    // A QVERIFY failing in this helper returns only from the helper; the failure is still
    // recorded, but the calling test carries on.
    void storeCourse(const QString& filename, const QString& imagePath)
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        QVERIFY(insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath) values (?, ?)")));
        insert.addBindValue(filename);
        insert.addBindValue(imagePath);
        QVERIFY(insert.exec());
    }

    // The stored row of a course, column by column.
    static QMap<QString, QString> storedRow(const QString& filename)
    {
        // Opens its own connection each call, so it reads what the window committed, not anything
        // the window holds in its boxes.
        CourseDatabase database;
        database.open();
        QSqlQuery query(database.database());
        query.prepare(QStringLiteral("select * from Courses where Filename = ?"));
        query.addBindValue(filename);
        QMap<QString, QString> row;
        // When no row matches, the map stays empty and value() later gives an empty string, so
        // "not stored" and "stored empty" compare the same. Only the columns named in boxOf are
        // read.
        if (query.exec() && query.next()) {
            for (const QString& column : boxOf.keys())
                row.insert(column, query.value(column).toString());
        }
        return row;
    }

    static QLineEdit* box(CoursesWindow* window, const QString& column)
    {
        // A column missing from boxOf gets QMap::value's default of 0, which is the Club box.
        return qobject_cast<QLineEdit*>(window->fieldBox(boxOf.value(column)));
    }

    static void pressReadParticulars(CoursesWindow* window)
    {
        // Sends the shortcut to the focused widget, where a user's keystroke would land, and to
        // the window itself when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_R,
                        Qt::ControlModifier | Qt::ShiftModifier);
    }

    // Asks for the particulars and waits until they are proposed.
    static bool readAndWait(CoursesWindow* window)
    {
        // The spy exists before the key press, so a signal sent during the press is still counted;
        // wait() gives false if nothing comes within readingTime.
        QSignalSpy proposed(window->proposals(), &ParticularsProposals::proposed);
        pressReadParticulars(window);
        return proposed.wait(readingTime);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without any installed language no reading can succeed, so every test here is skipped
        // rather than failed.
        if (TextReader::installedLanguages().isEmpty())
            QSKIP("Tesseract's English data (tesseract-ocr-eng) is not installed");
    }

    // Each test function gets a new folder; cleanup destroys it before the next one starts.
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup() { m_folder.reset(); }

    // The map's particulars stand in their empty boxes, each right, in a look of their own with
    // what was read and how sure; nothing of them is in the course yet, and a stored value keeps
    // its box.
    void proposalsStandInTheEmptyBoxes()
    {
        // A club is stored so that one box already has a value, which must keep its text and get
        // no proposal.
        QVERIFY(!storeMapCourse(QStringLiteral("Cascade Agility Club")).isEmpty());
        CoursesWindow* window = openCoursesWindow();
        // The plain palette is taken before reading so that a proposed box's Base colour can be
        // compared with it.
        const QPalette plain = box(window, "Judge")->palette();
        QVERIFY(readAndWait(window));

        // The text expected in each column for the trial as drawn.
        const QMap<QString, QString> want = expected(theTrial(), Layout::Lines, QString(), true);
        int proposed = 0;
        for (auto it = boxOf.cbegin(); it != boxOf.cend(); ++it) {
            QLineEdit* field = box(window, it.key());
            const QString proposal = window->proposals()->proposal(it.key());
            // Club was stored, so it must show the stored text and have no proposal.
            if (it.key() == QLatin1String("Club")) {
                QCOMPARE(field->text(), QStringLiteral("Cascade Agility Club"));
                QVERIFY2(proposal.isEmpty(), qPrintable(proposal));
                continue;
            }
            // Every other box must still have no text: a proposal never becomes the box's value.
            QVERIFY2(field->text().isEmpty(), qPrintable(it.key()));
            // A column the reader did not manage is skipped; only the proposals made are checked
            // against want.
            if (proposal.isEmpty())
                continue;
            ++proposed;
            QCOMPARE(proposal, want.value(it.key()));
            // The proposal is shown only as placeholder text, a tinted background and a tooltip
            // with the certainty.
            QCOMPARE(field->placeholderText(), proposal);
            QVERIFY(field->palette().color(QPalette::Base) != plain.color(QPalette::Base));
            QVERIFY(field->toolTip().contains(proposal) && field->toolTip().contains(QStringLiteral("% sure")));
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
            QVERIFY(accessible->text(QAccessible::Description).contains(proposal));
            // The accessible name is the column's label text with its colon removed; each label is
            // found by an object name built from the column's index.
            QCOMPARE(accessible->text(QAccessible::Name), window->findChild<QLabel*>(
                                                              QStringLiteral("lblLabels_%1").arg(boxOf.value(it.key())))
                                                              ->text()
                                                              .remove(QLatin1Char(':')));
        }
        // These four columns must be proposed in every run, and at least eight columns must be
        // proposed overall.
        for (const char* column : {"Judge", "Date", "Yards_large", "SCT_mini"})
            QVERIFY2(!window->proposals()->proposal(QLatin1String(column)).isEmpty(), column);
        QVERIFY(proposed >= 8);
        // Proposing puts the window into edit mode with Update and Cancel shown, yet the stored
        // row's Judge is still empty.
        QVERIFY(window->EditFlag && window->cmdUpdate->isVisible() && window->cmdCancel->isVisible());
        QCOMPARE(window->lblParticulars->text(), QStringLiteral("Particulars proposed"));
        QCOMPARE(storedRow("Jumpers.jpg").value("Judge"), QString());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Update saves the proposals the handler left, and never over what was typed; Esc and Cancel
    // leave them all.
    void proposalsAreSettledByTheHandler_data()
    {
        // Each row names how the proposals are settled and whether they should then be stored.
        QTest::addColumn<QString>("settle");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Update") << "Update" << true;
        QTest::newRow("typed, then Update") << "type Judge, Update" << true;
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("Cancel") << "Cancel" << false;
    }

    void proposalsAreSettledByTheHandler()
    {
        QFETCH(QString, settle);
        QFETCH(bool, saved);
        QVERIFY(!storeMapCourse().isEmpty());
        CoursesWindow* window = openCoursesWindow();
        QVERIFY(readAndWait(window));
        // Both proposals are kept now because settling clears them from the proposals object.
        const QString judge = window->proposals()->proposal("Judge");
        const QString date = window->proposals()->proposal("Date");
        QVERIFY(!judge.isEmpty() && !date.isEmpty());

        const bool typed = settle.startsWith(QLatin1String("type"));
        // Typing into a proposed box must drop its placeholder and its italic look at once.
        if (typed) {
            box(window, "Judge")->setFocus();
            QTest::keyClicks(box(window, "Judge"), QStringLiteral("Someone Else"));
            QCOMPARE(box(window, "Judge")->placeholderText(), QString());
            QCOMPARE(box(window, "Judge")->font().italic(), false);
        }
        // Update rows end with "Update"; the rest press Cancel or send Esc to the focused box.
        if (settle.endsWith(QLatin1String("Update")))
            QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
        else if (settle == QLatin1String("Cancel"))
            QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        const QMap<QString, QString> row = storedRow("Jumpers.jpg");
        // Typed text wins over the proposal; otherwise the proposal is stored only when saved. For
        // the "Esc" row typed and saved are both false, so Judge must be empty.
        QCOMPARE(row.value("Judge"), typed ? QStringLiteral("Someone Else") : saved ? judge : QString());
        QCOMPARE(row.value("Date"), saved ? date : QString());
        QVERIFY(window->isVisible()); // Esc put the proposals away, not the window
        // Whichever way the proposals were settled, the window is back out of edit and add mode
        // with Add showing and no proposals left.
        QVERIFY(!window->EditFlag && !window->AddFlag && window->cmdAdd->isVisible());
        QVERIFY(!window->proposals()->hasProposals());
        QCOMPARE(box(window, "Date")->text(), saved ? date : QString());
        QCOMPARE(box(window, "Date")->placeholderText(), QString());
        QVERIFY(!box(window, "Date")->accessibleDescription().contains(date));
    }

    // Esc or Stop ends a reading under way, and a move leaves it behind: nothing it read ever
    // lands in a course, this one or another.
    void aReadingLeftProposesNothing_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("Stop") << "Stop";
        QTest::newRow("move to the next course") << "Down";
    }

    void aReadingLeftProposesNothing()
    {
        QFETCH(QString, leave);
        QVERIFY(!storeMapCourse().isEmpty());
        // A second course gives the Down key a row to move to.
        storeCourse(QStringLiteral("Later.jpg"), QString());
        CoursesWindow* window = openCoursesWindow();
        // Field 5 shows the current course's filename, which is used to tell the two courses
        // apart.
        QCOMPARE(window->fieldText(5), QStringLiteral("Jumpers.jpg"));
        QSignalSpy proposed(window->proposals(), &ParticularsProposals::proposed);
        pressReadParticulars(window);
        // Reading is already under way right after the key press, so it runs without blocking the
        // window.
        QVERIFY(window->proposals()->isReading());
        QCOMPARE(window->lblParticulars->text(), ParticularsProposals::readingText());
        QVERIFY(window->cmdStopReading->isVisible());

        if (leave == QLatin1String("Stop"))
            QTest::mouseClick(window->cmdStopReading, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), leave == QLatin1String("Esc") ? Qt::Key_Escape : Qt::Key_Down);

        // Leaving stops the reading at once and hides Stop and the status label.
        QVERIFY(!window->proposals()->isReading());
        QVERIFY(!window->cmdStopReading->isVisible());
        QVERIFY(window->lblParticulars->text().isEmpty() && !window->lblParticulars->isVisible());
        QVERIFY(window->isVisible());
        QCOMPARE(window->fieldText(5), leave == QLatin1String("Down") ? QStringLiteral("Later.jpg")
                                                                      : QStringLiteral("Jumpers.jpg"));
        // Waiting five seconds shows that a late result from the left reading is dropped instead
        // of proposed.
        QVERIFY(!proposed.wait(5000));
        QVERIFY(!window->proposals()->hasProposals() && !window->EditFlag);
        for (auto it = boxOf.cbegin(); it != boxOf.cend(); ++it)
            QVERIFY2(box(window, it.key())->placeholderText().isEmpty(), qPrintable(it.key()));
    }

    // A map with no text says so quietly beside the course, never in a message box.
    void noTextIsQuiet()
    {
        const QString blank = m_folder->filePath(QStringLiteral("Blank page.png"));
        // An all-white page, so the reader finds no text at all.
        QImage page(2550, 3300, QImage::Format_RGB32);
        page.fill(Qt::white);
        QVERIFY(page.save(blank));
        storeCourse(QStringLiteral("Blank page.png"), blank);
        CoursesWindow* window = openCoursesWindow();
        QSignalSpy reading(window->proposals(), &ParticularsProposals::readingChanged);
        pressReadParticulars(window);
        // No proposed signal will come, so the test polls until the reading ends.
        QTRY_VERIFY_WITH_TIMEOUT(!window->proposals()->isReading(), readingTime);
        QCOMPARE(window->lblParticulars->text(), ParticularsProposals::nothingReadText());
        QVERIFY(!window->lblParticulars->toolTip().isEmpty());
        // The label's accessible description repeats its tooltip, so the reason can also be
        // reached without a mouse.
        QCOMPARE(window->lblParticulars->accessibleDescription(), window->lblParticulars->toolTip());
        QVERIFY(Prompts::shownMessages().isEmpty());
        QVERIFY(!window->EditFlag && window->cmdAdd->isVisible());
        QVERIFY(!window->cmdStopReading->isVisible());
    }

    // The languages the settings name are the ones read in; with none of them installed the
    // reading says so quietly. The data folder is made here, its languages copies of English.
    void readsInTheLanguagesNamed_data()
    {
        QTest::addColumn<QString>("named"); // Languages.cfg's line; empty for no file
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("proposes");
        // For example, "two named, one installed" proposes because one of the named languages,
        // fra, is installed.
        QTest::newRow("none named, English installed") << "" << QStringList{"eng"} << true;
        QTest::newRow("none named, only another installed") << "" << QStringList{"fra"} << false;
        QTest::newRow("another named and installed") << "fra" << QStringList{"fra"} << true;
        QTest::newRow("two named, one installed") << "deu+fra" << QStringList{"fra"} << true;
        QTest::newRow("one named, not installed") << "deu" << QStringList{"eng"} << false;
    }

    void readsInTheLanguagesNamed()
    {
        QFETCH(QString, named);
        QFETCH(QStringList, installed);
        QFETCH(bool, proposes);
        // The English data is copied under each installed language's name, so any language the
        // reader picks still reads the English map.
        const QString english = QDir(TextReader::systemDataFolder()).filePath(QStringLiteral("eng.traineddata"));
        QTemporaryDir data;
        for (const QString& language : installed)
            QVERIFY(QFile::copy(english, data.filePath(language + QStringLiteral(".traineddata"))));
        // qgetenv gives a null array when the variable is unset, which lets the guard tell unset
        // apart from set to empty and put back exactly what was there, even when a QVERIFY returns
        // early.
        const QByteArray prefixBefore = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", QFile::encodeName(data.path()));
        const auto restore = qScopeGuard([&] {
            if (prefixBefore.isNull())
                qunsetenv("TESSDATA_PREFIX");
            else
                qputenv("TESSDATA_PREFIX", prefixBefore);
        });
        // An empty setting means no Languages.cfg is written at all.
        if (!named.isEmpty())
            m_folder->writeFile(QStringLiteral("Languages.cfg"), named.toUtf8() + "\n");
        // The settings must be read from the test folder, or another Languages.cfg could decide
        // the outcome.
        QCOMPARE(ReadingLanguages::settingsFilePath(), m_folder->filePath(QStringLiteral("Languages.cfg")));
        QVERIFY(!storeMapCourse().isEmpty());
        CoursesWindow* window = openCoursesWindow();

        QSignalSpy proposed(window->proposals(), &ParticularsProposals::proposed);
        pressReadParticulars(window);
        QTRY_VERIFY_WITH_TIMEOUT(!window->proposals()->isReading(), readingTime);
        // Exactly one proposal when the reading can go ahead, none otherwise.
        QCOMPARE(proposed.size(), proposes ? 1 : 0);
        if (proposes) {
            QCOMPARE(window->proposals()->proposal("Judge"), theTrial().judge);
        } else {
            QCOMPARE(window->lblParticulars->text(), ParticularsProposals::nothingReadText());
            // When no named language is installed, the tooltip gives the missing language data as
            // the reason, again without a message box.
            QVERIFY(window->lblParticulars->toolTip().contains(QStringLiteral("language data")));
            QVERIFY(Prompts::shownMessages().isEmpty());
            QVERIFY(!window->EditFlag);
        }
    }

    // A course stored from a source (here a pasted picture) has its particulars read at once,
    // and proposed for the handler to take.
    void aStoredCourseIsRead()
    {
        storeCourse(QStringLiteral("a.jpg"), QString());
        CoursesWindow* window = openCoursesWindow();
        QGuiApplication::clipboard()->setImage(theMap());
        // Answers the file-name prompt that pasting raises, so the picture is saved in the test
        // folder.
        Prompts::setNextFileName(m_folder->filePath(QStringLiteral("pasted map.jpg")));
        QTest::mouseClick(window->cmdPasteImage, Qt::LeftButton);
        // Pasting opens a new course in add mode; nothing is stored until Update.
        QVERIFY(window->AddFlag);
        QSignalSpy proposed(window->proposals(), &ParticularsProposals::proposed);
        // Update stores the pasted course and starts its reading at once.
        QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
        QVERIFY(proposed.wait(readingTime));
        QCOMPARE(window->fieldText(5), QStringLiteral("pasted map.jpg"));
        QCOMPARE(window->proposals()->proposal("Judge"), theTrial().judge);
        QVERIFY(window->EditFlag && window->cmdUpdate->isVisible());
        // After the reading the window is in edit mode, but the proposal is not stored until the
        // second Update.
        QCOMPARE(storedRow("pasted map.jpg").value("Judge"), QString());
        QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
        QCOMPARE(storedRow("pasted map.jpg").value("Judge"), theTrial().judge);
    }
};

// QTEST_MAIN creates the application object that the window, clipboard and key events need.
QTEST_MAIN(TestProposedParticulars)
#include "TestProposedParticulars.moc"
