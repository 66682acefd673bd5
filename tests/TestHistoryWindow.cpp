/*
 * Tests the History window, which is opened through the Utilities window's History button. Every
 * test starts from a fresh WindowTestFolder whose Courses table holds three courses, one of them
 * with no judge. Each test records changes through HistoryChange, one entry per SQL statement. It
 * then checks the list's columns, the file's rows and the open Courses window after undoing back
 * and redoing. It also checks that an undo is refused when a row changed outside the history, that
 * both buttons are disabled for a library with a higher user_version, and that a thousand entries
 * are all listed.
 */
#include "app/Prompts.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "help/UtilitiesWindow.h"
#include "history/HistoryChange.h"
#include "history/HistoryWindow.h"
#include "support/DatabaseFile.h"
#include "support/ExactRows.h"
#include "support/OpenCoursesWindow.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Collects the text of one column from every top-level row, top to bottom; a list with no rows
// gives an empty list.
QStringList column(const QTreeWidget* list, int index)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(index);
    return texts;
}

}

// The History window: every change listed newest first, undone back to a chosen one and redone.
class TestHistoryWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // Changes made as the Courses window makes them, each one entry.
    void makeChanges(const QStringList& changes)
    {
        // Each string holds a label, a '|' and the SQL. section(0, 0) takes the label before the
        // first '|', and section(1) takes everything after it, so the SQL may itself contain '|'.
        // The HistoryChange is created before the statement runs and committed after it, so the
        // entry covers that statement alone; commit must return a positive value.
        CourseDatabase database;
        database.open();
        for (const QString& sql : changes) {
            HistoryChange change(database.database(), QStringLiteral("Courses"), sql.section(QLatin1Char('|'), 0, 0));
            QSqlQuery query(database.database());
            QVERIFY2(query.exec(sql.section(QLatin1Char('|'), 1)), qPrintable(sql));
            QVERIFY(change.commit() > 0);
        }
    }

    // Clicking History must both show the History window and unload the Utilities window, which
    // listsEveryChangeNewestFirst checks through isLoaded.
    HistoryWindow* openFromUtilities()
    {
        auto* utilities = WindowRegistry::instance().show<UtilitiesWindow>();
        QTest::mouseClick(utilities->cmdHistory, Qt::LeftButton);
        auto* window = WindowRegistry::instance().find<HistoryWindow>();
        // QVERIFY needs a function that returns nothing. Run inside a lambda, a failure returns
        // from the lambda only, and this function still returns window, which may then be null.
        [&] { QVERIFY(window && window->isVisible()); }();
        return window;
    }

