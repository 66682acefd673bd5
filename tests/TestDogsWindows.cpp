/*
 * Drives the dog register and statistics windows through their widgets, as a user would, on a
 * fresh copy of the fixture library for each test. init makes a WindowTestFolder, points
 * shared.AppPath at it and writes the library. Windows are opened through WindowRegistry, starting
 * from the utilities window. Tests preset Prompts answers and file names before clicks, and read
 * the messages it recorded afterwards. Helpers find list items, table rows by their first cells,
 * chart series and run dots, so that what the windows show can be checked. That covers the files
 * written, the table cells, the chart points and the navigation between windows.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "dogs/DogsWindow.h"
#include "dogs/RunDots.h"
#include "dogs/StatisticsWindow.h"
#include "help/UtilitiesWindow.h"
#include "performance/PerformanceDisplayWindow.h"
#include "support/DatabaseFile.h"
#include "support/SqlTextLibrary.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCompleter>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QListView>
#include <QPushButton>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Item texts in list order.
QStringList namesIn(const QListWidget* list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    return names;
}

// Exactly one item must match. It is scrolled into view first so that its rect lies inside the
// viewport. A failed QVERIFY2 here returns from this helper only, and the test goes on.
void clickItem(QListWidget* list, const QString& name, Qt::KeyboardModifiers modifiers = {})
{
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(found.first()).center());
}

// Typed as a person types it, letters beyond ASCII included.
void typeText(QWidget* widget, const QString& text)
{
    // ASCII letters go through keyClick. Other letters are sent as a key event with
    // Qt::Key_unknown and the letter as text, so "ë" reaches the line edit as typed.
    for (const QChar letter : text) {
        if (letter.unicode() < 128)
            QTest::keyClick(widget, letter.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    }
}

// A row of a table, found by the text of its first columns.
QStringList tableRow(const QTableView* table, const QStringList& start)
{
    // Compares the first start.size() cells of each row as text and returns the whole first match.
    // When nothing matches it returns an empty list, so callers' value(3) gives an empty string.
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        if (cells.mid(0, start.size()) == start)
            return cells;
    }
    return {};
}

QList<double> yValues(const QXYSeries* series)
{
    QList<double> values;
    // Rounded to two places, so a rate of 66.666… compares as 66.67.
    for (const QPointF& point : series->points())
        values << std::round(point.y() * 100) / 100;
    return values;
}

// The dots of the runs drawn in a chart.
QList<RunDots*> runDotsOf(const QChartView* view)
{
    QList<RunDots*> found;
    // RunDots are found among the chart's child graphics items. Items that are not
    // QGraphicsObjects give null from toGraphicsObject and are skipped.
    for (QGraphicsItem* item : view->chart()->childItems())
        if (auto* dots = qobject_cast<RunDots*>(item->toGraphicsObject()))
            found << dots;
    return found;
}

template <typename Series>
QList<Series*> seriesOf(const QChartView* view)
{
    QList<Series*> found;
    // qobject_cast also accepts series of types derived from Series.
    for (QAbstractSeries* series : view->chart()->series())
        if (auto* typed = qobject_cast<Series*>(series))
            found << typed;
    return found;
}

}

class TestDogsWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // Opening the register should close the utilities pop-up. If it is still loaded, this returns
    // nullptr and the caller's check fails.
    DogsWindow* openDogsFromUtilities()
    {
        auto* utilities = WindowRegistry::instance().show<UtilitiesWindow>();
        QTest::mouseClick(utilities->cmdDogs, Qt::LeftButton);
        if (WindowRegistry::instance().isLoaded(QStringLiteral("frmUtilities")))
            return nullptr;
        return WindowRegistry::instance().find<DogsWindow>();
    }

    // Rex is a large dog; his statistics as the Dogs window opens them.
    StatisticsWindow* openRexStatistics()
    {
        DogsWindow* dogs = openDogsFromUtilities();
        clickItem(dogs->lstDogs, QStringLiteral("Rex"));
        dogs->cboHeightClass->setFocus();
        QTest::keyClick(dogs->cboHeightClass, Qt::Key_Down); // from "Not set" to "Large"
        // Saved before the statistics open, so the runs are judged with Rex's class.
        QTest::mouseClick(dogs->cmdSave, Qt::LeftButton);
        QTest::mouseClick(dogs->cmdStatistics, Qt::LeftButton);
        auto* statistics = WindowRegistry::instance().find<StatisticsWindow>();
        // Shown so that the charts are laid out before being measured.
        if (statistics)
            statistics->show();
        return statistics;
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        // Points the program at the test folder before any window opens.
        shared.AppPath = m_folder->path();
        writeLibraryFromSql(CourseDatabase::filePath(), versionOneTables() + fixtureText("dog-statistics.sql"));
    }
    void cleanup() { m_folder.reset(); }

    void registerOpensFromTheUtilitiesPopUp()
    {
        DogsWindow* dogs = openDogsFromUtilities();
        QVERIFY(dogs);
        QVERIFY(dogs->isVisible());
        QCOMPARE(dogs->windowTitle(), QStringLiteral("Dogs"));
        // The register is filled from the dogs of the results as the window opens.
        QCOMPARE(namesIn(dogs->lstDogs),
                 (QStringList{"Bella", "Ghost", "O'Brien 100% _Dog", "O'Brien 100X _Dog", "Rex"}));
        QVERIFY(dogs->cmdAdd->isEnabled());
    }

    void heightClassIsSavedWithItsChange()
    {
        DogsWindow* dogs = openDogsFromUtilities();
        clickItem(dogs->lstDogs, QStringLiteral("Bella"));
        QCOMPARE(dogs->txtName->text(), QStringLiteral("Bella"));
        dogs->cboHeightClass->setFocus();
        QTest::keyClick(dogs->cboHeightClass, Qt::Key_Down);
        QTest::keyClick(dogs->cboHeightClass, Qt::Key_Down); // Midi
        dogs->cboChangedTo->setFocus();
        QTest::keyClick(dogs->cboChangedTo, Qt::Key_End); // Mini
        dogs->txtChangedOn->setFocus();
        // Typed as month/day/year. The check below expects it stored as 2024-04-01.
        QTest::keyClicks(dogs->txtChangedOn, QStringLiteral("4/1/2024"));
        QTest::mouseClick(dogs->cmdSave, Qt::LeftButton);
        // On failure, the first message shown explains why.
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::shownMessages().value(0).text));
        QCOMPARE(rowsInFile(QStringLiteral("SELECT d.HeightClass, c.ChangedOn, c.HeightClass FROM Dogs d "
                                           "JOIN DogClassChanges c USING (DogId) WHERE d.Name = 'Bella'")),
                 (QList<QStringList>{{"midi", "2024-04-01", "mini"}}));

        // A change without its day is refused, and nothing is written.
        dogs->txtChangedOn->clear();
        // The class change is still chosen but its day is cleared. The save is refused with one
        // message, and the file still holds a single change.
        QTest::mouseClick(dogs->cmdSave, Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::shownMessages().first().text.contains(QStringLiteral("needs the day")));
        QCOMPARE(rowsInFile(QStringLiteral("SELECT count(*) FROM DogClassChanges")), (QList<QStringList>{{"1"}}));
    }

    void addingADogWithQuotesAndForeignLetters()
    {
        DogsWindow* dogs = openDogsFromUtilities();
        QTest::mouseClick(dogs->cmdAdd, Qt::LeftButton);
        // Add puts the cursor in the name box, so typing goes straight there.
        QCOMPARE(dogs->focusWidget(), dogs->txtName);
        // Quotes, a percent sign and a letter beyond ASCII, all of which must survive being saved
        // and listed.
        const QString name = QString::fromUtf8("Zoë \"O'Hara\" 100%");
        typeText(dogs->txtName, name);
        QTest::mouseClick(dogs->cmdSave, Qt::LeftButton);
        QVERIFY(Prompts::shownMessages().isEmpty());
        QVERIFY(namesIn(dogs->lstDogs).contains(name));
        // The new dog becomes the current item.
        QCOMPARE(dogs->lstDogs->currentItem()->text(), name);

        // The same name in another case is the same dog.
        QTest::mouseClick(dogs->cmdAdd, Qt::LeftButton);
        // Spaces and lower case are ignored when names are compared, so this is refused as the
        // existing Rex.
        QTest::keyClicks(dogs->txtName, QStringLiteral("  rex "));
        QTest::mouseClick(dogs->cmdSave, Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::shownMessages().first().text.contains(QStringLiteral("already holds the dog \"Rex\"")));
        QCOMPARE(namesIn(dogs->lstDogs).count(QStringLiteral("Rex")), 1);
    }

    void deletedDogComesBackFromItsResults()
    {
        DogsWindow* dogs = openDogsFromUtilities();
        clickItem(dogs->lstDogs, QStringLiteral("Rex"));
        // The confirmation is answered Yes before the click that asks it.
        Prompts::setNextAnswer(Prompts::Answer::Yes);
        QTest::mouseClick(dogs->cmdDelete, Qt::LeftButton);
        QVERIFY(!namesIn(dogs->lstDogs).contains(QStringLiteral("Rex")));
        // Deleting a dog removes it from the register only. Its 8 results stay in DogData.
        QCOMPARE(rowsInFile(QStringLiteral("SELECT count(*) FROM DogData WHERE trim(Dog_name) = 'Rex' COLLATE NOCASE")),
                 (QList<QStringList>{{"8"}}));

        QTest::mouseClick(dogs->cmdClose, Qt::LeftButton);
        // Reopening fills the register from the results again, so Rex returns and the notice
        // counts it.
        dogs = openDogsFromUtilities();
        QVERIFY(namesIn(dogs->lstDogs).contains(QStringLiteral("Rex")));
        QCOMPARE(dogs->lblNotice->text(), QStringLiteral("1 dog of the results was added to the register.\n"
                                                         "The register holds 5 dogs."));
    }

    void deletingIsAskedFirst()
    {
        DogsWindow* dogs = openDogsFromUtilities();
        clickItem(dogs->lstDogs, QStringLiteral("Rex"));
        // Answering No keeps the dog in the list and in the file.
        Prompts::setNextAnswer(Prompts::Answer::No);
        QTest::mouseClick(dogs->cmdDelete, Qt::LeftButton);
        QVERIFY(namesIn(dogs->lstDogs).contains(QStringLiteral("Rex")));
        QCOMPARE(rowsInFile(QStringLiteral("SELECT count(*) FROM Dogs WHERE Name = 'Rex'")), (QList<QStringList>{{"1"}}));
    }

    void laterLibraryIsShownUnchanged()
    {
        QVERIFY(QFile::remove(CourseDatabase::filePath()));
        // A library whose user_version is 4 and which already holds Dogs tables with extra
        // columns, beyond what this window writes.
        writeLibraryFromSql(CourseDatabase::filePath(),
                            versionOneTables() + fixtureText("dog-statistics.sql")
                                + "CREATE TABLE Dogs (DogId INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, "
                                  "NameKey TEXT NOT NULL UNIQUE, CallName TEXT, HeightClass TEXT, BirthDate TEXT, "
                                  "Notes TEXT, Kennel TEXT);\n"
                                  "CREATE TABLE DogClassChanges (DogId INTEGER, ChangedOn TEXT, HeightClass TEXT);\n"
                                  "INSERT INTO Dogs (Name, NameKey) VALUES ('Rex', 'rex');\n"
                                  "PRAGMA user_version = 4;\n");
        // The file's bytes before opening. They must be equal after every window is unloaded, so
        // nothing was written.
        const QByteArray before = m_folder->readFile(QStringLiteral("Courses1.mdb"));
        DogsWindow* dogs = openDogsFromUtilities();
        QVERIFY(dogs->lblNotice->text().contains(QStringLiteral("made by a later Kestrova")));
        QCOMPARE(namesIn(dogs->lstDogs), QStringList{"Rex"}); // read, but not filled from the results
        // Every editing button is disabled for such a library.
        QVERIFY(!dogs->cmdAdd->isEnabled());
        QVERIFY(!dogs->cmdSave->isEnabled());
        QVERIFY(!dogs->cmdDelete->isEnabled());
        WindowRegistry::instance().unloadAll();
        QCOMPARE(m_folder->readFile(QStringLiteral("Courses1.mdb")), before);
    }

    void statisticsTableAndCharts()
    {
        StatisticsWindow* statistics = openRexStatistics();
        QVERIFY(statistics);
        QCOMPARE(statistics->lblDogs->text(), QStringLiteral("Dogs: Rex"));
        // Cells follow the figures of the statistics test: 57.1 is 4 qualified of 7 with a result,
        // 3.11 is the mean of four speeds and 5.00 the mean margin.
        QCOMPARE(tableRow(statistics->tblLevels, {"Rex", "All levels"}),
                 (QStringList{"Rex", "All levels", "All events", "8", "4", "2", "1", "57.1", "2", "1", "1", "1", "24",
                              "3.11", "4.00", "5.00"}));
        // 2.85 is (3 + 150 / 55.5) / 2, rounded.
        QCOMPARE(tableRow(statistics->tblLevels, {"Rex", "Novice", "Standard"}),
                 (QStringList{"Rex", "Novice", "Standard", "3", "1", "0", "1", "50.0", "1", "0", "0", "1", "10", "2.85",
                              "3.00", "7.25"}));
        QVERIFY(statistics->lblNotice->text().contains(QStringLiteral("Yards per second: 4 runs")));
        // The same seven entries that leftOutRuns lists.
        QCOMPARE(statistics->tblLeftOut->model()->rowCount(), 7);

        // Speeds over time, each run and the mean of the last runs.
        const QList<RunDots*> runs = runDotsOf(statistics->chtSpeed);
        QCOMPARE(runs.size(), 1);
        QList<double> speeds;
        QList<QDate> days;
        QStringList courses;
        for (int dot = 0; dot < runs.first()->values().size(); ++dot) {
            const QPointF value = runs.first()->values().at(dot);
            speeds << value.y();
            // x holds milliseconds since the epoch.
            days << QDateTime::fromMSecsSinceEpoch(qint64(value.x())).date();
            // runs() maps a dot to its index in the runs read, which gives its course file.
            courses << statistics->runs().runs[runs.first()->runs().at(dot)].filename;
        }
        QCOMPARE(speeds, (QList<double>{3.0, 4.0, 2.75}));
        QCOMPARE(days, (QList<QDate>{QDate(2024, 3, 5), QDate(2024, 3, 19), QDate(2024, 4, 2)}));
        QCOMPARE(courses, (QStringList{"n1.jpg", "n2.jpg", "o1.jpg"}));
        // The runs are named in the legend, and each dot is painted where the axes put its value.
        const QList<QScatterSeries*> named = seriesOf<QScatterSeries>(statistics->chtSpeed);
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first()->name(), QStringLiteral("Runs"));
        const QImage drawn = statistics->chtSpeed->grab().toImage();
        QChart* speedChart = statistics->chtSpeed->chart();
        auto dotColourNear = [&](const QPointF& inChart) {
            // Chart coordinates go to scene and view coordinates, then are scaled by the device
            // pixel ratio to pixels of the grabbed image.
            const QPoint centre =
                statistics->chtSpeed->mapFromScene(speedChart->mapToScene(inChart)) * drawn.devicePixelRatio();
            // Looks in a 7 × 7 pixel square around the point for the scatter series' colour.
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    if (drawn.pixelColor(centre + QPoint(dx, dy)) == named.first()->color())
                        return true;
            return false;
        };
        for (int dot = 0; dot < runs.first()->values().size(); ++dot) {
            const QPointF value = runs.first()->values().at(dot);
            QVERIFY2(dotColourNear(speedChart->mapToPosition(value, named.first())), qPrintable(courses[dot]));
            // 0.6 yards per second above each dot must show no dot colour. Together with the check
            // above, this places each dot at its own value rather than just near it.
            QVERIFY(!dotColourNear(speedChart->mapToPosition(value + QPointF(0, 0.6), named.first())));
        }
        // The rolling mean is the one line that is not a scatter series.
        QList<QLineSeries*> lines;
        for (QLineSeries* line : seriesOf<QLineSeries>(statistics->chtSpeed))
            if (!qobject_cast<QScatterSeries*>(line))
                lines << line;
        QCOMPARE(lines.size(), 1);
        QCOMPARE(yValues(lines.first()), (QList<double>{3.0, 3.5, 3.25}));
        // The same in the table, dated as the course's date reads: 3/5/2024, 3/19/24, 2024-04-02.
        QCOMPARE(statistics->tblSpeeds->model()->rowCount(), 3);
        QCOMPARE(tableRow(statistics->tblSpeeds, {"Rex", "2024-03-05"}),
                 (QStringList{"Rex", "2024-03-05", "n1.jpg", "3.00", "3.00"}));
        QCOMPARE(tableRow(statistics->tblSpeeds, {"Rex", "2024-03-19"}),
                 (QStringList{"Rex", "2024-03-19", "n2.jpg", "4.00", "3.50"}));
        QCOMPARE(tableRow(statistics->tblSpeeds, {"Rex", "2024-04-02"}),
                 (QStringList{"Rex", "2024-04-02", "o1.jpg", "2.75", "3.25"}));

        // Runs and qualifying rate by month.
        const QList<QBarSeries*> monthBars = seriesOf<QBarSeries>(statistics->chtByMonth);
        QCOMPARE(monthBars.size(), 1);
        // Bars count the runs of each month, 3 and 3. The line gives the rate in percent, 2 of 3
        // and 1 of 3.
        const QBarSet* monthRuns = monthBars.first()->barSets().first();
        QCOMPARE((QList<double>{monthRuns->at(0), monthRuns->at(1)}), (QList<double>{3, 3}));
        QCOMPARE(yValues(seriesOf<QLineSeries>(statistics->chtByMonth).first()), (QList<double>{66.67, 33.33}));
        QCOMPARE(tableRow(statistics->tblMonths, {"Rex", "2024-03"}), (QStringList{"Rex", "2024-03", "3", "2", "66.7"}));

        // Results by level, stacked: (course not found), Novice, Open.
        const QList<QStackedBarSeries*> stacked = seriesOf<QStackedBarSeries>(statistics->chtByLevel);
        QCOMPARE(stacked.size(), 1);
        QList<QList<double>> sets;
        for (const QBarSet* set : stacked.first()->barSets()) {
            QList<double> values;
            for (int i = 0; i < set->count(); ++i)
                values << set->at(i);
            sets << values;
        }
        QCOMPARE(sets, (QList<QList<double>>{{1, 2, 1}, {0, 0, 2}, {0, 1, 0}}));

        // Placements.
        const QBarSet* placed = seriesOf<QBarSeries>(statistics->chtPlacements).first()->barSets().first();
        // Placed first to fourth: 2, 1, 1 and 1.
        QCOMPARE((QList<double>{placed->at(0), placed->at(1), placed->at(2), placed->at(3)}), (QList<double>{2, 1, 1, 1}));

        // A screen reader hears each chart by its title, and what it shows.
        for (QChartView* view : {statistics->chtByMonth, statistics->chtSpeed, statistics->chtByLevel,
                                 statistics->chtPlacements}) {
            // Each chart's accessible name is its title. Its description points to the table
            // holding the same figures.
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(view);
            QCOMPARE(heard->text(QAccessible::Name), view->chart()->title());
            QVERIFY(heard->text(QAccessible::Description).contains(QStringLiteral("The same figures are in the table")));
        }
    }

    void filterRedrawsFromTheRunsRead()
    {
        StatisticsWindow* statistics = openRexStatistics();
        QLineEdit* level = statistics->cboLevel->lineEdit();
        level->setFocus();
        // The filter follows the typing without Return: "open" leaves Rex's 3 open runs.
        QTest::keyClicks(level, QStringLiteral("open"));
        QCOMPARE(tableRow(statistics->tblLevels, {"Rex", "All levels"}).value(3), QStringLiteral("3"));
        // The run whose course is missing cannot be placed by the filter: it is listed.
        QCOMPARE(tableRow(statistics->tblLeftOut, {"Rex", "missing.jpg"}).value(5), QStringLiteral("Every figure"));

        level->clear();
        statistics->txtFrom->setFocus();
        QTest::keyClicks(statistics->txtFrom, QStringLiteral("4/1/2024"));
        // The date filter applies on Return. Only April remains, with one month and 3 runs.
        QTest::keyClick(statistics->txtFrom, Qt::Key_Return);
        QCOMPARE(tableRow(statistics->tblLevels, {"Rex", "All levels"}).value(3), QStringLiteral("3"));
        QCOMPARE(statistics->statistics().months.size(), 1);

        statistics->txtFrom->setText(QStringLiteral("someday"));
        // An unreadable date is reported in the notice and not applied, so all 8 runs show again.
        QTest::keyClick(statistics->txtFrom, Qt::Key_Return);
        QVERIFY(statistics->lblNotice->text().contains(QStringLiteral("The date \"someday\" cannot be read")));
        QCOMPARE(tableRow(statistics->tblLevels, {"Rex", "All levels"}).value(3), QStringLiteral("8"));
    }

    // A filter takes what was typed. The values found are offered in a list, never filled in
    // behind the cursor for Tab to take; a value no run has shows no run and says so.
    void filterTakesWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("then");   // keys after the typing
        QTest::addColumn<QString>("kept");   // in the box
        QTest::addColumn<QString>("runs");   // of Rex, all levels
        QTest::addColumn<QString>("notice"); // a line of it; empty for none
        // A beginning of a name, taken with Tab, stays as typed and matches no run. A name in
        // other letters takes the spelling found in the courses. Choosing from the list takes the
        // whole name.
        QTest::newRow("the beginning of a judge") << "Smit" << "Tab" << "Smit" << "0"
                                                  << "No run has the judge \"Smit\", so none is shown.";
        QTest::newRow("a judge in other letters") << "jones" << "Tab" << "Jones" << "1" << "";
        QTest::newRow("a judge chosen from the list") << "Smi" << "Down Return" << "Smith" << "5" << "";
    }
    void filterTakesWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, then);
        QFETCH(QString, kept);
        QFETCH(QString, runs);
        QFETCH(QString, notice);
        StatisticsWindow* statistics = openRexStatistics();
        // The window must be active so that focus and the pop-up list receive keys.
        QApplication::setActiveWindow(statistics);
        statistics->cboJudge->setFocus();
        // Keys go where a keyboard sends them: to the list offered while it is up.
        auto receiver = [] {
            return QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        };
        for (const QChar letter : typed)
            QTest::keyClick(receiver(), letter.toLatin1());
        if (then.startsWith(QLatin1String("Down"))) {
            // While the list is up, the box still holds only what was typed; nothing is filled in
            // behind the cursor.
            QVERIFY(QApplication::activePopupWidget()); // the judges found, offered
            QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::activePopupWidget())->text(QAccessible::Name),
                     QStringLiteral("Judge found in the courses"));
            QCOMPARE(statistics->cboJudge->lineEdit()->text(), typed);
        }
        for (const QString& key : then.split(QLatin1Char(' ')))
            QTest::keyClick(receiver(), QKeySequence(key)[0].key());

        QCOMPARE(statistics->cboJudge->currentText(), kept);
        QCOMPARE(tableRow(statistics->tblLevels, {"Rex", "All levels"}).value(3), runs);
        // The notice is read line by line, since it may hold several messages.
        const QStringList lines = statistics->lblNotice->text().split(QLatin1Char('\n'));
        if (notice.isEmpty())
            QVERIFY2(!statistics->lblNotice->text().contains(QLatin1String("none is shown")),
                     qPrintable(statistics->lblNotice->text()));
        else
            QVERIFY2(lines.contains(notice), qPrintable(statistics->lblNotice->text()));
    }

    // At the window's size as it opens, every chart's labels and axis titles are whole: counts on
    // whole numbers, each once; months named as many as fit, each under its own bar.
    void chartLabelsAreWholeAtTheOpeningSize_data()
    {
        QTest::addColumn<bool>("withBella"); // a second dog side by side, with its own series
        QTest::newRow("one dog") << false;
        QTest::newRow("two dogs") << true;
    }
    void chartLabelsAreWholeAtTheOpeningSize()
    {
        QFETCH(bool, withBella);
        // Five years of monthly runs besides the few of the library.
        for (int month = 0; month < 60; ++month) {
            const QString name = QStringLiteral("m%1.jpg").arg(month);
            const QString day = QDate(2019, 1, 10).addMonths(month).toString(Qt::ISODate);
            QVERIFY(runInFile(QStringLiteral("insert into Courses (Filename, Lvl, Event, Judge, Date, SCT_large, "
                                             "Yards_large) values ('%1', 'Open', 'Standard', 'Smith', '%2', '40', '160')")
                                  .arg(name, day)));
            QVERIFY(runInFile(QStringLiteral("insert into DogData (Dog_name, Filename, Placement, Time, Qualify) "
                                             "values ('Rex', '%1', '%2', '%3', 'Q')")
                                  .arg(name)
                                  .arg(month % 3 + 1)
                                  .arg(30 + month % 7)));
        }
        StatisticsWindow* statistics = openRexStatistics();
        if (withBella) {
            auto* dogs = WindowRegistry::instance().find<DogsWindow>();
            // Ctrl-click adds Bella to the selection, and Statistics shows both dogs in the same
            // window.
            clickItem(dogs->lstDogs, QStringLiteral("Bella"), Qt::ControlModifier);
            QTest::mouseClick(dogs->cmdStatistics, Qt::LeftButton);
            QCOMPARE(statistics->runs().dogs.size(), 2);
        }
        QTest::mouseClick(statistics->tabFigures->tabBar(), Qt::LeftButton, {},
                          statistics->tabFigures->tabBar()->tabRect(4).center());
        QVERIFY(QTest::qWaitForWindowExposed(statistics));
        QCoreApplication::processEvents();

        for (QChartView* view : {statistics->chtByMonth, statistics->chtSpeed, statistics->chtByLevel,
                                 statistics->chtPlacements}) {
            QChart* chart = view->chart();
            const QRectF plot = chart->plotArea();
            QList<QGraphicsTextItem*> texts;
            // Only visible text items count as shown labels.
            for (QGraphicsItem* item : view->scene()->items())
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                    texts << text;
            QStringList shown;
            for (const QGraphicsTextItem* text : texts)
                shown << text->toPlainText();
            for (const QString& text : shown)
                QVERIFY2(!text.contains(QLatin1String("...")), qPrintable(chart->title() + QLatin1String(": ") + text));
            for (const QAbstractAxis* axis : chart->axes())
                if (!axis->titleText().isEmpty())
                    QVERIFY2(shown.contains(axis->titleText()), qPrintable(chart->title() + QLatin1String(": ")
                                                                            + axis->titleText()));

            // The runs counted on the left: whole numbers, none twice.
            if (view != statistics->chtSpeed) {
                QStringList counts;
                for (const QGraphicsTextItem* text : texts) {
                    const QRectF place = text->mapRectToItem(chart, text->boundingRect());
                    if (place.right() <= plot.left() + 1 && place.center().y() >= plot.top() - 1
                        && place.center().y() <= plot.bottom() + 1 && text->toPlainText() != QLatin1String("Runs"))
                        counts << text->toPlainText();
                }
                QVERIFY2(counts.size() >= 2, qPrintable(chart->title()));
                QCOMPARE(QSet<QString>(counts.begin(), counts.end()).size(), counts.size());
                for (const QString& count : counts) {
                    bool whole = false;
                    count.toInt(&whole);
                    QVERIFY2(whole, qPrintable(chart->title() + QLatin1String(": ") + count));
                }
            }
        }

        // Months: named side by side without overlapping, each under its own place.
        QChart* byMonth = statistics->chtByMonth->chart();
        const QLineSeries* rate = seriesOf<QLineSeries>(statistics->chtByMonth).first();
        QList<QRectF> places;
        const QRegularExpression monthName(QStringLiteral("^\\d{4}-\\d{2}$"));
        // The months summarised, in the order the chart places them.
        const QList<QDate> months = [&] {
            QList<QDate> all;
            for (const auto& row : statistics->statistics().months)
                all << row.month;
            return all;
        }();
        for (QGraphicsItem* item : statistics->chtByMonth->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || !monthName.match(text->toPlainText()).hasMatch())
                continue;
            const QRectF place = text->mapRectToItem(byMonth, text->boundingRect());
            places << place;
            // "-01" is added to the label so that it parses as an ISO date. Its index among the
            // months is its category on the chart.
            const int month = int(months.indexOf(QDate::fromString(text->toPlainText() + QLatin1String("-01"), Qt::ISODate)));
            QVERIFY2(month >= 0, qPrintable(text->toPlainText()));
            const qreal under = byMonth->mapToPosition(QPointF(month, 0), const_cast<QLineSeries*>(rate)).x();
            // The label's centre must lie within 2 pixels of its month's place on the rate line.
            QVERIFY2(std::abs(place.center().x() - under) <= 2, qPrintable(text->toPlainText()));
        }
        QVERIFY2(places.size() >= 2, qPrintable(QString::number(places.size())));
        // Sorted by left edge, each label must end before the next begins.
        std::sort(places.begin(), places.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
        for (int i = 1; i < places.size(); ++i)
            QVERIFY(places[i - 1].right() < places[i].left());
    }

    void tableAndChartsAreSaved()
    {
        StatisticsWindow* statistics = openRexStatistics();
        const QString csv = m_folder->filePath(QStringLiteral("rex.csv"));
        // The save dialog is answered with this path in advance.
        Prompts::setNextFileName(csv);
        QTest::mouseClick(statistics->cmdSaveTable, Qt::LeftButton);
        const QList<QByteArray> lines = m_folder->readFile(QStringLiteral("rex.csv")).split('\n');
        QVERIFY(lines.first().startsWith("Dog,Level,Event,Runs,Qualifying runs"));
        // Lines end in CRLF, so splitting on '\n' leaves the '\r' on each line.
        QVERIFY(lines.contains("Rex,All levels,All events,8,4,2,1,57.1,2,1,1,1,24,3.11,4.00,5.00\r"));

        QTest::mouseClick(statistics->tabFigures->tabBar(), Qt::LeftButton, {},
                          statistics->tabFigures->tabBar()->tabRect(4).center());
        QCOMPARE(statistics->tabFigures->currentIndex(), 4);
        auto* save = statistics->findChild<QPushButton*>(QStringLiteral("cmdSaveSpeed"));
        Prompts::setNextFileName(m_folder->filePath(QStringLiteral("speed.png")), 1);
        QTest::mouseClick(save, Qt::LeftButton);
        const QImage png(m_folder->filePath(QStringLiteral("speed.png")));
        QVERIFY(!png.isNull());
        // The PNG holds the chart at the screen's device pixel ratio.
        QCOMPARE(png.size(), statistics->chtSpeed->size() * statistics->chtSpeed->devicePixelRatio());

        Prompts::setNextFileName(m_folder->filePath(QStringLiteral("speed.svg")), 2);
        QTest::mouseClick(save, Qt::LeftButton);
        const QByteArray svg = m_folder->readFile(QStringLiteral("speed.svg"));
        // The SVG carries the chart's title as text.
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains("Yards per second over time"));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void runClickedInTheChartOpensItsCourse()
    {
        StatisticsWindow* statistics = openRexStatistics();
        QTest::mouseClick(statistics->tabFigures->tabBar(), Qt::LeftButton, {},
                          statistics->tabFigures->tabBar()->tabRect(4).center());
        QVERIFY(QTest::qWaitForWindowExposed(statistics));
        QChartView* view = statistics->chtSpeed;
        RunDots* runs = runDotsOf(view).first();
        // Dot 1 is the fastest run, 4.0.
        QCOMPARE(runs->values().at(1).y(), 4.0); // the fastest, on n2.jpg
        // placeOf gives the dot in chart coordinates; these are mapped through the scene to the
        // view for the click.
        const QPoint inView = view->mapFromScene(view->chart()->mapToScene(runs->placeOf(1)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, inView);

        auto* courses = WindowRegistry::instance().find<CoursesWindow>();
        QVERIFY(courses);
        QVERIFY(courses->isVisible());
        // The courses window opens filtered to the clicked run's course alone.
        QCOMPARE(courses->adoPrimaryRS.recordCount(), 1);
        QCOMPARE(courses->adoPrimaryRS.field(QStringLiteral("Filename")).toString(), QStringLiteral("n2.jpg"));
    }

    // From a result in the results window to its dog in the register, through the grid's menu.
    void resultLeadsToItsDog()
    {
        // The results window reads its rows with this query, set before it opens.
        shared.CurrentSQL = QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time, Qualify from DogData "
                                           "Order by Dog_name");
        auto* results = WindowRegistry::instance().show<PerformanceDisplayWindow>();
        QVERIFY(results->adoDogRS.recordCount() > 0);
        QTableView* grid = results->grdDataGrid;
        int rexRow = -1;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString() == QLatin1String(" rex"))
                rexRow = row;
        QVERIFY(rexRow >= 0);
        // Clicking a cell selects the row whose dog the action will open.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(rexRow, 1)).center());
        QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
        auto* dogRecord = grid->findChild<QAction*>(QStringLiteral("actDogRecord"));
        QVERIFY(dogRecord);
        QVERIFY(grid->actions().contains(dogRecord));
        QCOMPARE(dogRecord->text(), QStringLiteral("Dog's Record"));
        dogRecord->trigger(); // as the menu's item does when chosen

        auto* dogs = WindowRegistry::instance().find<DogsWindow>();
        QVERIFY(dogs);
        QVERIFY(dogs->isVisible());
        QCOMPARE(dogs->txtName->text(), QStringLiteral("Rex"));
    }

    void leftOutRunOpensWhereItIsMended()
    {
        StatisticsWindow* statistics = openRexStatistics();
        QTableView* leftOut = statistics->tblLeftOut;
        // The left-out tab is made current so the table can take keys.
        statistics->tabFigures->setCurrentWidget(leftOut);
        const QAbstractItemModel* rows = leftOut->model();
        int timeRow = -1;
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row, 2).data() == QLatin1String("Time") && rows->index(row, 3).data() == QLatin1String("0"))
                timeRow = row;
        QVERIFY(timeRow >= 0);
        leftOut->setFocus();
        leftOut->setCurrentIndex(rows->index(timeRow, 0));
        // Return opens the results window filtered to that one run, with the field that needs
        // mending.
        QTest::keyClick(leftOut, Qt::Key_Return);
        auto* results = WindowRegistry::instance().find<PerformanceDisplayWindow>();
        QVERIFY(results);
        QCOMPARE(results->adoDogRS.recordCount(), 1);
        QCOMPARE(results->adoDogRS.field(QStringLiteral("Time")).toString(), QStringLiteral("0"));
    }
};

// Widgets are used, so a full QApplication is created.
QTEST_MAIN(TestDogsWindows)
#include "TestDogsWindows.moc"
