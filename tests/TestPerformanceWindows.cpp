/*
 * Qt Test cases that drive the performance (DogData) windows the way a user would and then check
 * what the windows show and what reached the database file. Buttons are clicked by object name,
 * keys go to whichever widget has focus, and cells are typed through the grid's own editor. After
 * each step the tests compare the grid, the window's recordset, the status label, the shared
 * state, the messages and beeps recorded by Prompts, and the rows in the library. Every test gets
 * a fresh WindowTestFolder from init and loses it in cleanup. It fills the library with
 * makeLibrary, then opens a window with openWindow, which puts the query into shared.CurrentSQL
 * before the registry shows the window.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "performance/PerformanceAddWindow.h"
#include "performance/PerformanceDisplayWindow.h"
#include "support/DatabaseFile.h"
#include "support/ExactRows.h"
#include "support/OtherProgram.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// One DogData row for makeLibrary to insert; the file name is a QVariant so a test can store a
// result that has no course file name.
struct Result
{
    QString dog;
    QVariant filename; // a null QVariant stores NULL
    QString notes;
};

// The course that most tests open; the standard library puts three of its four results on it.
const QString beta = QStringLiteral("beta.jpg");

// Finds a column by its header text with a linear scan and returns -1 when no header matches. A -1
// column makes model->index return an invalid index, so shown then yields empty strings and
// typeIntoCell fails its QVERIFY.
int columnOf(const QTableView* grid, const QString& name)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == name)
            return c;
    }
    return -1;
}

// A column of every row as the grid shows it.
QStringList shown(const PerformanceWindow* window, const QString& name = QStringLiteral("Dog_name"))
{
    // Reads the model rather than the recordset, so an added row that has not been stored yet is
    // listed too, as "" for its empty Dog_name.
    const QAbstractItemModel* model = window->grdDataGrid->model();
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, columnOf(window->grdDataGrid, name)).data().toString();
    return values;
}

// Reads the recordset's current record rather than the grid's current index; tests check both to
// prove that the two agree.
QString currentDog(const PerformanceWindow* window)
{
    return window->adoDogRS.field(QStringLiteral("Dog_name")).toString();
}

// The grid's cell editor is a QLineEdit inside the viewport. The first visible one is taken, and
// null means no cell is open for typing, which tests also assert directly.
QLineEdit* openCellEditor(const QTableView* grid)
{
    for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>()) {
        if (!editor->isHidden())
            return editor;
    }
    return nullptr;
}

// Types into a cell through the grid's own editor; Return ends the typing when finish is set.
void typeIntoCell(PerformanceWindow* window, int row, const QString& column, const QString& text, bool finish = true)
{
    // QVERIFY inside this void helper only returns from the helper. The failure is still recorded,
    // but the calling test carries on.
    QTableView* grid = window->grdDataGrid;
    const QModelIndex index = grid->model()->index(row, columnOf(grid, column));
    QVERIFY(index.isValid());
    // Makes the cell current before editing, so the grid's row change, and whatever storing it
    // triggers, happens here and not while typing.
    grid->setCurrentIndex(index);
    grid->edit(index);
    QLineEdit* editor = openCellEditor(grid);
    QVERIFY(editor);
    // Selecting everything first means the typed text replaces the cell's old value instead of
    // being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // With finish unset the editor stays open, so whatever the test does next, such as Down or a
    // row click, is what ends the typing.
    if (finish) {
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the grid takes a finished cell one event later
    }
}

// Sends space-separated key names such as "End Ctrl+Up", taking the first combination of each
// QKeySequence, so "Ctrl+Up" becomes Up with the Control modifier. The focus widget is read again
// for every stroke, because an earlier key can move focus. Empty input sends nothing.
void press(QWidget* window, const QString& keys)
{
    for (const QString& stroke : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QKeyCombination combination = QKeySequence(stroke)[0];
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, combination.key(),
                        combination.keyboardModifiers());
    }
}

// Clicks named push buttons in order among the window's descendants. A missing name fails with
// that name printed. An empty string clicks nothing, which data rows use to mean "no clicks".
void click(QWidget* window, const QString& buttons)
{
    for (const QString& name : buttons.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        auto* button = window->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// As a mouse does it: a click, then the second press arriving as a double-click.
void doubleClick(QWidget* widget, const QPoint& position)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, position);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, position);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, position);
}

// A real mouse click at the centre of the row's first cell, so the grid's own selection handling
// runs as it would for a user.
void clickRow(PerformanceWindow* window, int row)
{
    QTableView* grid = window->grdDataGrid;
    // visualRect only gives a usable point for a row that is laid out in the viewport.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
}

// Matches a top-level widget by its form name, and only counts it while the registry also reports
// that form loaded. qobject_cast gives null if the widget is not a PerformanceWindow.
PerformanceWindow* loadedWindow(const QString& formName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == formName && WindowRegistry::instance().isLoaded(formName))
            return qobject_cast<PerformanceWindow*>(widget);
    }
    return nullptr;
}

// Texts of the last count messages, or of all of them if fewer were shown. With five messages and
// count 2, the loop starts at index 3; with one message and count 2, qMax makes it start at 0.
QStringList lastMessages(int count)
{
    QStringList texts;
    const auto messages = Prompts::shownMessages();
    for (int i = qMax(0, int(messages.size()) - count); i < messages.size(); ++i)
        texts << messages.at(i).text;
    return texts;
}

}

// Each private slot is one test, and every test starts from the empty folder that init creates.
class TestPerformanceWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // Opens the library, then inserts each course with the club 'Club' and each result. Each
    // prepared statement is reused, with its values bound again before every exec. A failed
    // QVERIFY here leaves the library part filled while the test goes on.
    void makeLibrary(const QStringList& courses, const QList<Result>& results)
    {
        CourseDatabase database;
        database.open();
        QSqlQuery course(database.database());
        QVERIFY(course.prepare(QStringLiteral("insert into Courses (Filename, Club) values (?, 'Club')")));
        for (const QString& filename : courses) {
            course.addBindValue(filename);
            QVERIFY(course.exec());
        }
        QSqlQuery result(database.database());
        QVERIFY(result.prepare(QStringLiteral("insert into DogData (Dog_name, Filename, Notes) values (?, ?, ?)")));
        for (const Result& r : results) {
            result.addBindValue(r.dog);
            // A null filename is replaced by a null QVariant typed as QString, which is bound as
            // SQL NULL in Filename.
            result.addBindValue(r.filename.isNull() ? QVariant(QMetaType::fromType<QString>()) : r.filename);
            result.addBindValue(r.notes);
            QVERIFY(result.exec());
        }
    }

    // Three results on beta.jpg (Ace, Bolt, Zed once sorted) and one on Alpha.jpg.
    void makeStandardLibrary()
    {
        // gamma.jpg gets no results, which the empty-window test relies on; Max on Alpha.jpg
        // appears only in the by-dog listing.
        makeLibrary({QStringLiteral("Alpha.jpg"), beta, QStringLiteral("gamma.jpg")},
                    {{QStringLiteral("Zed"), beta, QStringLiteral("zed notes")},
                     {QStringLiteral("Ace"), beta, QStringLiteral("ace notes")},
                     {QStringLiteral("Max"), QStringLiteral("Alpha.jpg"), QString()},
                     {QStringLiteral("Bolt"), beta, QStringLiteral("bolt notes")}});
    }

    // Works for either window class. The query is in shared state before show, the window is made
    // active, and the grid gets focus so that key presses from press reach the grid.
    template <typename Window>
    Window* openWindow(const QString& sql)
    {
        shared.CurrentSQL = sql;
        auto* window = WindowRegistry::instance().show<Window>();
        QApplication::setActiveWindow(window);
        window->grdDataGrid->setFocus();
        return window;
    }

    PerformanceDisplayWindow* openBetaResults()
    {
        return openWindow<PerformanceDisplayWindow>(CourseSql::resultsForCourse(beta));
    }

private Q_SLOTS:
    // A new folder for each test and destroyed after it, so no library, window or prompt record is
    // carried from one test to the next.
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void openedFromTheCoursesWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("formName");
        // The five lefts are in twips. Add and Update share the first place and Edit and Cancel
        // share the second, because each pair takes turns being visible.
        QTest::addColumn<QList<int>>("lefts"); // Add/Update, Edit/Cancel, Delete, Refresh, Close
        QTest::addColumn<bool>("startsANewRow");
        // The Display and Add/Modify forms place their buttons differently, and only the
        // Add/Modify form opens with a new row started.
        QTest::newRow("Display") << "cmdDisplayPrf" << "frmDogData2" << QList<int>{59, 1213, 2367, 3521, 4675} << false;
        QTest::newRow("Add/Modify") << "cmdAdd_Modify" << "frmDogData1" << QList<int>{59, 1200, 2280, 3360, 4440}
                                    << true;
    }
    void openedFromTheCoursesWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, formName);
        QFETCH(QList<int>, lefts);
        QFETCH(bool, startsANewRow);
        makeStandardLibrary();
        auto* courses = WindowRegistry::instance().show<CoursesWindow>();
        // In the Courses window cmdNext moves from Alpha.jpg to beta.jpg, so the performance
        // window opens on beta's three results.
        click(courses, QStringLiteral("cmdNext cmdPerformance ") + button);

        PerformanceWindow* window = loadedWindow(formName);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("DogData"));
        QStringList headers;
        for (int c = 0; c < window->grdDataGrid->model()->columnCount(); ++c)
            headers << window->grdDataGrid->model()->headerData(c, Qt::Horizontal).toString();
        // Seven columns in this order for both forms; later tests find columns by these names.
        QCOMPARE(headers, (QStringList{"Dog_name", "Filename", "Notes", "Placement", "Points", "Time", "Qualify"}));

        if (startsANewRow) {
            // Four rows: the three stored results plus the empty new row, whose Filename is
            // already beta while every other field stays null.
            QCOMPARE(shown(window), (QStringList{"Ace", "Bolt", "Zed", ""}));
            QCOMPARE(shown(window, QStringLiteral("Filename")).constLast(), beta);
            for (const char* other : {"Notes", "Placement", "Points", "Time", "Qualify"})
                QVERIFY(window->adoDogRS.field(QString::fromLatin1(other)).isNull());
            QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 4"));
            QCOMPARE(window->grdDataGrid->currentIndex().row(), 3);
            // The Add/Modify form empties shared.SelectedFilename once it has taken the file name,
            // while the Display form leaves it as beta.
            QCOMPARE(shared.SelectedFilename, QString());
        } else {
            QCOMPARE(shown(window), (QStringList{"Ace", "Bolt", "Zed"}));
            QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 1"));
            QCOMPARE(window->grdDataGrid->currentIndex().row(), 0);
            QCOMPARE(shared.SelectedFilename, beta);
        }
        // Still four rows in the file for both forms, so opening the Add/Modify form does not
        // store its new row.
        QCOMPARE(rowsInFile(QStringLiteral("select count(*) from DogData")), (QList<QStringList>{{"4"}}));

        const QList<QPushButton*> buttons{window->cmdAdd,    window->cmdUpdate,  window->cmdEdit, window->cmdCancel,
                                          window->cmdDelete, window->cmdRefresh, window->cmdClose};
        // Spreads the five lefts over the seven buttons, the first two lefts used twice. With the
        // Display lefts, cmdUpdate is also expected at 59 and cmdCancel at 1213.
        const QList<int> expectedLefts{lefts[0], lefts[0], lefts[1], lefts[1], lefts[2], lefts[3], lefts[4]};
        for (int i = 0; i < buttons.size(); ++i) {
            // Every button is 1095 by 300 twips at the top of the button bar.
            QCOMPARE(buttons[i]->geometry(), twipsRect(expectedLefts[i], 0, 1095, 300));
            QCOMPARE(buttons[i]->parentWidget(), window->picButtons);
        }
        QVERIFY(!window->cmdUpdate->isVisible() && !window->cmdCancel->isVisible());
        QVERIFY(window->cmdAdd->isVisible() && window->cmdClose->isVisible());
    }

    // A second Display while the form is loaded reuses that window and shows it again, but does
    // not re-run its query: it still lists Max from Alpha.jpg although beta.jpg was current.
    void secondDisplayBringsTheOpenWindowForward()
    {
        makeStandardLibrary();
        auto* courses = WindowRegistry::instance().show<CoursesWindow>();
        click(courses, QStringLiteral("cmdPerformance cmdDisplayPrf")); // Alpha.jpg
        PerformanceWindow* first = loadedWindow(QStringLiteral("frmDogData2"));
        QVERIFY(first);
        QCOMPARE(shown(first), QStringList{"Max"});
        first->hide();

        click(courses, QStringLiteral("cmdNext cmdPerformance cmdDisplayPrf")); // beta.jpg
        QCOMPARE(loadedWindow(QStringLiteral("frmDogData2")), first);
        QVERIFY(first->isVisible());
        QCOMPARE(shown(first), QStringList{"Max"});
    }

    // A row added in the Add/Modify form is stored with the course's file name; a row added with
    // the Add button reads back an empty Filename.
    void addedRowIsStoredInTheFile_data()
    {
        QTest::addColumn<bool>("addWindow");
        QTest::addColumn<QString>("storedFilename");
        QTest::newRow("Add/Modify window") << true << beta;
        QTest::newRow("Add button") << false << "";
    }
    void addedRowIsStoredInTheFile()
    {
        QFETCH(bool, addWindow);
        QFETCH(QString, storedFilename);
        makeStandardLibrary();
        PerformanceWindow* window = nullptr;
        if (addWindow) {
            shared.SelectedFilename = beta;
            window = openWindow<PerformanceAddWindow>(CourseSql::resultsForCourse(beta));
        } else {
            window = openBetaResults();
            // cmdFirst moves off row one first, so Add is tested from a browsed row; Add must hand
            // focus back to the grid.
            click(window, QStringLiteral("cmdFirst cmdAdd"));
            QVERIFY(window->grdDataGrid->hasFocus());
        }
        QCOMPARE(window->grdDataGrid->model()->rowCount(), 4);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 4"));

        // Edit, typing into two cells of the new fourth row, then Update stores them together in
        // one step.
        click(window, QStringLiteral("cmdEdit"));
        typeIntoCell(window, 3, QStringLiteral("Dog_name"), QStringLiteral("Rex"));
        typeIntoCell(window, 3, QStringLiteral("Time"), QStringLiteral("31.2"));
        click(window, QStringLiteral("cmdUpdate"));

        QVERIFY(Prompts::shownMessages().isEmpty());
        // After Update the window is browsing again: Add shows and Update is hidden.
        QVERIFY(!window->isEditing() && window->cmdAdd->isVisible() && !window->cmdUpdate->isVisible());
        QCOMPARE(rowsInFile(QStringLiteral("select Filename, Time from DogData where Dog_name = 'Rex'")),
                 (QList<QStringList>{{storedFilename, "31.2"}}));
        // The stored row stays last in the grid instead of being sorted in among the others.
        QCOMPARE(shown(window), (QStringList{"Ace", "Bolt", "Zed", "Rex"}));
    }

    // Closing the Add/Modify form unloads it. A new row left blank is not written, while a row
    // with a typed dog name is kept. The names are compared in the query's sorted order, so Rex
    // lands between Bolt and Zed.
    void closingTheAddWindow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("dogsInFile");
        QTest::newRow("row left blank is not stored") << "" << "Ace Bolt Zed";
        QTest::newRow("typed row is kept") << "Rex" << "Ace Bolt Rex Zed";
    }
    void closingTheAddWindow()
    {
        QFETCH(QString, typed);
        QFETCH(QString, dogsInFile);
        makeStandardLibrary();
        shared.SelectedFilename = beta;
        PerformanceWindow* window = openWindow<PerformanceAddWindow>(CourseSql::resultsForCourse(beta));
        if (!typed.isEmpty())
            typeIntoCell(window, 3, QStringLiteral("Dog_name"), typed);
        click(window, QStringLiteral("cmdClose"));
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmDogData1")));
        QStringList dogs;
        for (const QStringList& row :
             rowsInFile(QStringLiteral("select Dog_name from DogData where Filename = 'beta.jpg' order by Dog_name")))
            dogs << row.constFirst();
        QCOMPARE(dogs.join(QLatin1Char(' ')), dogsInFile);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Every way of leaving the untouched new row (row four) must drop it without writing it.
    // shownAfter, status and beeps give what each move leaves. Previous from row four lands on
    // Record: 3. Next and Down from there find no further stored row and beep once. Add on the
    // untouched row keeps it and starts no second one.
    void movingOffAnUntouchedNewRowDropsIt_data()
    {
        QTest::addColumn<bool>("startedByAddButton");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("shownAfter");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("beeps");
        const QStringList three{"Ace", "Bolt", "Zed"};
        QTest::newRow("grid click") << false << "" << "" << three << "Record: 1" << 0;
        QTest::newRow("first") << false << "cmdFirst" << "" << three << "Record: 1" << 0;
        QTest::newRow("previous") << false << "cmdPrevious" << "" << three << "Record: 3" << 0;
        QTest::newRow("next beeps on the last") << false << "cmdNext" << "" << three << "Record: 3" << 1;
        QTest::newRow("last") << false << "cmdLast" << "" << three << "Record: 3" << 0;
        QTest::newRow("down key") << false << "" << "Down" << three << "Record: 3" << 1;
        QTest::newRow("ctrl+up key") << false << "" << "Ctrl+Up" << three << "Record: 1" << 0;
        QTest::newRow("refresh") << false << "cmdRefresh" << "" << three << "Record: 1" << 0;
        QTest::newRow("add starts one new row")
            << false << "cmdAdd" << "" << QStringList{"Ace", "Bolt", "Zed", ""} << "Record: 4" << 0;
        QTest::newRow("the Add button's row, then first") << true << "cmdFirst" << "" << three << "Record: 1" << 0;
    }
    void movingOffAnUntouchedNewRowDropsIt()
    {
        QFETCH(bool, startedByAddButton);
        QFETCH(QString, clicks);
        QFETCH(QString, keys);
        QFETCH(QStringList, shownAfter);
        QFETCH(QString, status);
        QFETCH(int, beeps);
        makeStandardLibrary();
        PerformanceWindow* window = nullptr;
        if (startedByAddButton) {
            window = openBetaResults();
            click(window, QStringLiteral("cmdAdd"));
        } else {
            shared.SelectedFilename = beta;
            window = openWindow<PerformanceAddWindow>(CourseSql::resultsForCourse(beta));
        }
        // The window must be active before keys are sent, or they would not reach the grid.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(shown(window), (QStringList{"Ace", "Bolt", "Zed", ""}));

        // A data row with neither clicks nor keys is the grid-click case, which clicks the first
        // row.
        if (clicks.isEmpty() && keys.isEmpty())
            clickRow(window, 0);
        click(window, clicks);
        window->grdDataGrid->setFocus();
        press(window, keys);

        // Results with a null Filename are included as well, so a dropped row stored without a
        // file name would also show up here.
        QCOMPARE(rowsInFile(QStringLiteral("select Dog_name from DogData where Filename = 'beta.jpg' "
                                           "or Filename is null order by Dog_name")),
                 (QList<QStringList>{{"Ace"}, {"Bolt"}, {"Zed"}}));
        QCOMPARE(shown(window), shownAfter);
        QCOMPARE(window->lblStatus->text(), status);
        // "Record: " is eight characters, so status "Record: 3" gives 3 and expects grid row 2.
        QCOMPARE(window->grdDataGrid->currentIndex().row(), status.mid(8).toInt() - 1);
        QCOMPARE(Prompts::beepCount(), beeps);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Cancel throws away what was typed during Edit and leaves the window on the first row,
    // whichever row was current before.
    void cancelEndsOnTheFirstRow()
    {
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        click(window, QStringLiteral("cmdLast cmdEdit"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Edit record"));
        QVERIFY(window->cmdUpdate->isVisible() && window->cmdCancel->isVisible());
        // While editing only Update and Cancel are visible, and every move button is disabled.
        for (QPushButton* hidden : {window->cmdAdd, window->cmdEdit, window->cmdDelete, window->cmdRefresh,
                                    window->cmdClose})
            QVERIFY(!hidden->isVisible());
        for (QPushButton* move : {window->cmdFirst, window->cmdPrevious, window->cmdNext, window->cmdLast})
            QVERIFY(!move->isEnabled());

        typeIntoCell(window, 2, QStringLiteral("Notes"), QStringLiteral("changed"));
        QCOMPARE(shown(window, QStringLiteral("Notes"))[2], QStringLiteral("changed"));
        click(window, QStringLiteral("cmdCancel"));
        QCOMPARE(currentDog(window), QStringLiteral("Ace"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 1"));
        QCOMPARE(window->grdDataGrid->currentIndex().row(), 0);
        // The Notes change typed into Zed's row was never stored, and after Cancel the grid shows
        // the stored value again.
        QCOMPARE(shown(window, QStringLiteral("Notes"))[2], QStringLiteral("zed notes"));
        QVERIFY(!window->isEditing() && window->cmdNext->isEnabled());

        // A cancelled added row goes from the grid and never reaches the file.
        click(window, QStringLiteral("cmdNext cmdAdd cmdEdit"));
        typeIntoCell(window, 3, QStringLiteral("Dog_name"), QStringLiteral("Rex"));
        click(window, QStringLiteral("cmdCancel"));
        QCOMPARE(shown(window), (QStringList{"Ace", "Bolt", "Zed"}));
        QCOMPARE(currentDog(window), QStringLiteral("Ace"));
        QCOMPARE(rowsInFile(QStringLiteral("select Notes from DogData where Filename = 'beta.jpg' order by Dog_name")),
                 (QList<QStringList>{{"ace notes"}, {"bolt notes"}, {"zed notes"}}));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Delete asks by dog name before deleting. The deleted result's row goes from the grid and the
    // file. Deleting the last row lands on the new last row, deleting the first lands on the row
    // that followed it, and answering No leaves all three rows with Bolt current.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("currentAfter");
        QTest::newRow("last row: ends on the new last") << "cmdLast" << true << "Delete the result of Zed?"
                                                        << QStringList{"Ace", "Bolt"} << "Bolt";
        // No clicks means the first row, Ace, is the one deleted.
        QTest::newRow("first row: the next follows") << "" << true << "Delete the result of Ace?"
                                                     << QStringList{"Bolt", "Zed"} << "Bolt";
        QTest::newRow("answered No: nothing goes") << "cmdNext" << false << "Delete the result of Bolt?"
                                                   << QStringList{"Ace", "Bolt", "Zed"} << "Bolt";
    }
    void deleteAsksFirst()
    {
        QFETCH(QString, clicks);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QStringList, left);
        QFETCH(QString, currentAfter);
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        click(window, clicks);
        // The answer is queued before the click, so the question Delete asks is answered without
        // any dialog waiting.
        Prompts::setNextAnswer(yes ? Prompts::Answer::Yes : Prompts::Answer::No);
        click(window, QStringLiteral("cmdDelete"));

        // Asking for the last two messages and getting exactly one proves the question was the
        // only message shown.
        QCOMPARE(lastMessages(2), QStringList{question});
        QStringList inFile;
        for (const QStringList& row :
             rowsInFile(QStringLiteral("select Dog_name from DogData where Filename = 'beta.jpg' order by Dog_name")))
            inFile << row.constFirst();
        QCOMPARE(inFile, left);
        QCOMPARE(shown(window), left);
        QCOMPARE(currentDog(window), currentAfter);
        // The grid row and the status number both follow the position of the expected current dog
        // in the rows that are left, so Bolt in {Ace, Bolt} means row 1 and "Record: 2".
        QCOMPARE(window->grdDataGrid->currentIndex().row(), left.indexOf(currentAfter));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: %1").arg(left.indexOf(currentAfter) + 1));
    }

    // Each row starts on Ace among Ace, Bolt and Zed. Down, Up, PgDown and PgUp move one row. Ctrl
    // with Down, Up or PgDown goes to an end, while adding Shift or Alt to Ctrl gives a single
    // step. A move past either end beeps instead of moving.
    void navigation_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("dog");
        QTest::addColumn<int>("beeps");
        QTest::newRow("previous on the first beeps") << "cmdPrevious" << "" << "Ace" << 1;
        QTest::newRow("next") << "cmdNext" << "" << "Bolt" << 0;
        QTest::newRow("next on the last beeps") << "cmdLast cmdNext" << "" << "Zed" << 1;
        QTest::newRow("last then first") << "cmdLast cmdFirst" << "" << "Ace" << 0;
        QTest::newRow("down") << "" << "Down" << "Bolt" << 0;
        QTest::newRow("ctrl+down") << "" << "Ctrl+Down" << "Zed" << 0;
        QTest::newRow("ctrl+shift+down") << "" << "Ctrl+Shift+Down" << "Bolt" << 0;
        QTest::newRow("page down") << "" << "PgDown" << "Bolt" << 0;
        QTest::newRow("ctrl+page down") << "" << "Ctrl+PgDown" << "Zed" << 0;
        QTest::newRow("end, up") << "" << "End Up" << "Bolt" << 0;
        QTest::newRow("end, ctrl+up") << "" << "End Ctrl+Up" << "Ace" << 0;
        QTest::newRow("end, ctrl+alt+up") << "" << "End Ctrl+Alt+Up" << "Bolt" << 0;
        QTest::newRow("end, page up") << "" << "End PgUp" << "Bolt" << 0;
        QTest::newRow("end, home") << "" << "End Home" << "Ace" << 0;
        QTest::newRow("up on the first beeps") << "" << "Up" << "Ace" << 1;
        // From Ace, two Downs reach Zed and the third has nowhere to go, so it beeps once.
        QTest::newRow("down past the last beeps once") << "" << "Down Down Down" << "Zed" << 1;
    }
    void navigation()
    {
        QFETCH(QString, clicks);
        QFETCH(QString, keys);
        QFETCH(QString, dog);
        QFETCH(int, beeps);
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        QVERIFY(QTest::qWaitForWindowActive(window));
        click(window, clicks);
        window->grdDataGrid->setFocus();
        press(window, keys);
        // Expected row of the dog in the sorted standard results; it also gives the status number,
        // row plus one.
        const int row = QStringList{"Ace", "Bolt", "Zed"}.indexOf(dog);
        QCOMPARE(currentDog(window), dog);
        QCOMPARE(Prompts::beepCount(), beeps);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: %1").arg(row + 1));
        QCOMPARE(window->grdDataGrid->currentIndex().row(), row); // the grid follows, and moved no further
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // On a result with no rows, every move button and move key does nothing and never beeps.
    void emptyResultNeverBeeps()
    {
        makeStandardLibrary();
        PerformanceWindow* window = openWindow<PerformanceDisplayWindow>(CourseSql::resultsForCourse("gamma.jpg"));
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(window->grdDataGrid->model()->rowCount(), 0);
        click(window, QStringLiteral("cmdFirst cmdPrevious cmdNext cmdLast"));
        // No cmdEdit is clicked, so these keys reach a browsing grid with no rows.
        press(window, QStringLiteral("Down Up PgDown"));
        QCOMPARE(Prompts::beepCount(), 0);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Keys that would move or close the window are ignored while Edit is on, both on the grid and
    // on a focused button.
    void keysDoNothingWhileEditing_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("keys");
        QTest::newRow("on the grid") << "grdDataGrid" << "End Home Escape";
        // A button passes Down on as a move of the focus: last, so that the keys before reach the button.
        QTest::newRow("on a button") << "cmdUpdate" << "End PgDown Home Escape Down";
    }
    void keysDoNothingWhileEditing()
    {
        QFETCH(QString, focus);
        QFETCH(QString, keys);
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        QVERIFY(QTest::qWaitForWindowActive(window));
        click(window, QStringLiteral("cmdEdit"));
        // Focus is set by object name, so the data rows choose which widget receives the keys.
        window->findChild<QWidget*>(focus)->setFocus();
        press(window, keys);
        QCOMPARE(currentDog(window), QStringLiteral("Ace"));
        QVERIFY(WindowRegistry::instance().isLoaded(QStringLiteral("frmDogData2")));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Edit record"));

        // After Cancel the same Escape unloads the Display form, which shows that the earlier
        // Escape was ignored only because of editing.
        click(window, QStringLiteral("cmdCancel"));
        window->grdDataGrid->setFocus();
        press(window, QStringLiteral("Escape"));
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmDogData2")));
    }

    // The by-dog query lists every result of every course, sorted by dog, so Max from Alpha.jpg
    // sits between Bolt and Zed.
    void trackListsEveryResultByDog()
    {
        makeStandardLibrary();
        PerformanceWindow* window = openWindow<PerformanceDisplayWindow>(CourseSql::allResultsByDog());
        QCOMPARE(shown(window), (QStringList{"Ace", "Bolt", "Max", "Zed"}));
        QCOMPARE(shown(window, QStringLiteral("Filename")), (QStringList{beta, beta, "Alpha.jpg", beta}));
        QCOMPARE(window->grdDataGrid->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Qualify"));
        // Four records, the same as the grid's four rows.
        QCOMPARE(window->adoDogRS.recordCount(), 4);
    }

    // Double-clicking a result opens the Courses window on the courses matching its file name. The
    // quote row requires O'Brien.jpg to be matched as written and OBrien.jpg not to be. An
    // underscore stands for any one character and the match ignores case, so RUNy1.jpg is found
    // while run10.jpg is not, as its fifth character 0 is not 1. An unknown file leaves the
    // Courses window hidden with "No Records Found", and a null file name opens nothing.
    void rowLeadsToItsCourse_data()
    {
        QTest::addColumn<QVariant>("filename");
        QTest::addColumn<QStringList>("courses");
        QTest::addColumn<QStringList>("found"); // empty: the Courses window is not shown
        QTest::addColumn<QString>("message");
        QTest::newRow("quote") << QVariant("O'Brien.jpg") << QStringList{"O'Brien.jpg", "OBrien.jpg"}
                               << QStringList{"O'Brien.jpg"} << "";
        QTest::newRow("underscore matches any one letter")
            << QVariant("run_1.jpg") << QStringList{"run_1.jpg", "runX1.jpg", "RUNy1.jpg", "run10.jpg"}
            << QStringList{"RUNy1.jpg", "runX1.jpg", "run_1.jpg"} << "";
        QTest::newRow("no such course") << QVariant("gone.jpg") << QStringList{"here.jpg"} << QStringList{}
                                        << "No Records Found";
        QTest::newRow("no file name") << QVariant() << QStringList{"here.jpg"} << QStringList{}
                                      << "This result has no course file name, so there is no course to show.";
    }
    void rowLeadsToItsCourse()
    {
        QFETCH(QVariant, filename);
        QFETCH(QStringList, courses);
        QFETCH(QStringList, found);
        QFETCH(QString, message);
        // The row of interest is the second, so the double-click has to move the set to it.
        makeLibrary(courses, {{QStringLiteral("Abe"), QStringLiteral("here.jpg"), QString()},
                              {QStringLiteral("Rex"), filename, QString()}});
        PerformanceWindow* window = openWindow<PerformanceDisplayWindow>(CourseSql::allResultsByDog());
        const QString sqlBefore = shared.CurrentSQL;
        QTableView* grid = window->grdDataGrid;
        // Column 2 is Notes, so the double-click works from any cell of the row and not only from
        // Filename.
        doubleClick(grid->viewport(), grid->visualRect(grid->model()->index(1, 2)).center());

        QCOMPARE(currentDog(window), QStringLiteral("Rex"));
        // Expects either no messages or exactly the one given, since lastMessages(5) returns every
        // message when there are fewer than five.
        QCOMPARE(lastMessages(5), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(WindowRegistry::instance().isLoaded(QStringLiteral("frmDogData2")));
        auto* coursesWindow = WindowRegistry::instance().find<CoursesWindow>();
        if (filename.isNull()) {
            // A row with no file name changes neither the shared query nor any window other than
            // this one.
            QCOMPARE(shared.CurrentSQL, sqlBefore);
            QVERIFY(!coursesWindow);
            return;
        }
        QCOMPARE(shared.SelectedFilename, filename.toString());
        QCOMPARE(shared.CurrentSQL, CourseSql::courseOfResult(filename.toString()));
        QVERIFY(coursesWindow);
        // For an unknown course the Courses window is created but stays hidden.
        QCOMPARE(coursesWindow->isVisible(), !found.isEmpty());
        QCOMPARE(int(shared.RecordCount), found.size());
        QStringList foundCourses;
        // Recordset positions start at 1 and run up to recordCount.
        for (int position = 1; position <= coursesWindow->adoPrimaryRS.recordCount(); ++position)
            foundCourses << coursesWindow->adoPrimaryRS.fieldAt(position, QStringLiteral("Filename")).toString();
        // Sorted so that the recordset's own order does not matter. The sort is case-sensitive, so
        // "RUNy1.jpg" comes before "runX1.jpg", which comes before "run_1.jpg", as the data row
        // expects.
        foundCourses.sort();
        QCOMPARE(foundCourses, found);
    }

    // A double-click on the empty area below the three rows must not open the Courses window or
    // touch the shared state.
    void doubleClickOnEmptyGridDoesNothing()
    {
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        QTableView* grid = window->grdDataGrid;
        // The x is inside the grid's columns and the y is two pixels above the bottom of the
        // viewport. The next check proves that point is below every row.
        const QPoint belowTheRows(grid->visualRect(grid->model()->index(2, 0)).center().x(),
                                  grid->viewport()->height() - 2);
        QVERIFY(!grid->indexAt(belowTheRows).isValid());
        const QString sqlBefore = shared.CurrentSQL;
        doubleClick(grid->viewport(), belowTheRows);
        QVERIFY(!WindowRegistry::instance().find<CoursesWindow>());
        QCOMPARE(shared.CurrentSQL, sqlBefore);
        QCOMPARE(shared.SelectedFilename, QString());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Four ways of leaving a typed cell, each of which must store it. The Down case keeps the
    // editor open, so Down both ends the typing and moves.
    void typedCellIsWritten_data()
    {
        QTest::addColumn<QString>("howLeft");
        QTest::newRow("clicking another row") << "click";
        QTest::newRow("Down while still typing") << "Down";
        QTest::newRow("Edit and Update") << "update";
        QTest::newRow("closing the window") << "close";
    }
    void typedCellIsWritten()
    {
        QFETCH(QString, howLeft);
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (howLeft == QLatin1String("update"))
            click(window, QStringLiteral("cmdEdit"));
        // Typing into Ace's Notes without Edit, which is browsing mode.
        typeIntoCell(window, 0, QStringLiteral("Notes"), QStringLiteral("clean run"), howLeft != QLatin1String("Down"));
        QCOMPARE(rowsInFile(QStringLiteral("select Notes from DogData where Dog_name = 'Ace'")),
                 (QList<QStringList>{{"ace notes"}})); // not before the row is left

        if (howLeft == QLatin1String("click"))
            clickRow(window, 2);
        else if (howLeft == QLatin1String("Down"))
            press(window, QStringLiteral("Down"));
        else if (howLeft == QLatin1String("update"))
            click(window, QStringLiteral("cmdUpdate"));
        else
            click(window, QStringLiteral("cmdClose"));

        QCOMPARE(rowsInFile(QStringLiteral("select Notes from DogData where Dog_name = 'Ace'")),
                 (QList<QStringList>{{"clean run"}}));
        QVERIFY(Prompts::shownMessages().isEmpty());
        // Row 2 is Zed and Down from Ace is Bolt, so the move still happens after the store.
        if (howLeft == QLatin1String("click"))
            QCOMPARE(currentDog(window), QStringLiteral("Zed"));
        if (howLeft == QLatin1String("Down"))
            QCOMPARE(currentDog(window), QStringLiteral("Bolt"));
    }

    // Ctrl+Z in the grid takes back the window's latest change to a result, whichever it was, and
    // Ctrl+Shift+Z makes it again; the file holds the results byte for byte as before.
    void changesInTheGridAreUndoneAndRedone_data()
    {
        // Each description names the field or the deletion, the dog and the course as the status
        // label reports them.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("description");
        QTest::newRow("cell typed, row left") << "edit" << "Changed Notes of the result of Bolt on beta";
        QTest::newRow("result deleted") << "delete" << "Deleted the result of Bolt on beta";
    }
    void changesInTheGridAreUndoneAndRedone()
    {
        QFETCH(QString, how);
        QFETCH(QString, description);
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Snapshot of the exact rows before the change, compared after undo to prove nothing else
        // in the file changed.
        const QStringList before = exactRowsOfFile(CourseDatabase::filePath());
        if (how == QLatin1String("edit")) {
            // The cell is left open, so Down is what stores it.
            typeIntoCell(window, 1, QStringLiteral("Notes"), QStringLiteral("clean run"), false);
            press(window, QStringLiteral("Down"));
        } else {
            // Bolt is made current before the delete, so both kinds of change act on Bolt.
            click(window, QStringLiteral("cmdNext"));
            Prompts::setNextAnswer(Prompts::Answer::Yes);
            click(window, QStringLiteral("cmdDelete"));
        }
        const QStringList after = exactRowsOfFile(CourseDatabase::filePath());
        // Proves the change reached the file before the undo is tried.
        QVERIFY(after != before);

        // Sent to the grid, which has focus, as a shortcut typed there would be.
        press(window, QStringLiteral("Ctrl+Z"));
        QCOMPARE(exactRowsOfFile(CourseDatabase::filePath()), before);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Undone: ") + description);
        QCOMPARE(shown(window), (QStringList{"Ace", "Bolt", "Zed"}));
        QCOMPARE(currentDog(window), QStringLiteral("Bolt")); // the result the undo changed, not the first
        press(window, QStringLiteral("Ctrl+Shift+Z"));
        // Redo gives back exactly the rows the change first produced.
        QCOMPARE(exactRowsOfFile(CourseDatabase::filePath()), after);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Redone: ") + description);
        QStringList menu;
        // Undo and Redo must also be actions on the grid, found by their texts; the failure
        // message lists what was there.
        for (QAction* action : window->grdDataGrid->actions())
            menu << action->text();
        QVERIFY2(menu.contains(QStringLiteral("Undo")) && menu.contains(QStringLiteral("Redo")), qPrintable(menu.join(',')));
    }

    // While another program reads the library, the result cannot be stored, by Update or by
    // leaving a row typed into while browsing: the window says that the result is kept and that
    // Update saves it once the other program lets go, and keeps it with Update and Cancel. Once the
    // other program lets go, Update stores it, and so does every later change.
    void updateRefusedWhileAnotherProgramReadsIsStoredLater_data()
    {
        QTest::addColumn<bool>("editing"); // otherwise typed while browsing, then another row clicked
        QTest::newRow("Edit") << true;
        QTest::newRow("typed while browsing") << false;
    }
    // The result is typed before the other reader starts, so only storing it, and not the typing,
    // meets the locked library.
    void updateRefusedWhileAnotherProgramReadsIsStoredLater()
    {
        QFETCH(bool, editing);
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        if (editing)
            click(window, QStringLiteral("cmdEdit"));
        typeIntoCell(window, 0, QStringLiteral("Notes"), QStringLiteral("clean run"));

        OtherReader reader;
        QVERIFY(reader.start());
        // Edit mode stores with Update; browsing stores by clicking another row.
        if (editing)
            click(window, QStringLiteral("cmdUpdate"));
        else
            clickRow(window, 1);
        // Exactly one message, which must hold each of the listed phrases; the whole text is
        // printed when one is missing.
        QCOMPARE(Prompts::shownMessages().size(), 1);
        const QString said = Prompts::shownMessages().constFirst().text;
        for (const char* words : {"not saved yet", "another program is using the library (database is locked)",
                                  "press Update to save", "once that program lets go of the library"})
            QVERIFY2(said.contains(QLatin1String(words)), qPrintable(said));
        // Even a change typed while browsing leaves the window in Edit mode with Update and Cancel
        // showing, and the row does not move.
        QVERIFY(window->isEditing() && window->cmdUpdate->isVisible() && window->cmdCancel->isVisible());
        QCOMPARE(currentDog(window), QStringLiteral("Ace"));
        QCOMPARE(shown(window, QStringLiteral("Notes"))[0], QStringLiteral("clean run"));
        // The other program lets go, and Update can now store the kept change.
        QVERIFY(reader.letGo());

        click(window, QStringLiteral("cmdUpdate"));
        QVERIFY(!window->isEditing());
        // After Update, an ordinary browsing change is stored by leaving its row, with no further
        // message.
        typeIntoCell(window, 2, QStringLiteral("Notes"), QStringLiteral("later"));
        clickRow(window, 1);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(rowsInFile(QStringLiteral("select Notes from DogData where Filename = 'beta.jpg' order by Dog_name")),
                 (QList<QStringList>{{"clean run"}, {"bolt notes"}, {"later"}}));
    }

    // Ace's row is changed in the file behind the window after typing but before the row is left.
    // Leaving it is then refused with a message saying it changed, the window stays on Ace, keeps
    // "mine" on screen and still holds the change as pending.
    void editChangedUnderneathIsKeptAndExplained()
    {
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        typeIntoCell(window, 0, QStringLiteral("Notes"), QStringLiteral("mine"));
        // runInFile writes behind the window's back, so the recordset's copy of Ace's row no
        // longer matches the file.
        QVERIFY(runInFile(QStringLiteral("update DogData set Points = '9' where Dog_name = 'Ace'")));

        clickRow(window, 1);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::shownMessages().constFirst().text.contains(QStringLiteral("changed")),
                 qPrintable(Prompts::shownMessages().constFirst().text));
        QCOMPARE(currentDog(window), QStringLiteral("Ace"));
        QCOMPARE(window->grdDataGrid->currentIndex().row(), 0);
        QCOMPARE(shown(window, QStringLiteral("Notes"))[0], QStringLiteral("mine"));
        QVERIFY(window->adoDogRS.hasPendingChanges());

        // Typing into another row while the first cannot be written changes neither: the move to that row
        // and then the typed cell are each refused with the same reason.
        typeIntoCell(window, 2, QStringLiteral("Notes"), QStringLiteral("theirs"));
        QCOMPARE(Prompts::shownMessages().size(), 3);
        // The two later refusals give the same text as the first.
        QCOMPARE(Prompts::shownMessages().constLast().text, Prompts::shownMessages().constFirst().text);
        QCOMPARE(shown(window, QStringLiteral("Notes")), (QStringList{"mine", "bolt notes", "zed notes"}));
        // Neither typed value reached the file, not even the first.
        QCOMPARE(rowsInFile(QStringLiteral("select Notes from DogData where Filename = 'beta.jpg' order by Dog_name")),
                 (QList<QStringList>{{"ace notes"}, {"bolt notes"}, {"zed notes"}}));
    }

    // A column computed by the query, Loud from upper(Notes), cannot be typed into: one message
    // naming the column, and the cell keeps its computed value.
    void editingACalculatedColumnIsRefused()
    {
        makeStandardLibrary();
        PerformanceWindow* window = openWindow<PerformanceDisplayWindow>(
            QStringLiteral("select Dog_name, upper(Notes) as Loud from DogData where Filename = 'beta.jpg' order by Dog_name"));
        typeIntoCell(window, 1, QStringLiteral("Loud"), QStringLiteral("quiet"));
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::shownMessages().constFirst().text.contains(QStringLiteral("Loud")));
        // Row 1 is Bolt, so the cell shows BOLT NOTES as before.
        QCOMPARE(shown(window, QStringLiteral("Loud"))[1], QStringLiteral("BOLT NOTES"));
    }

    void queryThatCannotBeOpened_data()
    {
        QTest::addColumn<bool>("addWindow");
        QTest::newRow("display") << false;
        QTest::newRow("add/modify") << true;
    }
    // A query that fails to open shows one message that starts with the fixed wording and includes
    // the database's own text naming the table. The grid is left empty, and the Add/Modify form
    // clears shared.SelectedFilename.
    void queryThatCannotBeOpened()
    {
        QFETCH(bool, addWindow);
        makeStandardLibrary();
        shared.SelectedFilename = beta;
        const QString sql = QStringLiteral("select * from NoSuchTable");
        // The two branches of the conditional need one common type, so the Add window pointer is
        // cast to the shared base class.
        PerformanceWindow* window = addWindow ? static_cast<PerformanceWindow*>(openWindow<PerformanceAddWindow>(sql))
                                              : openWindow<PerformanceDisplayWindow>(sql);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::shownMessages().constFirst().text.startsWith(QStringLiteral("These results could not be read: ")));
        QVERIFY(Prompts::shownMessages().constFirst().text.contains(QStringLiteral("NoSuchTable")));
        QCOMPARE(window->grdDataGrid->model()->rowCount(), 0);
        if (addWindow)
            QCOMPARE(shared.SelectedFilename, QString());

        // Every command says in the failure's own words that it cannot work on a closed set; the window stays.
        click(window, QStringLiteral("cmdNext cmdAdd cmdDelete cmdRefresh"));
        const QString closed = QStringLiteral("Operation is not allowed when the object is closed.");
        // One message from opening plus one for each of the four commands.
        QCOMPARE(Prompts::shownMessages().size(), 5);
        QCOMPARE(lastMessages(4), (QStringList{closed, closed, closed, closed}));
        // The errors leave the window loaded, and Close still unloads it.
        QVERIFY(WindowRegistry::instance().isLoaded(window->objectName()));
        click(window, QStringLiteral("cmdClose"));
        QVERIFY(!WindowRegistry::instance().isLoaded(window->objectName()));
    }

    // The program's own results queries show every result however many there are, Refresh too:
    // only the rows in use are held, and the ceiling that guards typed statements is not met.
    void ownResultsQueriesShowEveryResult_data()
    {
        QTest::addColumn<bool>("track");
        QTest::newRow("Track") << true;
        QTest::newRow("a course's results") << false;
    }
    void ownResultsQueriesShowEveryResult()
    {
        QFETCH(bool, track);
        // 300 more results than the recordset holds at once, so showing them all needs rows beyond
        // what is held.
        const int rows = Recordset::mostRowsHeld + 300;
        makeLibrary({beta}, {});
        // A recursive count from 1 to rows inserts one result per number; printf pads to five
        // digits, so 1 becomes "Dog 00001".
        QVERIFY(runInFile(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                         "insert into DogData (Dog_name, Filename) "
                                         "select printf('Dog %05d', i), 'beta.jpg' from n")
                              .arg(rows)));
        shared.SelectedFilename = beta;
        PerformanceWindow* window = openWindow<PerformanceDisplayWindow>(track ? CourseSql::allResultsByDog()
                                                                               : CourseSql::resultsForCourse(beta));
        // Far below the results: a typed statement would stop here.
        window->adoDogRS.setCeiling({100, qint64(1) << 20, 1 << 20});
        // Refresh runs the program's own query again with the low ceiling in place, and it must
        // still bring every row.
        click(window, QStringLiteral("cmdRefresh"));
        QCOMPARE(window->grdDataGrid->model()->rowCount(), rows);
        // Formats names the same way as the insert, so dog(7) is "Dog 00007".
        auto dog = [](int number) { return QStringLiteral("Dog %1").arg(number, 5, 10, QLatin1Char('0')); };
        for (int row = 0; row < rows; ++row)
            QCOMPARE(window->grdDataGrid->model()->index(row, 0).data().toString(), dog(row + 1));
        // However many rows the grid reports, the recordset holds no more than mostRowsHeld of
        // them.
        QVERIFY(window->adoDogRS.rowsHeld() <= Recordset::mostRowsHeld);
        // Last and First reach the two ends of the long set by position.
        click(window, QStringLiteral("cmdLast"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: %1").arg(rows));
        QCOMPARE(window->adoDogRS.field(QStringLiteral("Dog_name")).toString(), dog(rows));
        click(window, QStringLiteral("cmdFirst"));
        QCOMPARE(window->adoDogRS.field(QStringLiteral("Dog_name")).toString(), dog(1));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // A row inserted straight into the file shows only after Refresh. Refresh then returns to the
    // first record, and Bob sorts between Ace and Bolt.
    void refreshShowsRowsAddedElsewhere()
    {
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        click(window, QStringLiteral("cmdLast"));
        QVERIFY(runInFile(QStringLiteral("insert into DogData (Dog_name, Filename) values ('Bob', 'beta.jpg')")));
        QCOMPARE(shown(window), (QStringList{"Ace", "Bolt", "Zed"}));
        click(window, QStringLiteral("cmdRefresh"));
        QCOMPARE(shown(window), (QStringList{"Ace", "Bob", "Bolt", "Zed"}));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 1"));
        QCOMPARE(window->grdDataGrid->currentIndex().row(), 0);
    }

    // After a resize the status bar sits at the bottom, the button bar just above it, each 20
    // pixels high, and the grid fills the rest. The status label and the move buttons follow the
    // outer frame width, measured in twips.
    void resizeKeepsTheBarsAtTheBottom()
    {
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        window->resize(1000, 500);
        QCOMPARE(window->picStatBox->geometry(), QRect(0, 480, 1000, 20));
        QCOMPARE(window->picButtons->geometry(), QRect(0, 460, 1000, 20));
        // Grid height is the window height less twips(30) and the two 40 pixels of bars: 500 -
        // twips(30) - 40.
        QCOMPARE(window->grdDataGrid->geometry(), QRect(0, 0, 1000, 500 - twips(30) - 40));
        const int outerWidth = window->frameGeometry().width();
        QCOMPARE(window->lblStatus->width(), outerWidth - twips(1500));
        // The expression counts 15 twips to a pixel; cmdNext starts 1500 twips from the right edge
        // of the outer frame, plus 700, and cmdLast 340 twips further on.
        QCOMPARE(window->cmdNext->x(), twips(outerWidth * 15 - 1500 + 700));
        QCOMPARE(window->cmdLast->x(), twips(outerWidth * 15 - 1500 + 700 + 340));

        window->resize(50, 100); // narrower than the label: nothing goes negative
        QCOMPARE(window->lblStatus->width(), 0);
        // Only non-negative is required for the grid here, as its exact height can no longer
        // follow the formula.
        QVERIFY(window->grdDataGrid->height() >= 0);
    }

    // A right-click on a row shows the grid's menu: on another row, on the current cell (without
    // opening it for typing), and on a cell being typed in, whose own Cut, Copy and Paste are there
    // as well.
    void rightClickOnARowShowsTheGridsMenu_data()
    {
        // The three places where the right-click lands.
        QTest::addColumn<QString>("where");
        QTest::newRow("another row") << "another row";
        QTest::newRow("the current cell") << "current cell";
        QTest::newRow("a cell being typed in") << "typed cell";
    }
    void rightClickOnARowShowsTheGridsMenu()
    {
        QFETCH(QString, where);
        makeStandardLibrary();
        PerformanceWindow* window = openBetaResults();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTableView* grid = window->grdDataGrid;
        const QModelIndex notes = grid->model()->index(1, columnOf(grid, QStringLiteral("Notes")));
        QWidget* target = grid->viewport();
        QPoint at = grid->visualRect(notes).center();
        // For the current-cell and typed-cell cases, a left click first makes Notes of row two the
        // current cell.
        if (where != QLatin1String("another row")) {
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            QCOMPARE(grid->currentIndex(), notes);
        }
        if (where == QLatin1String("typed cell")) {
            // A letter typed into the current cell opens its editor, which then becomes the target
            // of the right-click.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
            target = openCellEditor(grid);
            QVERIFY(target);
            at = target->rect().center();
        }

        // The menu as it comes up, read and closed.
        QStringList offered;
        // Queued before the right-click, so it runs once events are handled while the menu is up.
        // It reads the item texts, then closes the menu so the click can return. If no popup is
        // active, offered stays empty and the checks below fail.
        QTimer::singleShot(0, window, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions())
                    if (!action->isSeparator())
                        offered << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
                menu->close();
            }
        });
        // Clicks through the window handle at the point mapped into window coordinates, so the
        // press is delivered to whatever widget is under it, as a real click would be.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, target->mapTo(window, at));
        for (const char* item : {"Dog's Record", "Export CSV...", "Import CSV..."})
            QVERIFY2(offered.contains(QLatin1String(item)), qPrintable(offered.join(QLatin1String(", "))));
        // The editor's own Cut, Copy and Paste are offered together with the grid's items.
        if (where == QLatin1String("typed cell")) {
            QVERIFY2(offered.contains(QLatin1String("Copy")) && offered.contains(QLatin1String("Paste")),
                     qPrintable(offered.join(QLatin1String(", "))));
        } else {
            QTest::qWait(QApplication::doubleClickInterval() + 100); // a cell clicked while current opens then
            QVERIFY(!openCellEditor(grid));
        }
    }

    // 5000 results can be counted and read anywhere in the grid without moving the recordset: no
    // moveComplete fires and it stays on record 1.
    void longResultIsReadWithoutMoving()
    {
        constexpr int rows = 5000;
        makeLibrary({beta}, {});
        QVERIFY(runInFile(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                         "insert into DogData (Dog_name, Filename) "
                                         "select printf('Dog %05d', i), 'beta.jpg' from n")
                              .arg(rows)));
        PerformanceWindow* window = openBetaResults();
        QSignalSpy moves(&window->adoDogRS, &Recordset::moveComplete);
        const QAbstractItemModel* model = window->grdDataGrid->model();
        QCOMPARE(model->rowCount(), rows);
        QCOMPARE(model->index(rows - 1, 0).data().toString(), QStringLiteral("Dog 05000"));
        // Grid row 2499 is the 2500th result, since grid rows start at 0 and the numbers in the
        // names start at 1.
        QCOMPARE(model->index(2499, 0).data().toString(), QStringLiteral("Dog 02500"));
        QCOMPARE(moves.count(), 0);
        QCOMPARE(window->adoDogRS.absolutePosition(), 1);

        // A far row is reached in one move as far as anyone listening can tell.
        window->grdDataGrid->setCurrentIndex(model->index(3999, 0));
        // Jumping to row 3999 emits moveComplete exactly once, and the status shows Record: 4000.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(currentDog(window), QStringLiteral("Dog 04000"));
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Record: 4000"));
        // A jump back toward the start lands on row 10, which is Dog 00011.
        window->grdDataGrid->setCurrentIndex(model->index(10, 0));
        QCOMPARE(currentDog(window), QStringLiteral("Dog 00011"));
    }
};

// QTEST_MAIN supplies the main function that runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPerformanceWindows)
#include "TestPerformanceWindows.moc"
