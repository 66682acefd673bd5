/*
 * Tests undo and redo in the Courses window by building a three-course library, opening the
 * window, changing a course through clicks and key presses, then pressing Ctrl+Z and Ctrl+Shift+Z.
 * After each step the test compares the library file's exact rows with a snapshot taken before the
 * change, along with the fields shown and the status line. The helpers press and typeInto send all
 * input to the focused widget. init and cleanup give each test a fresh WindowTestFolder, and
 * Prompts answers questions and counts beeps and messages.
 */
#include "app/Prompts.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "support/DatabaseFile.h"
#include "support/ExactRows.h"
#include "support/OpenCoursesWindow.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Box indexes passed to fieldBox and fieldText; the tests read the Club, Filename and Judge values
// through them.
constexpr int clubBox = 0;
constexpr int judgeBox = 8;
constexpr int filenameBox = 5;

// Splits on spaces and parses each stroke with QKeySequence, taking its first combination. "Down
// Ctrl+Z" gives two clicks, each sent to whatever widget has focus at that moment, so a focus
// change made by one stroke is followed by the next.
void press(const QString& keys)
{
    for (const QString& stroke : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QKeyCombination combination = QKeySequence(stroke)[0];
        QTest::keyClick(QApplication::focusWidget(), combination.key(), combination.keyboardModifiers());
    }
}

}

