/*
 * Qt Test suite that drives CoursesWindow against a course library built afresh for each test and
 * checks what the user would see and what reaches the file. Each test seeds rows through
 * CourseDatabase or runInFile, sets fields of the global shared state such as RecordCount,
 * CurrentSQL or CdExt, and opens the window with openCoursesWindow. It then clicks buttons or
 * sends keys. Results are read back from visible fields, lblStatus, the shared state, the messages
 * and beeps recorded by Prompts, and the file's rows through rowsInFile. Prompts::setNextAnswer
 * queues the reply the window gets to its next question, which is how delete and unsaved-change
 * prompts are steered.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "performance/PerformanceDisplayWindow.h"
#include "search/SearchWindow.h"
#include "support/DatabaseFile.h"
#include "support/OpenCoursesWindow.h"
#include "support/OtherProgram.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

namespace {

// One row to seed: the course's Filename, ImagePath and Club columns; makeLibrary fills every
// other column itself or leaves it to the table.
struct Course
{
    QString filename;
    QString imagePath;
    QString club;
};

// Writes a solid-colour JPEG of the given pixel size, so picture tests control the aspect ratio; a
// failed save fails the test through QVERIFY, which returns only from this helper.
void writePicture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "JPG"));
}

}

// Each private slot is a test function that QtTest runs in declaration order; a *_data slot
// supplies rows for the same-named test, which runs once per row.
class TestCoursesWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // Opens the library and inserts each course with a positional prepared statement, binding file
    // name, image path and club in placeholder order; Sanction is always 'AKC', which the search
    // route of reloadWhileAddingOrEditingAsksFirst relies on when it searches for AKC; an empty
    // list opens the library but inserts nothing.
    void makeLibrary(const QList<Course>& courses)
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        QVERIFY(insert.prepare(QStringLiteral(
            "insert into Courses (Filename, ImagePath, Club, Sanction) values (?, ?, ?, 'AKC')")));
        for (const Course& course : courses) {
            insert.addBindValue(course.filename);
            insert.addBindValue(course.imagePath);
            insert.addBindValue(course.club);
            QVERIFY(insert.exec());
        }
    }

    // Inserts beta, Alpha, gamma in that order, so CourseId order differs from the Alpha, beta,
    // gamma order the window shows; updateRefusedWhileAnotherProgramReadsIsStoredLater relies on
    // that difference.
    void makeThreeCourses()
    {
        makeLibrary({{QStringLiteral("beta.jpg"), QString(), QStringLiteral("Beta Club")},
                     {QStringLiteral("Alpha.jpg"), QString(), QStringLiteral("Alpha Club")},
                     {QStringLiteral("gamma.jpg"), QString(), QStringLiteral("Gamma Club")}});
    }

    // Field 5 holds the course's file name, so this gives the course the window is on.
    static QString current(CoursesWindow* window) { return window->fieldText(5); }

    // Sends a space-separated list of key strokes, each parsed by QKeySequence (for example "End
    // Ctrl+Up" gives End, then Up with Ctrl), to whichever widget has focus, or to the window when
    // none does; an empty string sends nothing.
    static void press(CoursesWindow* window, const QString& keys)
    {
        for (const QString& stroke : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QKeySequence sequence(stroke);
            const QKeyCombination combination = sequence[0];
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                            combination.key(), combination.keyboardModifiers());
        }
    }

private Q_SLOTS:
    // QtTest calls init before and cleanup after every test function, so each test gets its own
    // WindowTestFolder and nothing carries over between tests.
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void loadShowsTheFirstCourse()
    {
        makeThreeCourses();
        // A value that cannot come from the three rows, so the check below proves loading
        // overwrote the count.
        shared.RecordCount = 99;
        CoursesWindow* window = openCoursesWindow();

        QCOMPARE(current(window), QStringLiteral("Alpha.jpg")); // ordered without regard to case
        QCOMPARE(window->fieldText(0), QStringLiteral("Alpha Club"));
        QCOMPARE(shared.RecordCount, qint16(3));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 1"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Courses"));
        // These field boxes start hidden; judgesData shows that 11, 12, 13, 16, 17, 18, 20, 21 and
        // 22 are the judges' fields revealed by cmdJudgeFields.
        for (int hidden : {1, 6, 7, 11, 12, 13, 16, 17, 18, 20, 21, 22, 24})
            QVERIFY2(!window->fieldBox(hidden)->isVisible(), qPrintable(QString::number(hidden)));
        QVERIFY(!window->findChild<QLabel*>(QStringLiteral("lblLabels_16"))->isVisible());
        QVERIFY(window->cmdJudgeFields->isVisible());
        QVERIFY(!window->cmdHideJudgesData->isVisible());
        QVERIFY(window->cmdPerformance->isVisible());
        QVERIFY(!window->cmdUpdate->isVisible() && !window->cmdCancel->isVisible());
        QCOMPARE(window->fieldBox(15)->accessibleName(), QStringLiteral("Sanction"));
        QCOMPARE(window->cmdNext->accessibleName(), QStringLiteral("Next"));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Each row gives buttons to click, then keys to press, and the course and beep count expected
    // afterwards. Traced on Alpha, beta, gamma: End goes to gamma, then Up or PgUp steps back to
    // beta, and Ctrl+Up or Home returns to Alpha. Ctrl+Down and Ctrl+PgDown jump to the last
    // course, while Ctrl+Shift+Down moves one like Down. A move past either end beeps once and
    // stays put.
    void navigation_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("course");
        QTest::addColumn<int>("beeps");
        QTest::newRow("previous on the first beeps") << "cmdPrevious" << "" << "Alpha.jpg" << 1;
        QTest::newRow("next") << "cmdNext" << "" << "beta.jpg" << 0;
        QTest::newRow("next past the last beeps") << "cmdNext cmdNext cmdNext" << "" << "gamma.jpg" << 1;
        QTest::newRow("last then first") << "cmdLast cmdFirst" << "" << "Alpha.jpg" << 0;
        QTest::newRow("down") << "" << "Down" << "beta.jpg" << 0;
        QTest::newRow("ctrl+down") << "" << "Ctrl+Down" << "gamma.jpg" << 0;
        QTest::newRow("ctrl+shift+down") << "" << "Ctrl+Shift+Down" << "beta.jpg" << 0;
        QTest::newRow("page down") << "" << "PgDown" << "beta.jpg" << 0;
        QTest::newRow("ctrl+page down") << "" << "Ctrl+PgDown" << "gamma.jpg" << 0;
        QTest::newRow("end, up") << "" << "End Up" << "beta.jpg" << 0;
        QTest::newRow("end, ctrl+up") << "" << "End Ctrl+Up" << "Alpha.jpg" << 0;
        QTest::newRow("end, page up") << "" << "End PgUp" << "beta.jpg" << 0;
        QTest::newRow("end, home") << "" << "End Home" << "Alpha.jpg" << 0;
        QTest::newRow("up on the first beeps") << "" << "Up" << "Alpha.jpg" << 1;
        QTest::newRow("down past the last beeps") << "" << "Down Down Down" << "gamma.jpg" << 1;
    }
    void navigation()
    {
        QFETCH(QString, clicks);
        QFETCH(QString, keys);
        QFETCH(QString, course);
        QFETCH(int, beeps);
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Clicks run before keys; a row never uses both.
        for (const QString& name : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QTest::mouseClick(window->findChild<QPushButton*>(name), Qt::LeftButton);
        press(window, keys);
        QCOMPARE(current(window), course);
        QCOMPARE(Prompts::beepCount(), beeps);
        // The status shows the one-based position, found from the course's index in display order:
        // beta.jpg is index 1, so "Record: 2".
        QCOMPARE(window->lblStatus->text(),
                 QStringLiteral("Record: %1").arg(QStringList{"Alpha.jpg", "beta.jpg", "gamma.jpg"}.indexOf(course) + 1));
    }

    // While editing, navigation keys and Escape are ignored and cmdNext is disabled. Once editing
    // is cancelled, Escape closes the window, and the registry no longer lists frmCourses.
    void keysDoNothingWhileEditing()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
        // Down and Ctrl+Down would move to beta or gamma, and Escape would close the window, if
        // editing did not block them.
        press(window, QStringLiteral("Down Ctrl+Down Escape"));
        QCOMPARE(current(window), QStringLiteral("Alpha.jpg"));
        QVERIFY(WindowRegistry::instance().isLoaded(QStringLiteral("frmCourses")));
        QVERIFY(!window->cmdNext->isEnabled());

        QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
        press(window, QStringLiteral("Escape"));
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmCourses")));
    }

    void addThenUpdateStoresTheCourse()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        // Add starts from the second course, so the cancel checks elsewhere and the position after
        // Update show where the new row goes.
        QTest::mouseClick(window->cmdAdd, Qt::LeftButton);

        QCOMPARE(window->lblStatus->text(), QStringLiteral("Add record"));
        QVERIFY(window->AddFlag);
        QVERIFY(window->cmdUpdate->isVisible() && window->cmdCancel->isVisible() && window->shpUpdate->isVisible());
        QVERIFY(!window->cmdAdd->isVisible() && !window->cmdFirst->isEnabled());
        QCOMPARE(window->fieldText(5), QString());
        // A new record starts with every field blank except field 23, which defaults to "Local
        // Disk" and is stored as VideoVolume.
        QCOMPARE(window->fieldText(23), QStringLiteral("Local Disk"));

        QTest::keyClicks(window->fieldBox(5), QStringLiteral("delta.jpg"));
        QTest::keyClicks(window->fieldBox(9), QStringLiteral("Masters"));
        QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);

        QVERIFY(!window->AddFlag && window->cmdAdd->isVisible() && !window->shpUpdate->isVisible());
        QCOMPARE(current(window), QStringLiteral("delta.jpg"));
        // The new course is appended rather than sorted in: delta.jpg would be third among Alpha,
        // beta, delta, gamma, but it shows as record 4.
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 4"));
        QCOMPARE(rowsInFile(QStringLiteral("select Lvl, VideoVolume from Courses where Filename = 'delta.jpg'")),
                 (QList<QStringList>{{"Masters", "Local Disk"}}));
        QVERIFY(!window->fieldText(1).isEmpty()); // the key the database gave it
    }

    // Cancelling an edit discards the typed text and returns to the first row; cancelling an add
    // returns to the row where the add began.
    void cancelDiscardsAnEditAndGoesBack()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Edit record"));
        // Appends to the club in field 0, so the file check below proves the edit never reached
        // the file.
        QTest::keyClicks(window->fieldBox(0), QStringLiteral(" renamed"));
        QTest::mouseClick(window->cmdCancel, Qt::LeftButton);

        QCOMPARE(current(window), QStringLiteral("Alpha.jpg")); // no add yet: the first row
        QCOMPARE(rowsInFile(QStringLiteral("select Club from Courses where Filename = 'beta.jpg'")),
                 (QList<QStringList>{{"Beta Club"}}));
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        QCOMPARE(window->fieldText(0), QStringLiteral("Beta Club"));

        // After an add is cancelled, a cancel goes back to the row the add started from.
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
        QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
        // The add began on gamma, the third row, so cancel returns there and the row count stays
        // at 3.
        QCOMPARE(current(window), QStringLiteral("gamma.jpg"));
        QCOMPARE(rowsInFile(QStringLiteral("select count(*) from Courses")), (QList<QStringList>{{"3"}}));
    }

    // Text typed into a field without pressing Edit is written to the file when the window moves
    // to another row; field 2 is the Date column.
    void typingWithoutEditIsStoredWhenTheRowIsLeft()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        // Typed into the first course, Alpha.jpg, since the window opens on it.
        QTest::keyClicks(window->fieldBox(2), QStringLiteral("2026-05-01"));
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        QCOMPARE(rowsInFile(QStringLiteral("select Date from Courses where Filename = 'Alpha.jpg'")),
                 (QList<QStringList>{{"2026-05-01"}}));
    }

    // Delete asks first: a No answer keeps all rows, and the second delete, with no answer queued,
    // removes gamma and leaves the window on the new last row.
    void deleteAsksThenRemovesTheCourse()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        QTest::mouseClick(window->cmdLast, Qt::LeftButton);

        // Answer for the first delete question only.
        Prompts::setNextAnswer(Prompts::Answer::No);
        QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
        QCOMPARE(rowsInFile(QStringLiteral("select count(*) from Courses")), (QList<QStringList>{{"3"}}));

        QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
        QCOMPARE(rowsInFile(QStringLiteral("select Filename from Courses order by Filename")),
                 (QList<QStringList>{{"Alpha.jpg"}, {"beta.jpg"}}));
        QCOMPARE(current(window), QStringLiteral("beta.jpg")); // the new last row
        QCOMPARE(Prompts::shownMessages().size(), 2);          // the two questions, no failure
    }

    // Deleting the only row leaves every position empty: the file name field clears, only the
    // delete question is shown, and moving afterwards does not beep.
    void deletingTheOnlyCourseLeavesAnEmptyWindow()
    {
        makeLibrary({{QStringLiteral("only.jpg"), QString(), QStringLiteral("Only Club")}});
        CoursesWindow* window = openCoursesWindow();
        QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
        QCOMPARE(rowsInFile(QStringLiteral("select count(*) from Courses")), (QList<QStringList>{{"0"}}));
        QCOMPARE(window->fieldText(5), QString());
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        QCOMPARE(Prompts::beepCount(), 0);
    }

    // With no rows, the stale count of 5 is reset to 0, every field is blank, each move button is
    // silent, and the design-file edit button cmdCrun stays hidden.
    void emptyResultShowsNothing()
    {
        makeLibrary({});
        shared.RecordCount = 5;
        CoursesWindow* window = openCoursesWindow();
        QCOMPARE(shared.RecordCount, qint16(0));
        for (int i = 0; i < CoursesWindow::fieldCount; ++i)
            QCOMPARE(window->fieldText(i), QString());
        for (QPushButton* move : {window->cmdFirst, window->cmdPrevious, window->cmdNext, window->cmdLast})
            QTest::mouseClick(move, Qt::LeftButton);
        QCOMPARE(Prompts::beepCount(), 0);
        QVERIFY(!window->cmdCrun->isVisible());
    }

    // Forty thousand rows exceed what the qint16 RecordCount can hold. The recordset still reports
    // the true 40000, and the last record's position shows in full.
    void largeLibraryCountsAsFull()
    {
        makeLibrary({});
        // A recursive common table expression counts 1 to 40000 and inserts names such as "course
        // 00001.jpg", so padded names sort in numeric order.
        QVERIFY(runInFile(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 40000) "
                                         "insert into Courses (Filename) select printf('course %05d.jpg', i) from n")));
        shared.RecordCount = 5;
        CoursesWindow* window = openCoursesWindow();
        QCOMPARE(window->adoPrimaryRS.recordCount(), 40000);
        // The shared count holds no more than 16 bits: full, never the last library's.
        QCOMPARE(shared.RecordCount, qint16(32767));
        QTest::mouseClick(window->cmdLast, Qt::LeftButton);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 40000"));
    }

    // The library's own query shows every course however large the library, Refresh too: only the
    // courses in use are held, and the ceiling that guards typed statements is not met.
    void theLibrarysOwnQueryReachesEveryCourse()
    {
        // Three hundred rows more than the recordset keeps in memory, so reaching both ends and
        // every Notes value requires reloading rows on demand.
        const int count = Recordset::mostRowsHeld + 300;
        {
            // The braces end this CourseDatabase before the window opens its own connection.
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            QVERIFY(insert.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where "
                                               "i < %1) insert into Courses (Filename, Notes) select printf('course "
                                               "%05d.jpg', i), 'note ' || i from n")
                                    .arg(count)));
        }
        // Builds the same zero-padded name as the printf in the insert, so course(7) is "course
        // 00007.jpg".
        auto course = [](int number) { return QStringLiteral("course %1.jpg").arg(number, 5, 10, QLatin1Char('0')); };
        CoursesWindow* window = openCoursesWindow();
        // Far below the library: a typed statement would stop here.
        window->adoPrimaryRS.setCeiling({100, qint64(1) << 20, 1 << 20});
        window->cmdRefresh->click();
        QCOMPARE(current(window), course(1));
        press(window, "Ctrl+Down");
        QCOMPARE(current(window), course(count));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: %1").arg(count));
        press(window, "Up");
        QCOMPARE(current(window), course(count - 1));
        // Reads Notes at every position through fieldAt, including positions outside the rows
        // currently held; each must match the number in its name.
        for (int position = 1; position <= count; ++position)
            QCOMPARE(window->adoPrimaryRS.fieldAt(position, QStringLiteral("Notes")).toString(),
                     QStringLiteral("note %1").arg(position));
        // Walking all positions must not leave more than mostRowsHeld rows held.
        QVERIFY(window->adoPrimaryRS.rowsHeld() <= Recordset::mostRowsHeld);
        QTest::mouseClick(window->cmdFirst, Qt::LeftButton);
        QCOMPARE(current(window), course(1));
        QCOMPARE(window->fieldText(10), QStringLiteral("note 1"));
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        QCOMPARE(current(window), course(2));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // A CurrentSQL that will not parse leaves the recordset closed. The window stays open,
    // RecordCount keeps its earlier 7, and the fields are blank.
    void queryThatCannotBeOpenedLeavesTheWindowUsable()
    {
        makeThreeCourses();
        shared.RecordCount = 7;
        // The quote in O'Brien ends the string early, so the statement cannot be parsed.
        shared.CurrentSQL = QStringLiteral("select * from Courses where Filename = 'O'Brien'");
        CoursesWindow* window = openCoursesWindow();
        QVERIFY(!window->adoPrimaryRS.isOpen());
        QCOMPARE(shared.RecordCount, qint16(7));
        QCOMPARE(window->fieldText(5), QString());
        QCOMPARE(window->fieldText(23), QString());
        // Loading and moving say nothing; Add and the small Refresh show the failure's own words.
        QVERIFY(Prompts::shownMessages().isEmpty());
        // Next is silent, while Add and Refresh each show the same message; the comparison below
        // expects exactly those two texts, in that order.
        for (QPushButton* command : {window->cmdNext, window->cmdAdd, window->cmdRefresh})
            QTest::mouseClick(command, Qt::LeftButton);
        const QString closed = QStringLiteral("Operation is not allowed when the object is closed.");
        QStringList shown;
        for (const Prompts::Shown& message : Prompts::shownMessages())
            shown << message.text;
        QCOMPARE(shown, (QStringList{closed, closed}));
        QCOMPARE(Prompts::beepCount(), 0);
        QVERIFY(!window->AddFlag);
        QVERIFY(window->cmdAdd->isVisible());
        QVERIFY(WindowRegistry::instance().isLoaded(QStringLiteral("frmCourses")));
    }

    // A file named Courses1.mdb that is not a library the window can open: loading shows one
    // message that names the file, Add fails quietly, and the file's bytes must be unchanged.
    void fileThatIsNoDatabaseIsLeftAlone()
    {
        // 4096 zero bytes, with the text "Standard Jet DB" written over bytes 4 to 18.
        QByteArray jet(4096, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        m_folder->writeFile(QStringLiteral("Courses1.mdb"), jet);
        CoursesWindow* window = openCoursesWindow();
        QVERIFY(!window->adoPrimaryRS.isOpen());
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::shownMessages().constFirst().text.contains(QStringLiteral("Courses1.mdb")));
        QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
        QCOMPARE(m_folder->readFile(QStringLiteral("Courses1.mdb")), jet);
    }

    // cmdJudgeFields shows the nine judges' fields with their labels and swaps itself for
    // cmdHideJudgesData; the hide button reverses both.
    void judgesData()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        const QList<int> judges{11, 12, 13, 16, 17, 18, 20, 21, 22};
        QTest::mouseClick(window->cmdJudgeFields, Qt::LeftButton);
        for (int i : judges) {
            QVERIFY(window->fieldBox(i)->isVisible());
            QVERIFY(window->findChild<QLabel*>(QStringLiteral("lblLabels_%1").arg(i))->isVisible());
        }
        QVERIFY(window->cmdHideJudgesData->isVisible() && !window->cmdJudgeFields->isVisible());
        QTest::mouseClick(window->cmdHideJudgesData, Qt::LeftButton);
        for (int i : judges)
            QVERIFY(!window->fieldBox(i)->isVisible());
        QVERIFY(!window->cmdHideJudgesData->isVisible() && window->cmdJudgeFields->isVisible());
    }

    // cmdPerformance swaps itself for cmdDisplayPrf and cmdAdd_Modify; Display builds a DogData
    // query for the current file name and hands it over through the shared state.
    void performanceButtonsHandOverTheCourse()
    {
        makeLibrary({{QStringLiteral("O'Brien run.jpg"), QString(), QString()}});
        CoursesWindow* window = openCoursesWindow();
        QTest::mouseClick(window->cmdPerformance, Qt::LeftButton);
        QVERIFY(!window->cmdPerformance->isVisible());
        QVERIFY(window->cmdDisplayPrf->isVisible() && window->cmdAdd_Modify->isVisible());
        QTest::mouseClick(window->cmdDisplayPrf, Qt::LeftButton);
        // The apostrophe is doubled inside the literal, so O'Brien run.jpg becomes 'O''Brien
        // run.jpg' and the statement stays valid.
        QCOMPARE(shared.CurrentSQL,
                 QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time,Qualify from DogData "
                                "where (Filename = 'O''Brien run.jpg') Order by Dog_name"));
        QCOMPARE(shared.SelectedFilename, QStringLiteral("O'Brien run.jpg"));
        QVERIFY(window->cmdPerformance->isVisible() && window->cmdPerformance->isEnabled());
    }

    // A NUL character in the file name field must not raise an error, and the results window must
    // still list the one DogData row recorded for beta.jpg.
    void aNulTypedIntoTheFileNameDoesNotBreakTheResults()
    {
        makeThreeCourses();
        QVERIFY(runInFile(QStringLiteral("insert into DogData (Dog_name, Filename) values ('Rex', 'beta.jpg')")));
        CoursesWindow* window = openCoursesWindow();
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        // Written directly, since a NUL cannot be typed with keyClicks.
        window->setFieldText(5, QStringLiteral("beta") + QChar(0) + QStringLiteral(".jpg"));
        QTest::mouseClick(window->cmdPerformance, Qt::LeftButton);
        QTest::mouseClick(window->cmdDisplayPrf, Qt::LeftButton);

        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::shownMessages().value(0).text));
        auto* results = WindowRegistry::instance().find<PerformanceDisplayWindow>();
        QVERIFY(results && results->isVisible());
        // Rex is the only DogData row, filed under beta.jpg, so a count of 1 shows the lookup
        // matched it.
        QCOMPARE(results->adoDogRS.recordCount(), 1);
        QCOMPARE(results->adoDogRS.field(QStringLiteral("Dog_name")).toString(), QStringLiteral("Rex"));
    }

    // cmdRefreshData replaces the window with a new instance and resets CurrentSQL to
    // DefaultCourseSQL, so the narrowed filter that showed one course gives way to all three.
    void largeRefreshReloadsTheDefaultQuery()
    {
        makeThreeCourses();
        // Matches beta.jpg only, hence the count of 1 below.
        shared.CurrentSQL = QStringLiteral("select * from Courses where Filename LIKE 'beta%'");
        CoursesWindow* first = openCoursesWindow();
        QCOMPARE(shared.RecordCount, qint16(1));
        // The old window may be gone after this, so only the registry lookup below is used to
        // reach the new one.
        QTest::mouseClick(first->cmdRefreshData, Qt::LeftButton);
        CoursesWindow* second = WindowRegistry::instance().find<CoursesWindow>();
        QVERIFY(second && second != first && second->isVisible());
        QCOMPARE(shared.CurrentSQL, shared.DefaultCourseSQL);
        QCOMPARE(shared.RecordCount, qint16(3));
    }

    // Each row leaves an unsaved add or edit by one of four routes and answers the single question
    // shown. Yes stores the typed value and lets the window go, No discards it and lets it go,
    // Cancel stores nothing and keeps the window where it was.
    void reloadWhileAddingOrEditingAsksFirst_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("route"); // "search", "result", "refresh" or "close"
        QTest::addColumn<int>("answer");    // Prompts::Answer
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("left"); // the window was reloaded or closed

        const QString newCourse = QStringLiteral("The new course has not been saved. Save it now?");
        const QString changes = QStringLiteral("The changes to this course have not been saved. Save them now?");
        const int yes = int(Prompts::Answer::Yes);
        const int no = int(Prompts::Answer::No);
        const int cancel = int(Prompts::Answer::Cancel);
        QTest::newRow("add, search, save") << true << "search" << yes << newCourse << true << true;
        QTest::newRow("add, search, don't save") << true << "search" << no << newCourse << false << true;
        QTest::newRow("add, search, stay") << true << "search" << cancel << newCourse << false << false;
        QTest::newRow("edit, search, save") << false << "search" << yes << changes << true << true;
        QTest::newRow("edit, search, stay") << false << "search" << cancel << changes << false << false;
        QTest::newRow("edit, a result's course, save") << false << "result" << yes << changes << true << true;
        QTest::newRow("add, a result's course, stay") << true << "result" << cancel << newCourse << false << false;
        QTest::newRow("add, refresh, save") << true << "refresh" << yes << newCourse << true << true;
        QTest::newRow("edit, refresh, stay") << false << "refresh" << cancel << changes << false << false;
        QTest::newRow("add, close box, save") << true << "close" << yes << newCourse << true << true;
        QTest::newRow("edit, close box, stay") << false << "close" << cancel << changes << false << false;
    }
    // Field 5 is typed during an add and field 0 (Club) during an edit, so the row count
    // afterwards shows whether the typed value reached the file.
    void reloadWhileAddingOrEditingAsksFirst()
    {
        QFETCH(bool, adding);
        QFETCH(QString, route);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, stored);
        QFETCH(bool, left);
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        if (adding) {
            QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
            window->setFieldText(5, QStringLiteral("typed.jpg"));
        } else {
            QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
            window->setFieldText(0, QStringLiteral("typed club"));
        }

        // Queued before the route is taken, since each route asks its question during the click or
        // close.
        Prompts::setNextAnswer(Prompts::Answer(answer));
        if (route == QLatin1String("search")) {
            auto* search = WindowRegistry::instance().show<SearchWindow>();
            search->txtSelect1->setText(QStringLiteral("AKC"));
            QTest::mouseClick(search->cmdSearch1, Qt::LeftButton);
        } else if (route == QLatin1String("result")) {
            QVERIFY(runInFile(QStringLiteral("insert into DogData (Dog_name, Filename) values ('Rex', 'gamma.jpg')")));
            shared.CurrentSQL = CourseSql::allResultsByDog();
            auto* results = WindowRegistry::instance().show<PerformanceDisplayWindow>();
            QTableView* grid = results->grdDataGrid;
            // The results grid is clicked once to select the first row, then double-clicked to
            // open that course in the courses window.
            const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        } else if (route == QLatin1String("refresh")) {
            QTest::mouseClick(window->cmdRefreshData, Qt::LeftButton);
        } else {
            window->close();
        }

        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(Prompts::shownMessages().constFirst().text, question);
        // Counts rows holding the typed value: 1 if it was stored, 0 if not.
        const QString check = adding ? QStringLiteral("select count(*) from Courses where Filename = 'typed.jpg'")
                                     : QStringLiteral("select count(*) from Courses where Club = 'typed club'");
        QCOMPARE(rowsInFile(check), (QList<QStringList>{{stored ? "1" : "0"}}));
        // A reload or close leaves the registry with a different CoursesWindow or none, so a
        // changed result means the window was left.
        QCOMPARE(WindowRegistry::instance().find<CoursesWindow>() != window, left);
        if (!left) {
            // Nothing typed is lost: the window is still adding or editing it.
            QVERIFY(window->isVisible());
            QVERIFY(adding ? window->AddFlag : window->EditFlag);
            QCOMPARE(window->fieldText(adding ? 5 : 0), adding ? QStringLiteral("typed.jpg") : QStringLiteral("typed club"));
            QVERIFY(window->cmdUpdate->isVisible());
        }
    }

    // Another writer changes Alpha's club behind the window. Saving on the way to a refresh then
    // fails with a second message mentioning a change, and the window stays open in edit mode with
    // the typed club.
    void aSaveThatFailsBeforeAReloadKeepsTheEdit()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
        window->setFieldText(0, QStringLiteral("typed club"));
        QVERIFY(runInFile(QStringLiteral("update Courses set Club = 'theirs' where Filename = 'Alpha.jpg'")));

        Prompts::setNextAnswer(Prompts::Answer::Yes);
        QTest::mouseClick(window->cmdRefreshData, Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 2);
        QVERIFY2(Prompts::shownMessages().constLast().text.contains(QStringLiteral("changed")),
                 qPrintable(Prompts::shownMessages().constLast().text));
        QCOMPARE(WindowRegistry::instance().find<CoursesWindow>(), window);
        QVERIFY(window->EditFlag);
        QCOMPARE(window->fieldText(0), QStringLiteral("typed club"));
    }

    // While another program reads the library, the course cannot be stored, by Update or by
    // leaving a course typed into while browsing: the window says that the change is kept and
    // that Update saves it once the other program lets go, keeps the course on screen with Update
    // and Cancel, and Update then stores it. Every change after that reaches the file as well.
    void updateRefusedWhileAnotherProgramReadsIsStoredLater_data()
    {
        // Edit and Next rename Alpha.jpg by appending to its name; Add types delta.jpg into the
        // blank new record. After each, the club of the shown course is replaced with Later Club.
        QTest::addColumn<QString>("how"); // Edit, Add, or typed while browsing and left with Next
        QTest::addColumn<QList<QStringList>>("stored"); // file name and club, in the order added
        const QList<QStringList> alphaRenamed{{"beta.jpg", "Beta Club"},
                                              {"Alpha.jpg-renamed", "Later Club"},
                                              {"gamma.jpg", "Gamma Club"}};
        QTest::newRow("Edit") << "Edit" << alphaRenamed;
        QTest::newRow("Add") << "Add"
                             << QList<QStringList>{{"beta.jpg", "Beta Club"},
                                                   {"Alpha.jpg", "Alpha Club"},
                                                   {"gamma.jpg", "Gamma Club"},
                                                   {"delta.jpg", "Later Club"}};
        QTest::newRow("typed while browsing") << "Next" << alphaRenamed;
    }
    // OtherReader holds a read on the library while the first save is tried. The refusal must keep
    // the typed name on screen, still being added or edited. After letGo, Update stores it and a
    // later edit also reaches the file, with no further messages.
    void updateRefusedWhileAnotherProgramReadsIsStoredLater()
    {
        QFETCH(QString, how);
        QFETCH(QList<QStringList>, stored);
        const bool adding = how == QLatin1String("Add");
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        // The Next route types into the current row without pressing Edit or Add.
        if (how != QLatin1String("Next"))
            QTest::mouseClick(adding ? window->cmdAdd : window->cmdEdit, Qt::LeftButton);
        // Moves the cursor to the end so "-renamed" appends: Alpha.jpg becomes Alpha.jpg-renamed,
        // while a blank new record simply becomes delta.jpg.
        QTest::keyClick(window->fieldBox(5), Qt::Key_End);
        QTest::keyClicks(window->fieldBox(5), adding ? QStringLiteral("delta.jpg") : QStringLiteral("-renamed"));
        const QString typed = window->fieldText(5);

        OtherReader reader;
        QVERIFY(reader.start());
        // Leaving the row with Next saves the typed text just as Update does, so both routes meet
        // the lock.
        QTest::mouseClick(how == QLatin1String("Next") ? window->cmdNext : window->cmdUpdate, Qt::LeftButton);
        QCOMPARE(messageTexts().size(), 1);
        const QString said = messageTexts().constFirst();
        for (const char* words : {"not saved yet", "another program is using the library (database is locked)",
                                  "press Update to save", "once that program lets go of the library"})
            QVERIFY2(said.contains(QLatin1String(words)), qPrintable(said));
        QCOMPARE(adding ? window->AddFlag : window->EditFlag, true);
        QVERIFY(window->cmdUpdate->isVisible() && window->cmdCancel->isVisible());
        QCOMPARE(window->fieldText(5), typed);
        // Releases the other program's read so the next Update can write.
        QVERIFY(reader.letGo());

        QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY(!window->AddFlag && !window->EditFlag && window->cmdAdd->isVisible());
        QCOMPARE(current(window), typed);

        // messageTexts stays at the single refusal through these steps, so neither the retry nor
        // this edit shows a message.
        QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
        // Ctrl+A selects the whole club so the typed text replaces it rather than appending.
        QTest::keyClick(window->fieldBox(0), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->fieldBox(0), QStringLiteral("Later Club"));
        QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
        QCOMPARE(messageTexts().size(), 1);
        // Ordered by CourseId, so the expected lists follow insertion order: beta, Alpha, gamma,
        // then any added course.
        QCOMPARE(rowsInFile(QStringLiteral("select Filename, Club from Courses order by CourseId")), stored);
    }

    // Edit with nothing typed counts as no change: Refresh asks no question and reloads straight
    // away.
    void reloadWhileEditingWithNothingTypedAsksNothing()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
        QTest::mouseClick(window->cmdRefreshData, Qt::LeftButton);
        QVERIFY(Prompts::shownMessages().isEmpty());
        QVERIFY(WindowRegistry::instance().find<CoursesWindow>() != window);
    }

    // Each row writes the picture file, stores its path in ImagePath with optional padding, and
    // expects a shown size in twips. The picture fits a box 10000 by 8000 twips and keeps its
    // aspect ratio.
    void picture_data()
    {
        QTest::addColumn<QByteArray>("content"); // "WxH" for a JPEG, else the file's bytes
        QTest::addColumn<QString>("pathAround");  // %1 is the picture's path
        QTest::addColumn<QSize>("shown");
        // A picture that cannot be shown falls back to blank.jpg, whose 1.25 ratio equals the
        // box's, so it fills the box. Landscape 1600x1000 has ratio 1.6 and gives 10000 by 6250;
        // portrait 1000x2000 gives 4000 by 8000.
        const QSize blank(twips(10000), twips(8000)); // blank.jpg is 1.25 to 1
        QTest::newRow("landscape") << QByteArray("1600x1000") << "%1" << QSize(twips(10000), twips(6250));
        QTest::newRow("portrait") << QByteArray("1000x2000") << "%1" << QSize(twips(4000), twips(8000));
        QTest::newRow("spaces around the path") << QByteArray("1600x1000") << "  %1  " << QSize(twips(10000), twips(6250));
        QTest::newRow("missing file") << QByteArray() << "%1.missing" << blank;
        QTest::newRow("text named .jpg") << QByteArray("not a picture") << "%1" << blank;
        QTest::newRow("empty file") << QByteArray("") << "%1" << blank;
    }
    // The "WxH" form writes a real JPEG. Other non-null content is written as raw bytes, so an
    // empty QByteArray("") makes a zero-length file while a null one writes nothing.
    void picture()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, pathAround);
        QFETCH(QSize, shown);
        const QString path = m_folder->filePath(QStringLiteral("course map.jpg"));
        const QList<QByteArray> size = content.split('x');
        if (size.size() == 2)
            writePicture(path, size[0].toInt(), size[1].toInt());
        else if (!content.isNull())
            m_folder->writeFile(QStringLiteral("course map.jpg"), content);
        makeLibrary({{QStringLiteral("a.jpg"), pathAround.arg(path), QString()}});

        CoursesWindow* window = openCoursesWindow();
        QVERIFY(window->imgCourse->isVisible());
        // The spaced-path row expects the landscape size, so surrounding spaces do not stop the
        // picture from loading, while field 7 below still holds the path exactly as stored.
        QCOMPARE(window->imgCourse->size(), shown);
        QCOMPARE(window->imgCourse->pos(), QPoint(twips(1800), twips(960)));
        QCOMPARE(window->fieldText(7), pathAround.arg(path));
    }

    // cmdCrun is offered when the file name ends in CdExt, compared without regard to case, or for
    // any non-empty name when CdExt is empty; an empty file name never offers it.
    void designFilesOfferTheEditButton_data()
    {
        QTest::addColumn<QString>("cdExt");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<bool>("offered");
        QTest::newRow("design file") << ".plan" << "course1.plan" << true;
        QTest::newRow("other case") << ".plan" << "COURSE1.PLAN" << true;
        QTest::newRow("picture") << ".plan" << "course1.jpg" << false;
        QTest::newRow("no extension set") << "" << "course1.jpg" << true;
        QTest::newRow("no file name") << "" << "" << false;
    }
    void designFilesOfferTheEditButton()
    {
        QFETCH(QString, cdExt);
        QFETCH(QString, filename);
        QFETCH(bool, offered);
        // CdExt is set before the window opens, since the check happens when the first course is
        // shown.
        shared.CdExt = cdExt;
        makeLibrary({{filename, QString(), QString()}});
        CoursesWindow* window = openCoursesWindow();
        QCOMPARE(window->cmdCrun->isVisible(), offered);
    }

    // After a resize to 500 by 400 pixels, moving to another course puts the window back to 16140
    // by 10245 twips.
    void movingRestoresTheWindowSize()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        window->resize(500, 400);
        QTest::mouseClick(window->cmdNext, Qt::LeftButton);
        QCOMPARE(window->size(), QSize(twips(16140), twips(10245)));
    }
};

// Generates main(), which creates the QApplication the window tests need and runs every test slot;
// the .moc include supplies the meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestCoursesWindow)
#include "TestCoursesWindow.moc"