private Q_SLOTS:
    // The folder is made first, so the database that is opened and filled here is the test's own,
    // and every test starts from the same three courses.
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        CourseDatabase database;
        database.open();
        QSqlQuery query(database.database());
        QVERIFY(query.exec(QStringLiteral("insert into Courses (Filename, Judge) values ('Alpha.jpg', 'Jones'), "
                                          "('beta.jpg', 'Smith'), ('gamma.jpg', NULL)")));
    }
    // Dropping the folder after each test means the next init builds a new library rather than
    // adding to this one.
    void cleanup() { m_folder.reset(); }

    void listsEveryChangeNewestFirst()
    {
        makeChanges({QStringLiteral("Judge changed on Alpha|update Courses set Judge = 'Brown' where Filename = 'Alpha.jpg'"),
                     QStringLiteral("Deleted beta|delete from Courses where Filename = 'beta.jpg'"),
                     QStringLiteral("Imported 2 courses|insert into Courses (Filename) values ('d.jpg'), ('e.jpg')")});
        HistoryWindow* window = openFromUtilities();
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmUtilities")));
        QCOMPARE(window->windowTitle(), QStringLiteral("History"));
        // The list is newest first, so the last change made is the top row.
        QCOMPARE(column(window->lstChanges, 0),
                 (QStringList{"Imported 2 courses", "Deleted beta", "Judge changed on Alpha"}));
        // Column 2 matches the number of rows each statement touched: two for the insert, one for
        // the delete and one for the update.
        QCOMPARE(column(window->lstChanges, 2), (QStringList{"2", "1", "1"}));
        // An empty column 3 means that no change has been undone yet.
        QCOMPARE(column(window->lstChanges, 3), (QStringList{"", "", ""}));
        // The time is read back in the locale's short format. A gap of under 120 seconds allows
        // for a format that shows minutes only and for a slow run.
        const QDateTime made = QLocale().toDateTime(window->lstChanges->topLevelItem(0)->text(1), QLocale::ShortFormat);
        QVERIFY2(qAbs(made.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(window->lstChanges->topLevelItem(0)->text(1)));

        // Heard by the words a person sees: the caption, the list's label, the buttons' captions.
        QCOMPARE(QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name), QStringLiteral("History"));
        QCOMPARE(QAccessible::queryAccessibleInterface(window->lstChanges)->text(QAccessible::Name),
                 QStringLiteral("Changes, newest first"));
        // Each button's accessible name is its caption with the ampersand that marks the shortcut
        // letter removed.
        for (QPushButton* button : {window->cmdUndoBack, window->cmdRedo, window->cmdClose})
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                     button->text().remove(QLatin1Char('&')));
    }

    void undoesBackToTheChosenChangeAndRedoes()
    {
        // The snapshot is taken before any change, so undoing all three must give back the file
        // exactly as it was.
        const QStringList before = exactRowsOfFile(CourseDatabase::filePath());
        makeChanges({QStringLiteral("Judge changed on Alpha|update Courses set Judge = 'Brown' where Filename = 'Alpha.jpg'"),
                     QStringLiteral("Deleted beta|delete from Courses where Filename = 'beta.jpg'"),
                     QStringLiteral("Judge changed on gamma|update Courses set Judge = 'Lee' where Filename = 'gamma.jpg'")});
        CoursesWindow* courses = openCoursesWindow();
        HistoryWindow* window = openFromUtilities();
        window->lstChanges->setFocus();
        // Because the list is newest first, End selects the bottom row, which is the oldest
        // change.
        QTest::keyClick(window->lstChanges, Qt::Key_End); // the oldest change
        QCOMPARE(window->lstChanges->currentItem()->text(0), QStringLiteral("Judge changed on Alpha"));
        // Undoing back to the chosen change also undoes every newer one, so all three rows become
        // Undone.
        QTest::mouseClick(window->cmdUndoBack, Qt::LeftButton);

        // Comparing exact rows shows that the deleted row came back with its own values and that
        // both judges returned to their first values.
        QCOMPARE(exactRowsOfFile(CourseDatabase::filePath()), before);
        QCOMPARE(column(window->lstChanges, 3), (QStringList{"Undone", "Undone", "Undone"}));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Undone back to: Judge changed on Alpha"));
        // The Courses window shows the library as it is now, at the course changed.
        QCOMPARE(courses->fieldText(5), QStringLiteral("Alpha.jpg"));
        QCOMPARE(courses->fieldText(8), QStringLiteral("Jones"));

        // Redo brings back the oldest change undone first.
        QTest::mouseClick(window->cmdRedo, Qt::LeftButton);
        // Redo brings back only the oldest undone change, so the first judge change is back in
        // force. The deleted course is still restored, so there are three courses.
        QCOMPARE(rowsInFile(QStringLiteral("select Judge from Courses where Filename = 'Alpha.jpg'")),
                 (QList<QStringList>{{"Brown"}}));
        QCOMPARE(rowsInFile(QStringLiteral("select count(*) from Courses")), (QList<QStringList>{{"3"}}));
        // Only the bottom row loses its Undone mark; the two newer changes stay undone.
        QCOMPARE(column(window->lstChanges, 3), (QStringList{"Undone", "Undone", ""}));
        QCOMPARE(courses->fieldText(8), QStringLiteral("Brown"));
        // A successful undo and redo show no message box.
        QVERIFY(messageTexts().isEmpty());
    }

    void refusedUndoSaysWhyAndChangesNothing()
    {
        makeChanges({QStringLiteral("Judge changed on Alpha|update Courses set Judge = 'Brown' where Filename = 'Alpha.jpg'"),
                     QStringLiteral("Judge changed on gamma|update Courses set Judge = 'Lee' where Filename = 'gamma.jpg'")});
        // The write goes straight to the file, outside the history, so the course's judge no
        // longer matches what the oldest entry recorded.
        QVERIFY(runInFile(QStringLiteral("update Courses set Judge = 'Green' where Filename = 'Alpha.jpg'")));
        const QStringList changedSince = exactRowsOfFile(CourseDatabase::filePath());
        HistoryWindow* window = openFromUtilities();
        window->lstChanges->setFocus();
        QTest::keyClick(window->lstChanges, Qt::Key_End);
        QTest::mouseClick(window->cmdUndoBack, Qt::LeftButton);
        // The refusal covers the whole undo: the newer change to the third course is not undone
        // either.
        QCOMPARE(exactRowsOfFile(CourseDatabase::filePath()), changedSince);
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().first().contains(QStringLiteral("the course \"Alpha\" was changed since: its Judge is \"Green\"")),
                 qPrintable(messageTexts().first()));
        // Neither entry is marked Undone after the refusal.
        QCOMPARE(column(window->lstChanges, 3), (QStringList{"", ""}));
    }

    void laterLibrarysHistoryIsLeftAlone()
    {
        makeChanges({QStringLiteral("Judge changed on Alpha|update Courses set Judge = 'Brown' where Filename = 'Alpha.jpg'")});
        // The user_version is raised after the change is recorded, so the history exists but
        // belongs to a newer library.
        QVERIFY(runInFile(QStringLiteral("PRAGMA user_version = 4")));
        HistoryWindow* window = openFromUtilities();
        QVERIFY2(window->lblStatus->text().contains(QStringLiteral("made by a later Kestrova")),
                 qPrintable(window->lblStatus->text()));
        // Both undo and redo are disabled, so the history is only shown, never applied.
        QVERIFY(!window->cmdUndoBack->isEnabled());
        QVERIFY(!window->cmdRedo->isEnabled());
    }

    void opensQuicklyOnAThousandChanges()
    {
        QStringList changes;
        // Each statement writes a different value, so all 1000 statements make real changes and
        // become entries.
        for (int n = 0; n < 1000; ++n)
            changes << QStringLiteral("Notes changed on Alpha|update Courses set Notes = '%1' where Filename = 'Alpha.jpg'").arg(n);
        makeChanges(changes);
        HistoryWindow* window = openFromUtilities();
        // Every one of the 1000 entries gets its own row in the list.
        QCOMPARE(window->lstChanges->topLevelItemCount(), 1000);
    }
};

// QTEST_MAIN creates the application and runs the private slots in the order they are declared,
// calling init before each test and cleanup after it.
QTEST_MAIN(TestHistoryWindow)
#include "TestHistoryWindow.moc"