// Undo and redo in the Courses window: every way a course is changed there, taken back with the
// keys a person presses, the library's rows byte for byte as before.
class TestCoursesHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // The library file that exactRowsOfFile snapshots, so a test can compare rows before and after
    // an undo.
    static QString library() { return CourseDatabase::filePath(); }

    // Alpha is the first course shown, beta the second; gamma has a NULL Judge.
    void makeThreeCourses()
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        QVERIFY(insert.exec(QStringLiteral(
            "insert into Courses (Filename, Club, Judge, Sanction) values ('Alpha.jpg', 'Alpha Club', 'Jones', 'AKC'), "
            "('beta.jpg', 'Beta Club', 'Smith', 'AKC'), ('gamma.jpg', 'Gamma Club', NULL, 'AKC')")));
    }

    CoursesWindow* openWindow()
    {
        makeThreeCourses();
        CoursesWindow* window = openCoursesWindow();
        // QVERIFY returns from the function it sits in, which cannot be a function returning a
        // pointer, so it is wrapped in a lambda; a failure is recorded and the window is still
        // returned.
        [&] { QVERIFY(QTest::qWaitForWindowActive(window)); }();
        return window;
    }

    static void typeInto(CoursesWindow* window, int box, const QString& text)
    {
        // A click past the text puts the cursor at its end (End would go to the last course).
        QWidget* field = window->fieldBox(box);
        // Clicks 4 pixels in from the right edge at mid height, past any typed text.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup() { m_folder.reset(); }

    // saving names the step that saves the edit: a key to press, a click on Update, nothing (the
    // change is left pending) or Edit (Edit is clicked but Update never is). description is the
    // status text expected after "Undone: " and "Redone: ".
    void editIsUndoneAndRedone_data()
    {
        QTest::addColumn<QString>("saving");
        QTest::addColumn<QString>("description");
        QTest::newRow("saved on moving down") << "Down" << "Judge changed on Alpha (saved on moving to the next course)";
        QTest::newRow("saved on moving to the last") << "Ctrl+Down"
                                                     << "Judge changed on Alpha (saved on moving to the last course)";
        QTest::newRow("saved by Update") << "Update" << "Judge changed on Alpha (saved by Update)";
        QTest::newRow("pending when undo is pressed") << ""
                                                      << "Judge changed on Alpha (saved before an undo)";
        QTest::newRow("being edited when undo is pressed") << "Edit"
                                                           << "Judge changed on Alpha (saved by Update)";
    }

    void editIsUndoneAndRedone()
    {
        QFETCH(QString, saving);
        QFETCH(QString, description);
        CoursesWindow* window = openWindow();
        const QStringList before = exactRowsOfFile(library());
        // The Update and Edit rows enter edit mode first; the others type straight into the shown
        // course.
        const bool edit = saving == QLatin1String("Update") || saving == QLatin1String("Edit");
        if (edit)
            QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
        typeInto(window, judgeBox, QStringLiteral(" Brown"));
        if (saving == QLatin1String("Update"))
            QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
        else if (!edit)
            press(saving);
        // Only rows that saved before the undo check the file here; for the empty and Edit rows
        // the undo itself must save the change and then take it back, as their descriptions say.
        if (!saving.isEmpty() && saving != QLatin1String("Edit"))
            QCOMPARE(rowsInFile(QStringLiteral("select Judge from Courses where Filename = 'Alpha.jpg'")),
                     (QList<QStringList>{{"Jones Brown"}}));
        // Ctrl+Z is pressed from the Club box, not the Judge box that was typed into.
        window->fieldBox(clubBox)->setFocus();

        press(QStringLiteral("Ctrl+Z"));
        QCOMPARE(exactRowsOfFile(library()), before);
        QVERIFY(!window->EditFlag && !window->AddFlag);
        // The course the undo changed is shown, as it is now.
        QCOMPARE(window->fieldText(filenameBox), QStringLiteral("Alpha.jpg"));
        QCOMPARE(window->fieldText(judgeBox), QStringLiteral("Jones"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Undone: ") + description);

        // Moves to beta, so the redo has to bring Alpha back into view.
        if (saving == QLatin1String("Down"))
            press(QStringLiteral("Down")); // away from the course, which redo brings back to
        press(QStringLiteral("Ctrl+Shift+Z"));
        QCOMPARE(rowsInFile(QStringLiteral("select Judge from Courses where Filename = 'Alpha.jpg'")),
                 (QList<QStringList>{{"Jones Brown"}}));
        QCOMPARE(window->fieldText(filenameBox), QStringLiteral("Alpha.jpg"));
        QCOMPARE(window->fieldText(judgeBox), QStringLiteral("Jones Brown"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Redone: ") + description);
        QVERIFY(messageTexts().isEmpty());
    }

    void deleteIsUndone()
    {
        CoursesWindow* window = openWindow();
        const QStringList before = exactRowsOfFile(library());
        press(QStringLiteral("Down"));
        // Answers the delete question with Yes; the count then drops from 3 to 2.
        Prompts::setNextAnswer(Prompts::Answer::Yes);
        QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
        QCOMPARE(rowsInFile(QStringLiteral("select count(*) from Courses")), (QList<QStringList>{{"2"}}));
        // The question no longer says the course is gone for good.
        QVERIFY2(messageTexts().constLast().endsWith(QStringLiteral("Undo (Ctrl+Z) brings the course back.")),
                 qPrintable(messageTexts().constLast()));
        QVERIFY(window->fieldText(filenameBox) != QStringLiteral("beta.jpg"));

        press(QStringLiteral("Ctrl+Z"));
        QCOMPARE(exactRowsOfFile(library()), before);
        QCOMPARE(window->fieldText(filenameBox), QStringLiteral("beta.jpg"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Undone: Deleted beta"));
    }

    void addIsUndoneAndRedoneUnderItsOwnKey()
    {
        CoursesWindow* window = openWindow();
        const QStringList before = exactRowsOfFile(library());
        QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
        typeInto(window, filenameBox, QStringLiteral("delta.jpg"));
        QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
        // Kept so the redo can be checked to restore the same row, every column included.
        const QList<QStringList> added = rowsInFile(QStringLiteral("select * from Courses where Filename = 'delta.jpg'"));
        QCOMPARE(added.size(), 1);

        press(QStringLiteral("Ctrl+Z"));
        QCOMPARE(exactRowsOfFile(library()), before);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Undone: Added delta (saved by Update)"));
        press(QStringLiteral("Ctrl+Shift+Z"));
        QCOMPARE(rowsInFile(QStringLiteral("select * from Courses where Filename = 'delta.jpg'")), added);
        QCOMPARE(window->fieldText(filenameBox), QStringLiteral("delta.jpg"));
    }

    // Down saves the Judge change, then the file itself sets Judge to Green. The undo must refuse,
    // leave the file as changed, show one message naming the field and both values, and stay on
    // beta.
    void undoIsRefusedAfterAnotherProgramsChange()
    {
        CoursesWindow* window = openWindow();
        typeInto(window, judgeBox, QStringLiteral(" Brown"));
        press(QStringLiteral("Down"));
        QVERIFY(runInFile(QStringLiteral("update Courses set Judge = 'Green' where Filename = 'Alpha.jpg'")));
        const QStringList changedSince = exactRowsOfFile(library());

        press(QStringLiteral("Ctrl+Z"));
        QCOMPARE(exactRowsOfFile(library()), changedSince);
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().first().contains(
                     QStringLiteral("the course \"Alpha\" was changed since: its Judge is \"Green\", not \"Jones Brown\"")),
                 qPrintable(messageTexts().first()));
        QCOMPARE(window->fieldText(filenameBox), QStringLiteral("beta.jpg")); // left where it was
    }

    // After the undo, a new change to the Club is saved by Down. The redo then finds nothing, says
    // so and beeps once, and Alpha keeps the undone Judge with the new Club.
    void newChangeAfterAnUndoLosesTheRedo()
    {
        CoursesWindow* window = openWindow();
        typeInto(window, judgeBox, QStringLiteral(" Brown"));
        press(QStringLiteral("Down Ctrl+Z"));
        typeInto(window, clubBox, QStringLiteral(" East"));
        press(QStringLiteral("Down"));
        // Counted relative to the beeps already made, not from zero.
        const int beeps = Prompts::beepCount();
        press(QStringLiteral("Ctrl+Shift+Z"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Nothing to redo"));
        QCOMPARE(Prompts::beepCount(), beeps + 1);
        QCOMPARE(rowsInFile(QStringLiteral("select Judge, Club from Courses where Filename = 'Alpha.jpg'")),
                 (QList<QStringList>{{"Jones", "Alpha Club East"}}));
    }

    void undoAndRedoAreOnTheWindowsMenu()
    {
        CoursesWindow* window = openWindow();
        QStringList items;
        // Each action becomes "text=shortcut", for example "Undo=Ctrl+Z", so one list check covers
        // both name and key.
        for (QAction* action : window->actions())
            items << action->text() + QLatin1Char('=') + action->shortcut().toString();
        QVERIFY2(items.contains(QStringLiteral("Undo=Ctrl+Z")), qPrintable(items.join(',')));
        QVERIFY2(items.contains(QStringLiteral("Redo=Ctrl+Shift+Z")), qPrintable(items.join(',')));
        // With this policy the window's actions, Undo and Redo among them, make up its right-click
        // menu.
        QCOMPARE(window->contextMenuPolicy(), Qt::ActionsContextMenu);
    }
};

// QTEST_MAIN makes the application object and runs each private slot, with init and cleanup around
// every one.
QTEST_MAIN(TestCoursesHistory)
#include "TestCoursesHistory.moc"
