/*
 * Tests the Course Sheet window: a grid of course cells built from the query in shared.CurrentSQL,
 * each cell with four lines of particulars and a thumbnail. addCourses writes course rows in one
 * transaction, and openSheet shows the sheet through the window registry and gives its list the
 * focus. The tests then read the sheet's model, its accessible text, its grabbed pixels and the
 * thumbnail cache. Thumbnails go to a temporary folder named by XDG_CACHE_HOME, emptied before
 * each test, so counts of decodes and files on disk start from nothing. Other cases cover reading
 * a page at a time, arrow keys, and showing a chosen course in the Courses window.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "help/UtilitiesWindow.h"
#include "sheet/CourseSheetModel.h"
#include "sheet/CourseSheetWindow.h"
#include "support/DatabaseFile.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QDateTime>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>

namespace {

// One course row as addCourses inserts it. The first five fields are bound in this order to
// Filename, Date, Event, Lvl and Judge.
struct Course
{
    QString filename;
    QString date;
    QString event;
    QString level;
    QString judge;
    QString picture; // a file name in the image folder, or empty
};

// Writes a JPEG filled with one colour and returns its path, or an empty string when saving fails,
// which callers check.
QString writePicture(const QString& path, const QSize& size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, "JPG") ? path : QString();
}

// Reads the model's picture state from its role as an int and casts it back to the enum.
CourseSheetModel::PictureState stateOf(const QModelIndex& index)
{
    return CourseSheetModel::PictureState(index.data(CourseSheetModel::PictureStateRole).toInt());
}

}

class TestCourseSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    // A temporary folder used as the desktop's cache home, so that the thumbnails the sheet writes
    // land where the test can look for them.
    QTemporaryDir m_cacheHome;

    static WindowRegistry& registry() { return WindowRegistry::instance(); }

    void addCourses(const QList<Course>& courses)
    {
        CourseDatabase database;
        database.open();
        // Every row is inserted inside one transaction, which is committed once after the loop.
        QVERIFY(database.database().transaction());
        QSqlQuery insert(database.database());
        QVERIFY(insert.prepare(QStringLiteral(
            "insert into Courses (Filename, Date, Event, Lvl, Judge, ImagePath) values (?, ?, ?, ?, ?, ?)")));
        for (const Course& course : courses) {
            for (const QString& value : {course.filename, course.date, course.event, course.level, course.judge})
                insert.addBindValue(value);
            // A picture name becomes a path in the test folder. An empty name binds a null QString
            // instead.
            insert.addBindValue(course.picture.isEmpty() ? QString() : m_folder->filePath(course.picture));
            QVERIFY(insert.exec());
        }
        QVERIFY(database.database().commit());
    }

    // Courses c0000.jpg, c0001.jpg, ... whose pictures are missing.
    void addManyCourses(int count)
    {
        QList<Course> courses;
        // File names are zero-padded to four digits (c0007.jpg for 7), so ordering by Filename
        // matches the numbers. None of the named pictures exists.
        for (int i = 0; i < count; ++i)
            courses << Course{QStringLiteral("c%1.jpg").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("2024-01-01"),
                              QStringLiteral("Jumpers"), QStringLiteral("Open"), QStringLiteral("Judge %1").arg(i),
                              QStringLiteral("missing %1.jpg").arg(i)};
        addCourses(courses);
    }

    static CourseSheetWindow* openSheet()
    {
        auto* sheet = registry().show<CourseSheetWindow>();
        if (!QTest::qWaitForWindowExposed(sheet))
            QTest::qFail("the sheet was not shown", __FILE__, __LINE__);
        // The list takes the focus so that the tests' key clicks reach it.
        sheet->lstCourses->setFocus();
        return sheet;
    }

    static QStringList column(const CourseSheetModel* model, int role)
    {
        QStringList values;
        for (int row = 0; row < model->rowCount(); ++row)
            values << model->index(row).data(role).toString();
        return values;
    }

    static int cellsPerRow(const CourseSheetWindow* sheet)
    {
        // The viewport width divided by the grid cell width, and at least 1. An 800-pixel viewport
        // with 150-pixel cells gives 800 / 150 = 5 by integer division.
        return qMax(1, sheet->lstCourses->viewport()->width() / sheet->lstCourses->gridSize().width());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The desktop's cache of thumbnails, the test's own.
        QVERIFY(m_cacheHome.isValid());
        // Set once, before any test runs; init sets it again before each test.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome.path()));
    }

    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        // This test's cache rather than the folder's, to look into it across the folders.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome.path()));
        // The cache is removed and remade before each test, so decodeCount and the absence of a
        // thumbnails folder reflect that test alone.
        QDir(m_cacheHome.path()).removeRecursively();
        QDir().mkpath(m_cacheHome.path());
    }
    void cleanup() { m_folder.reset(); }

    // The courses of the current query, in its order, each with its particulars.
    void showsTheCurrentQuery_data()
    {
        // Each row pairs a statement with the judges expected, in order, and the notice under the
        // sheet.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("judges");
        QTest::addColumn<QString>("notice");
        // A statement over DogData lists no courses, so every course is shown and the notice says
        // why.
        QTest::newRow("default, by file name") << CourseSql::defaultCourseQuery()
                                               << QStringList{"Avery", "Blake", "Casey", "Drew"} << "4 courses.";
        QTest::newRow("a search") << CourseSql::fieldSearch("Event", "Snooker", " AND ", "Lvl", "")
                                  << QStringList{"Blake", "Drew"} << "2 courses.";
        QTest::newRow("typed, in its own order")
            << "select * from Courses order by Judge desc" << QStringList{"Drew", "Casey", "Blake", "Avery"}
            << "4 courses.";
        QTest::newRow("results rather than courses")
            << CourseSql::allResultsByDog() << QStringList{"Avery", "Blake", "Casey", "Drew"}
            << "The current query lists no courses, so every course is shown. 4 courses.";
        QTest::newRow("nothing found") << CourseSql::notesSearch("no such note") << QStringList{} << "0 courses.";
    }
    void showsTheCurrentQuery()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, judges);
        QFETCH(QString, notice);
        // Rows go in out of file-name order (b, d, a, c), so only the default query's sorting puts
        // Avery first.
        addCourses({{"b.jpg", "2024-03-02", "Snooker", "Novice", "Blake", {}},
                    {"d.jpg", "2024-03-04", "Snooker", "Open", "Drew", {}},
                    {"a.jpg", "2024-03-01", "Jumpers", "Novice", "Avery", {}},
                    {"c.jpg", "2024-03-03", "Standard", "Masters", "Casey", {}}});
        shared.CurrentSQL = sql;
        auto* sheet = openSheet();
        const CourseSheetModel* model = sheet->model();
        QCOMPARE(model->rowCount(), judges.size());
        QStringList shownJudges;
        // Each cell's display text has four lines; section 3, the fourth line, is the judge.
        for (const QString& cell : column(model, Qt::DisplayRole))
            shownJudges << cell.section(QLatin1Char('\n'), 3, 3);
        QCOMPARE(shownJudges, judges);
        QCOMPARE(sheet->lblNotice->text(), notice);
        if (!judges.isEmpty()) {
            // When any course is shown, the current index starts on the first cell.
            QCOMPARE(model->index(0).data(Qt::DisplayRole).toString().split('\n').size(), 4);
            QCOMPARE(sheet->lstCourses->currentIndex().row(), 0);
        }
    }

    void refusesAStatementThatWrites()
    {
        addCourses({{"a.jpg", "2024-03-01", "Jumpers", "Novice", "Avery", {}}});
        // A statement that deletes is refused: the sheet shows no rows and its notice says why.
        shared.CurrentSQL = QStringLiteral("delete from Courses");
        auto* sheet = openSheet();
        QCOMPARE(sheet->model()->rowCount(), 0);
        QVERIFY2(sheet->lblNotice->text().contains("Only statements that read courses run here"),
                 qPrintable(sheet->lblNotice->text()));
        // rowsInFile reads the database file itself, and the one course still being there shows
        // the delete never ran.
        QCOMPARE(rowsInFile("select Filename from Courses").size(), 1);
    }

    // Each cell is heard by its particulars.
    void cellsAreHeardByTheirParticulars()
    {
        addCourses({{"a.jpg", "2024-03-01", "Jumpers", "Novice", "Avery", {}},
                    {"b.jpg", "", "Snooker", "", "Blake", "gone.jpg"}});
        auto* sheet = openSheet();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sheet->lstCourses);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Courses"));
        QStringList names;
        QStringList descriptions;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* cell = list->child(i);
            // Only children with the list-item role are counted, so other accessible children of
            // the list are passed over.
            if (cell && cell->role() == QAccessible::ListItem) {
                names << cell->text(QAccessible::Name);
                descriptions << cell->text(QAccessible::Description);
            }
        }
        // Empty particulars are left out of a name: the second course has no date or level, so
        // only Event and Judge remain. Its missing picture file is described the same as no
        // picture at all.
        QCOMPARE(names, (QStringList{"Date 2024-03-01, Event Jumpers, Level Novice, Judge Avery",
                                     "Event Snooker, Judge Blake"}));
        QCOMPARE(descriptions, (QStringList{"Course file a.jpg. No picture.", "Course file b.jpg. No picture."}));
    }

    void thumbnailsComeIntoTheCells()
    {
        // A 4:3 red picture, a 3:4 blue one, and a file ending .jpg that holds only text.
        QVERIFY(!writePicture(m_folder->filePath("red.jpg"), QSize(1600, 1200), Qt::red).isEmpty());
        QVERIFY(!writePicture(m_folder->filePath("blue.jpg"), QSize(900, 1200), Qt::blue).isEmpty());
        m_folder->writeFile("not a picture.jpg", "no picture here");
        addCourses({{"a.jpg", "2024-03-01", "Jumpers", "Novice", "Avery", "red.jpg"},
                    {"b.jpg", "2024-03-02", "Snooker", "Open", "Blake", "blue.jpg"},
                    {"c.jpg", "2024-03-03", "Gamblers", "Open", "Casey", "missing.jpg"},
                    {"d.jpg", "2024-03-04", "Standard", "Open", "Drew", "not a picture.jpg"}});
        auto* sheet = openSheet();
        CourseSheetModel* model = sheet->model();
        // The shown and unreadable states are polled with QTRY because they can settle after the
        // sheet opens. The missing file's state is checked only once.
        QTRY_COMPARE(stateOf(model->index(0)), CourseSheetModel::PictureState::Shown);
        QTRY_COMPARE(stateOf(model->index(1)), CourseSheetModel::PictureState::Shown);
        QCOMPARE(stateOf(model->index(2)), CourseSheetModel::PictureState::Missing);
        QTRY_COMPARE(stateOf(model->index(3)), CourseSheetModel::PictureState::Unreadable);
        // Thumbnails fit a 128-pixel box and keep their proportions: 1600 x 1200 becomes 128 x 96,
        // and 900 x 1200 becomes 96 x 128.
        QCOMPARE(model->index(0).data(Qt::DecorationRole).value<QImage>().size(), QSize(128, 96));
        QCOMPARE(model->index(1).data(Qt::DecorationRole).value<QImage>().size(), QSize(96, 128));
        QCOMPARE(model->index(3).data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("Course file d.jpg. The picture cannot be read."));
        // Kept where the desktop keeps them.
        const ThumbnailCache cache(m_cacheHome.path() + "/thumbnails");
        // The red picture's normal-size thumbnail file exists under the thumbnails folder of the
        // test's cache home.
        QVERIFY(QFileInfo::exists(cache.thumbnailPath(m_folder->filePath("red.jpg"), ThumbnailCache::SizeClass::Normal)));
        // Three decodes: red, blue, and the unreadable file, which was attempted. The missing file
        // was never decoded.
        QCOMPARE(model->thumbnails().cache().decodeCount(), 3);

        // Drawn, the cells show the pictures: red in the first, blue in the second.
        const QImage drawn = sheet->lstCourses->viewport()->grab().toImage();
        const QRect first = sheet->lstCourses->visualRect(model->index(0));
        const QRect second = sheet->lstCourses->visualRect(model->index(1));
        // Each colour is sampled on the cell's centre line, 70 pixels below its top. JPEG colours
        // are only close to pure, hence the loose bounds.
        const QColor inFirst = drawn.pixelColor(first.center().x(), first.top() + 70);
        const QColor inSecond = drawn.pixelColor(second.center().x(), second.top() + 70);
        QVERIFY2(inFirst.red() > 200 && inFirst.blue() < 80, qPrintable(inFirst.name()));
        QVERIFY2(inSecond.blue() > 200 && inSecond.red() < 80, qPrintable(inSecond.name()));
    }

    void pictureChangedWhileOpenIsMadeAgain()
    {
        const QString path = writePicture(m_folder->filePath("changing.jpg"), QSize(1600, 1200), Qt::red);
        addCourses({{"a.jpg", "2024-03-01", "Jumpers", "Novice", "Avery", "changing.jpg"}});
        auto* sheet = openSheet();
        CourseSheetModel* model = sheet->model();
        QTRY_COMPARE(stateOf(model->index(0)), CourseSheetModel::PictureState::Shown);
        QCOMPARE(model->index(0).data(Qt::DecorationRole).value<QImage>().size(), QSize(128, 96));

        // The same file is rewritten in green at 600 x 1200, proportions 1:2, whose thumbnail is
        // expected to be 64 x 128.
        QVERIFY(!writePicture(path, QSize(600, 1200), Qt::green).isEmpty());
        {
            // Opened and closed inside this block, so the file is closed before the sheet is
            // repainted.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The modification time is moved a minute ahead, so it differs from the first write's
            // even if both writes fall in the same second.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
        // A repaint makes the view ask the model for the cell's picture again.
        sheet->lstCourses->viewport()->update();
        QTRY_COMPARE(model->index(0).data(Qt::DecorationRole).value<QImage>().size(), QSize(64, 128));
        // Two decodes in all: one for the red version and one for the green.
        QCOMPARE(model->thumbnails().cache().decodeCount(), 2);
    }

    // Particulars are read as cells come into view, not all at once.
    void readsCoursesAsTheyComeIntoView()
    {
        // 3000 rows, which the default query orders from c0000.jpg to c2999.jpg.
        addManyCourses(3000);
        auto* sheet = openSheet();
        CourseSheetModel* model = sheet->model();
        QCOMPARE(model->rowCount(), 3000);
        // Opening reads at most two pages of particulars, even though the row count is already the
        // full 3000.
        QVERIFY2(model->pagesRead() <= 2, qPrintable(QString::number(model->pagesRead())));
        QVERIFY(!sheet->lblNotice->text().isEmpty());

        // To the end: the last course is current, shown and read; the pages between were never needed.
        QTest::keyClick(sheet->lstCourses, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(sheet->lstCourses->currentIndex().row(), 2999);
        // Events are processed so that the view scrolls the current cell into sight before its
        // rectangle is checked.
        QCoreApplication::processEvents();
        QVERIFY(sheet->lstCourses->viewport()->rect().intersects(sheet->lstCourses->visualRect(model->index(2999))));
        QCOMPARE(model->index(2999).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Date 2024-01-01, Event Jumpers, Level Open, Judge Judge 2999"));
        // Reaching the end takes at most five pages in all, so the pages between the start and the
        // end were skipped.
        QVERIFY2(model->pagesRead() <= 5, qPrintable(QString::number(model->pagesRead())));
        // Every picture missing: placeholders, nothing made, nothing noted as failed.
        QCOMPARE(stateOf(model->index(2999)), CourseSheetModel::PictureState::Missing);
        QCOMPARE(model->thumbnails().cache().decodeCount(), 0);
        // With no thumbnails folder at all, nothing was written for the missing pictures, not even
        // a record of failure.
        QVERIFY(!QFileInfo::exists(m_cacheHome.path() + "/thumbnails"));
    }

    void arrowKeysMove()
    {
        addManyCourses(60);
        auto* sheet = openSheet();
        // The moves below differ only when a row holds more than one cell.
        const int perRow = cellsPerRow(sheet);
        QVERIFY(perRow > 1);
        // Right and Left move by one cell, Down and Up by a row. With 5 cells per row the current
        // row goes 1, 6, 5, 0.
        QTest::keyClick(sheet->lstCourses, Qt::Key_Right);
        QCOMPARE(sheet->lstCourses->currentIndex().row(), 1);
        QTest::keyClick(sheet->lstCourses, Qt::Key_Down);
        QCOMPARE(sheet->lstCourses->currentIndex().row(), 1 + perRow);
        QTest::keyClick(sheet->lstCourses, Qt::Key_Left);
        QCOMPARE(sheet->lstCourses->currentIndex().row(), perRow);
        QTest::keyClick(sheet->lstCourses, Qt::Key_Up);
        QCOMPARE(sheet->lstCourses->currentIndex().row(), 0);
    }

    // Enter or a double-click shows the course in the Courses window, open or not.
    void showsTheCourseInTheCoursesWindow_data()
    {
        QTest::addColumn<bool>("coursesOpen");
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Enter, Courses window open") << true << false;
        QTest::newRow("Enter, Courses window closed") << false << false;
        QTest::newRow("double-click, Courses window open") << true << true;
    }
    void showsTheCourseInTheCoursesWindow()
    {
        QFETCH(bool, coursesOpen);
        QFETCH(bool, doubleClick);
        addManyCourses(30);
        // File names run in descending order, so row r shows c(29 - r). With 5 cells per row, row
        // 6 shows c0023.jpg.
        shared.CurrentSQL = QStringLiteral("select * from Courses order by Filename desc");
        // For the open cases, the Courses window is brought up through reloadWithCurrentSql before
        // the sheet. Otherwise Enter alone must open it.
        if (coursesOpen)
            QVERIFY(CoursesWindow::reloadWithCurrentSql(nullptr));
        auto* sheet = openSheet();
        const int perRow = cellsPerRow(sheet);
        QTest::keyClick(sheet->lstCourses, Qt::Key_Down);
        QTest::keyClick(sheet->lstCourses, Qt::Key_Right);
        const QModelIndex chosen = sheet->lstCourses->currentIndex();
        // Down and then Right from the first cell land on row perRow + 1.
        QCOMPARE(chosen.row(), perRow + 1);
        if (doubleClick) {
            const QPoint at = sheet->lstCourses->visualRect(chosen).center();
            // A single click first, then the double-click, both on the cell's centre.
            QTest::mouseClick(sheet->lstCourses->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(sheet->lstCourses->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(sheet->lstCourses, Qt::Key_Return);
        }

        auto* courses = registry().find<CoursesWindow>();
        QVERIFY(courses);
        QVERIFY(courses->isVisible());
        // The Courses window's record matches the chosen course by id and by file name. Its status
        // counts records from 1, so row 6 reads Record: 7.
        QCOMPARE(courses->adoPrimaryRS.field("CourseId").toLongLong(), sheet->model()->courseIdAt(chosen.row()));
        QCOMPARE(courses->fieldText(5), QStringLiteral("c%1.jpg").arg(29 - chosen.row(), 4, 10, QLatin1Char('0')));
        QCOMPARE(courses->lblStatus->text(), QStringLiteral("Record: %1").arg(chosen.row() + 1));
        // Browsing goes on from there.
        QTest::mouseClick(courses->cmdNext, Qt::LeftButton);
        // Next moves one course on in the same descending order, to the file numbered one lower.
        QCOMPARE(courses->fieldText(5), QStringLiteral("c%1.jpg").arg(28 - chosen.row(), 4, 10, QLatin1Char('0')));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void aCourseBeingEditedStaysCurrent()
    {
        addManyCourses(5);
        auto* courses = registry().show<CoursesWindow>();
        // Starts an edit in the Courses window before the sheet opens.
        QTest::mouseClick(courses->cmdEdit, Qt::LeftButton);
        QVERIFY(courses->EditFlag);
        auto* sheet = openSheet();
        QTest::keyClick(sheet->lstCourses, Qt::Key_Right);
        QTest::keyClick(sheet->lstCourses, Qt::Key_Return);
        // Enter on the second cell leaves the Courses window at its position, still editing, and
        // shows one message asking to update or cancel there first.
        QCOMPARE(courses->adoPrimaryRS.absolutePosition(), 1);
        QVERIFY(courses->EditFlag);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::shownMessages().constFirst().text.contains("Update or cancel it there first"));
    }

    void reachedFromTheUtilitiesAndTheCoursesWindow()
    {
        addManyCourses(3);
        auto* utilities = registry().show<UtilitiesWindow>();
        // The Utilities window's Sheet button opens the sheet, and the Utilities form is no longer
        // loaded afterwards.
        QTest::mouseClick(utilities->cmdSheet, Qt::LeftButton);
        auto* sheet = registry().find<CourseSheetWindow>();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Course Sheet"));
        QVERIFY(!registry().isLoaded("frmUtilities"));
        // The sheet is unloaded, so the sheet found next must have been opened by the Courses
        // window's button.
        registry().unload(sheet);

        auto* courses = registry().show<CoursesWindow>();
        QVERIFY(courses->cmdSheet->isVisible());
        QTest::mouseClick(courses->cmdSheet, Qt::LeftButton);
        sheet = registry().find<CourseSheetWindow>();
        QVERIFY(sheet);
        QCOMPARE(sheet->model()->rowCount(), 3);
    }
};

QTEST_MAIN(TestCourseSheet)
#include "TestCourseSheet.moc"
