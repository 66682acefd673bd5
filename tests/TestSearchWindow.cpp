/*
 * Drives the search window as a user would, clicking its buttons with QTest. The outcome is read
 * from the shared state (CurrentSQL, RecordCount), from the Courses and performance display
 * windows found through WindowRegistry, and from the messages Prompts recorded. init gives every
 * test a fresh WindowTestFolder whose library holds five courses and four results. Most tests
 * compare contentOfFile before and after, to show a search never writes the file. The last tests
 * run typed statements that read without end or too much; a ReadingWatch polls the screen on a
 * timer, to check the progress window, Stop, the Recordset ceiling, and that a field search still
 * works afterwards.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "performance/PerformanceDisplayWindow.h"
#include "search/SearchWindow.h"
#include "support/DatabaseFile.h"
#include "support/PeakMemory.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

namespace {

// One row for Courses. A null pointer is bound as SQL NULL by makeLibrary, so e_fast.jpg has a
// null Sanction and null Notes; that is why searches with an empty keyword find four courses, not
// five.
struct Course
{
    const char* filename;
    const char* sanction; // nullptr: left null
    const char* event;
    const char* surface;
    const char* club;
    const char* notes;
};

// Sorted by Filename, as every course search orders them.
const Course library[] = {
    {"a_jumpers.jpg", "AKC", "Jumpers", "grass", "O'Neill Agility", "tight weave entry after the tunnel"},
    {"b_standard.jpg", "USDAA", "Standard", "dirt", "Club_X", "entry to the weave is tight"},
    {"c_gamblers.jpg", "AKC", "Gamblers", "grass", "100% Fun", "first line\nsecond line"},
    {"d_jumpers.jpg", "CPE", "Jumpers with weaves", "mat", "ClubAX", "the dog's line"},
    {"e_fast.jpg", nullptr, "FAST", "grass", "Paws", nullptr},
};

// One DogData row; only these two columns are set.
struct Result
{
    const char* dog;
    const char* filename;
};

// Rex and Bella ran a_jumpers.jpg, Rexy ran b_standard.jpg, and O'Neill's Fly ran c_gamblers.jpg.
// A dog search for "rex" therefore finds two results, whose files are a_jumpers.jpg and
// b_standard.jpg.
const Result results[] = {
    {"Rex", "a_jumpers.jpg"},
    {"Rexy", "b_standard.jpg"},
    {"O'Neill's Fly", "c_gamblers.jpg"},
    {"Bella", "a_jumpers.jpg"},
};

// The whole content of both tables, read through a connection of the test's own: a statement that
// was refused must leave it as it was.
QString contentOfFile()
{
    // This uses its own connection, named "check", so it reads what is in the file rather than
    // what the program's connection holds. Unlike dumpOf, a null value reads here as empty text.
    QStringList content;
    {
        // The handle lives only inside this block, so no copy is left when removeDatabase runs
        // below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(CourseDatabase::filePath());
        if (db.open()) {
            for (const char* table : {"Courses", "DogData"}) {
                QSqlQuery query(db);
                if (!query.exec(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(table))))
                    content << QStringLiteral("cannot read %1").arg(QLatin1String(table));
                while (query.next()) {
                    QStringList row;
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i).toString();
                    content << row.join(QLatin1Char('|'));
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return content.join(QLatin1Char('\n'));
}

// No course field contains this text, so every search for it finds nothing, while the statement
// still has to carry all 10,000 characters.
QString longKeyword()
{
    return QString(10000, QLatin1Char('w'));
}

// A recursive CTE with no stop condition: c counts x = 1, 2, 3 … for ever, and each typed
// statement appends its own SELECT over c.
const QString endlessRows = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ");

// Watches the screen while a statement is read, as the person who typed it would: notes the
// progress window once it is up, whether the search window is still painted meanwhile, and
// presses Stop there when told to. It looks only when the program lets events through.
class ReadingWatch : public QObject
{
public:
    // The event filter counts the search window's paints, and the timer calls look every 20 ms.
    // Both run only when the program processes events, so any record here shows the reading let
    // events through.
    ReadingWatch(QWidget* searchWindow, bool pressStop)
        : m_search(searchWindow), m_pressStop(pressStop)
    {
        m_search->installEventFilter(this);
        connect(&m_look, &QTimer::timeout, this, &ReadingWatch::look);
        m_look.start(20);
    }

    // Called once the statement is over: looks no more.
    void finish() { m_look.stop(); }

    // These hold the last title and label text seen on the progress window.
    QString progressTitle;
    QString progressText;
    // This counts paints of the search window made while a progress window was visible.
    int paintsWhileReading = 0;
    bool stopPressed = false;
    // This counts ticks after Stop was pressed; zero means the reading ended before the event loop
    // ran the timer again. sinceStop is started at the click.
    int looksAfterStop = 0;
    QElapsedTimer sinceStop;

protected:
    // A paint is counted only while a progress window is visible. Returning false lets every paint
    // through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_search && event->type() == QEvent::Paint && progressWindow())
            ++paintsWhileReading;
        return false;
    }

private:
    // Returns the first visible QProgressDialog among the top-level windows, or null when none is
    // shown.
    static QProgressDialog* progressWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<QProgressDialog*>(top); window && window->isVisible())
                return window;
        }
        return nullptr;
    }

    // After Stop, a look only counts itself. Otherwise it records the progress window's title and
    // label and asks for a repaint. Stop is pressed only when asked to, and only after at least
    // one paint was counted while reading, so the test can see the window stayed painted before it
    // stopped the reading.
    void look()
    {
        if (stopPressed) {
            ++looksAfterStop;
            return;
        }
        QProgressDialog* window = progressWindow();
        if (!window)
            return;
        progressTitle = window->windowTitle();
        if (auto* text = window->findChild<QLabel*>())
            progressText = text->text();
        m_search->update(); // a paint the reading has to let through
        if (!m_pressStop || paintsWhileReading == 0)
            return;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            // Only a visible button captioned "Stop" is pressed; the progress window's other
            // buttons are left alone.
            if (button->text() == QLatin1String("Stop") && button->isVisible()) {
                sinceStop.start();
                stopPressed = true;
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    }

    QWidget* m_search;
    bool m_pressStop;
    QTimer m_look;
};

}

class TestSearchWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    static WindowRegistry& registry() { return WindowRegistry::instance(); }

    // Opening CourseDatabase creates the library at its file path. The courses go in in array
    // order, so rowid order is Filename order as well.
    void makeLibrary()
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        // The six placeholders take the values in the order of the columns listed, so the loop
        // below binds them in that order.
        QVERIFY(insert.prepare(QStringLiteral(
            "insert into Courses (Filename, Sanction, Event, Surface, Club, Notes) values (?, ?, ?, ?, ?, ?)")));
        for (const Course& course : library) {
            // A null QVariant of type QString binds SQL NULL for a nullptr field, rather than an
            // empty string.
            const QVariant null(QMetaType::fromType<QString>());
            for (const char* value : {course.filename, course.sanction, course.event, course.surface, course.club,
                                      course.notes})
                insert.addBindValue(value ? QVariant(QString::fromUtf8(value)) : null);
            QVERIFY(insert.exec());
        }
        // The same query object is prepared again for the results; the bound values of the
        // previous statement do not carry over.
        QVERIFY(insert.prepare(QStringLiteral("insert into DogData (Dog_name, Filename) values (?, ?)")));
        for (const Result& result : results) {
            insert.addBindValue(QString::fromUtf8(result.dog));
            insert.addBindValue(QString::fromUtf8(result.filename));
            QVERIFY(insert.exec());
        }
    }

    // Courses enough for a join of the table with itself to go on for a long time.
    static void addCourses(int count)
    {
        CourseDatabase database;
        database.open();
        QVERIFY(database.database().transaction());
        QSqlQuery insert(database.database());
        QVERIFY(insert.prepare(QStringLiteral("insert into Courses (Filename, Notes) values (?, ?)")));
        for (int i = 0; i < count; ++i) {
            // Numbers are padded to three digits, so 7 gives z_007.jpg; every added course sorts
            // after the five a_ to e_ courses.
            insert.addBindValue(QStringLiteral("z_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            insert.addBindValue(QStringLiteral("a course among many"));
            QVERIFY(insert.exec());
        }
        QVERIFY(database.database().commit());
    }

    // Types the statement into the SQL box, shown by its button, and runs it.
    static void runTyped(SearchWindow* search, const QString& statement)
    {
        if (search->txtQuery->isHidden())
            click(search->cmdSQL);
        search->txtQuery->setPlainText(statement);
        click(search->cmdSQL);
    }

    // What a person does next, after a typed statement went wrong: a field search, which finds.
    static void aFieldSearchStillFinds(SearchWindow* search)
    {
        // Earlier messages are cleared so the check below sees only this search's.
        Prompts::clearRecord();
        search->lstSelect1->setCurrentRow(0); // Sanction
        search->txtSelect1->setText(QStringLiteral("AKC"));
        search->lstSelect2->setCurrentRow(0);
        search->txtSelect2->setText(QStringLiteral("AKC"));
        click(search->cmdSearch1);
        // Sanction AKC OR Sanction AKC finds the two AKC courses.
        QCOMPARE(shownCourses(), QStringList({"a_jumpers.jpg", "c_gamblers.jpg"}));
        QVERIFY(messages().isEmpty());
    }

    // The registry brings back the window already loaded, if any (see
    // openingAgainBringsTheSameWindowForward).
    SearchWindow* openSearch() { return registry().show<SearchWindow>(); }

    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // A caption wrapped onto two lines reads as one.
    static QString caption(const QAbstractButton* button) { return button->text(); }

    static bool captionFits(const QAbstractButton* button)
    {
        // This measures the text in the button's own font, with flags 0, so line breaks count. It
        // fits only when strictly smaller than the button in both width and height.
        const QSize needed = QFontMetrics(button->font()).size(0, button->text());
        return needed.width() < button->width() && needed.height() < button->height();
    }

    // The file names of the courses the Courses window shows, or "hidden" when it is not shown.
    static QStringList shownCourses()
    {
        // "hidden" covers both a window that was never loaded and one that is loaded but not
        // shown.
        auto* courses = WindowRegistry::instance().find<CoursesWindow>();
        if (!courses || !courses->isVisible())
            return {QStringLiteral("hidden")};
        QStringList names;
        const Recordset& rows = courses->adoPrimaryRS;
        // A shown window whose record set is closed gives an empty list, unlike "hidden".
        if (!rows.isOpen())
            return names;
        // Positions in the record set start at 1 and run up to recordCount.
        for (int position = 1; position <= rows.recordCount(); ++position)
            names << rows.fieldAt(position, QStringLiteral("Filename")).toString();
        return names;
    }

    static QStringList shownDogs()
    {
        // This works the same way for the performance display window's dog record set.
        auto* display = WindowRegistry::instance().find<PerformanceDisplayWindow>();
        if (!display || !display->isVisible())
            return {QStringLiteral("hidden")};
        QStringList dogs;
        if (!display->adoDogRS.isOpen())
            return dogs;
        for (int position = 1; position <= display->adoDogRS.recordCount(); ++position)
            dogs << display->adoDogRS.fieldAt(position, QStringLiteral("Dog_name")).toString();
        // Sorted, so the expected lists do not depend on the order the display reads.
        dogs.sort();
        return dogs;
    }

    static QStringList messages()
    {
        QStringList texts;
        // These are the texts of the messages Prompts recorded since its last clearRecord.
        for (const Prompts::Shown& shown : Prompts::shownMessages())
            texts << shown.text;
        return texts;
    }

    // Defined below as the single message "No Records Found".
    static const QStringList noRecordsFound;

private Q_SLOTS:
    void init()
    {
        // Each test gets a fresh folder and the same library, so one test's searches cannot affect
        // the next.
        m_folder = std::make_unique<WindowTestFolder>();
        makeLibrary();
    }

    void cleanup() { m_folder.reset(); }

    void startsReadyForAFieldSearch()
    {
        SearchWindow* search = openSearch();

        QCOMPARE(search->objectName(), QStringLiteral("frmSearchDatabase"));
        QCOMPARE(search->windowTitle(), QStringLiteral("Search  Database"));
        // Place and size are given in the layout's own units and converted with twips.
        QCOMPARE(search->pos(), QPoint(twips(2595), twips(2025)));
        QCOMPARE(search->size(), QSize(twips(13515), twips(5970)));
        QCOMPARE(search->font().pointSizeF(), 12.0);
        QVERIFY(search->font().bold());
        for (QListWidget* list : {search->lstSelect1, search->lstSelect2}) {
            QStringList names;
            for (int row = 0; row < list->count(); ++row)
                names << list->item(row)->text();
            // Both lists begin with Sanction. So row 0 is Sanction, 1 is Club, 3 is Event and 9 is
            // Surface, which the tests below rely on.
            QCOMPARE(names, QStringList({"Sanction", "Club", "Date", "Event", "Facility", "Filename", "Judge", "Lvl",
                                         "Ring_size", "Surface"}));
            QVERIFY(list->selectedItems().isEmpty());
        }
        // OR is chosen at the start, so a search without a click on AND joins with OR.
        QVERIFY(search->optOr->isChecked());
        QVERIFY(!search->optAnd->isChecked());
        QCOMPARE(search->txtSelect1->text(), QStringLiteral("(keyword)"));
        QCOMPARE(search->txtSelect2->text(), QStringLiteral("(keyword)"));
        QCOMPARE(search->txtDogName->text(), QStringLiteral("(Dog Name)"));
        QVERIFY(search->txtKeywords->text().isEmpty());
        QVERIFY(search->txtQuery->isHidden());
        QVERIFY(search->txtQuery->toPlainText().isEmpty());
        QCOMPARE(caption(search->cmdSQL), QStringLiteral("SQL"));
        // Opening the search window does not load the Courses window.
        QVERIFY(!registry().isLoaded(QStringLiteral("frmCourses")));
        QVERIFY(messages().isEmpty());
    }

    void controlsStandWhereTheyAreLaidOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // Place is given in the layout's units. An empty size only requires the control to have
        // some size, for controls sized to their caption.
        QTest::addColumn<QRect>("twipsPlace"); // an empty size: sized to its caption
        QTest::addColumn<QString>("accessibleName");

        QTest::newRow("lblSearchFields") << "lblSearchFields" << "Search Fields " << QRect(360, 120, 2775, 495)
                                         << "Search Fields";
        QTest::newRow("lstSelect1") << "lstSelect1" << "" << QRect(120, 840, 2055, 360) << "First field";
        QTest::newRow("lblSelect1") << "lblSelect1" << "=" << QRect(2280, 840, 0, 0) << "equals";
        QTest::newRow("txtSelect1") << "txtSelect1" << "(keyword)" << QRect(2640, 840, 2655, 420) << "First keyword";
        QTest::newRow("fraSelect") << "fraSelect" << "" << QRect(5520, 600, 2295, 735) << "Join the two fields with";
        QTest::newRow("optOr") << "optOr" << "OR" << QRect(120, 360, 0, 0) << "OR";
        QTest::newRow("lblOr") << "lblOr" << "OR" << QRect(480, 360, 0, 0) << "OR";
        QTest::newRow("optAnd") << "optAnd" << "AND" << QRect(960, 360, 0, 0) << "AND";
        QTest::newRow("lblAnd") << "lblAnd" << "AND" << QRect(1440, 360, 0, 0) << "AND";
        QTest::newRow("lstSelect2") << "lstSelect2" << "" << QRect(7920, 840, 2055, 360) << "Second field";
        QTest::newRow("lblSelect2") << "lblSelect2" << "=" << QRect(10080, 840, 0, 0) << "equals";
        QTest::newRow("txtSelect2") << "txtSelect2" << "(keyword)" << QRect(10440, 840, 2655, 420) << "Second keyword";
        QTest::newRow("cmdSearch1") << "cmdSearch1" << "Search" << QRect(11880, 240, 1095, 495) << "Search fields";
        QTest::newRow("lblKeyWords_0") << "lblKeyWords_0" << "Search Notes for Keywords" << QRect(240, 1680, 0, 0)
                                       << "Search Notes for Keywords";
        QTest::newRow("lblKwInput") << "lblKwInput" << "Enter Keywords or Phrase" << QRect(360, 2280, 0, 0)
                                    << "Enter Keywords or Phrase";
        QTest::newRow("txtKeywords") << "txtKeywords" << "" << QRect(5040, 1920, 4575, 735)
                                     << "Enter Keywords or Phrase";
        QTest::newRow("cmdSearch2") << "cmdSearch2" << "Search" << QRect(10560, 2040, 1095, 495) << "Search notes";
        QTest::newRow("lblSearchDog") << "lblSearchDog" << "Search for Dog" << QRect(240, 3000, 0, 0)
                                      << "Search for Dog";
        QTest::newRow("txtDogName") << "txtDogName" << "(Dog Name)" << QRect(4800, 3000, 3255, 420)
                                    << "Search for Dog";
        QTest::newRow("cmdSearch3") << "cmdSearch3" << "Search" << QRect(8880, 3000, 1095, 495) << "Search for dog";
        QTest::newRow("txtQuery") << "txtQuery" << "" << QRect(240, 3840, 11535, 1935) << "SQL statement";
        QTest::newRow("cmdSQL") << "cmdSQL" << "SQL" << QRect(11880, 3840, 1095, 495) << "SQL";
    }

    void controlsStandWhereTheyAreLaidOut()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twipsPlace);
        QFETCH(QString, accessibleName);

        SearchWindow* search = openSearch();
        auto* control = search->findChild<QWidget*>(name);
        QVERIFY(control);
        // The position is checked for every control; the size only when the row gives one.
        QCOMPARE(control->pos(), QPoint(twips(twipsPlace.left()), twips(twipsPlace.top())));
        if (!twipsPlace.size().isEmpty())
            QCOMPARE(control->size(), QSize(twips(twipsPlace.width()), twips(twipsPlace.height())));
        else
            QVERIFY(control->width() > 0 && control->height() > 0);

        // A label's text, a button's caption or a line edit's text is compared as it is, trailing
        // blanks included; other controls show no text and compare as "".
        QString shownText;
        if (auto* label = qobject_cast<QLabel*>(control))
            shownText = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            shownText = TestSearchWindow::caption(button);
        else if (auto* box = qobject_cast<QLineEdit*>(control))
            shownText = box->text();
        QCOMPARE(shownText, caption);

        // A label without an accessible name is read by its trimmed text, so lblSearchFields,
        // captioned "Search Fields ", reads as "Search Fields".
        const QString readName = qobject_cast<QLabel*>(control) && control->accessibleName().isEmpty()
            ? qobject_cast<QLabel*>(control)->text().trimmed()
            : control->accessibleName();
        QCOMPARE(readName, accessibleName);
    }

    void headingsAndButtonsStandOut()
    {
        SearchWindow* search = openSearch();
        for (QLabel* heading : {search->lblSearchFields, search->lblKeyWords_0, search->lblSearchDog}) {
            QCOMPARE(heading->font().pointSizeF(), 13.5);
            QVERIFY(heading->font().bold() && heading->font().italic());
        }
        QVERIFY(!search->lblKwInput->font().italic());

        // The colour is read off the drawn button, at its left edge where no caption is.
        auto colourOf = [](QPushButton* button) {
            const QImage image = button->grab().toImage();
            // The pixel at x = 4 on the middle row is taken as the button's colour; the three
            // search buttons must be (192, 0, 0) and SQL (0, 0, 255).
            return QColor(image.pixel(4, image.height() / 2));
        };
        for (QPushButton* button : {search->cmdSearch1, search->cmdSearch2, search->cmdSearch3})
            QCOMPARE(colourOf(button), QColor(192, 0, 0));
        QCOMPARE(colourOf(search->cmdSQL), QColor(0, 0, 255));
    }

    void fieldSearch_data()
    {
        // The statement is compared character for character, double spaces included. Both keyword
        // fields always take part: one left at its prompt is searched for "(keyword)", and with no
        // field selected the field is Sanction.
        QTest::addColumn<int>("firstRow"); // -1: nothing selected
        QTest::addColumn<QString>("firstKeyword");
        QTest::addColumn<bool>("useAnd");
        QTest::addColumn<int>("secondRow");
        QTest::addColumn<QString>("secondKeyword");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("found"); // "hidden": "No Records Found"

        // List rows: 3 is Event, 9 is Surface and 1 is Club.
        const int event = 3;
        const int surface = 9;
        const int club = 1;
        const QString prompt = QStringLiteral("(keyword)");
        const QStringList nothing{QStringLiteral("hidden")};

        QTest::newRow("OR, second left at its prompt")
            << event << "Jumpers" << false << -1 << prompt
            << "select * from Courses where Event LIKE '%Jumpers%'  OR Sanction LIKE '%(keyword)%'  Order by Filename"
            << QStringList{"a_jumpers.jpg", "d_jumpers.jpg"};
        // With AND, the unchanged second field must match "(keyword)", which no course holds, so
        // nothing is found.
        QTest::newRow("AND, second left at its prompt")
            << event << "Jumpers" << true << -1 << prompt
            << "select * from Courses where Event LIKE '%Jumpers%'  AND Sanction LIKE '%(keyword)%'  Order by Filename"
            << nothing;
        // LIKE ignores case for these letters, so "jumpers" and "GRASS" match; only a_jumpers is
        // both a Jumpers event and on grass.
        QTest::newRow("AND, both match")
            << event << "jumpers" << true << surface << "GRASS"
            << "select * from Courses where Event LIKE '%jumpers%'  AND Surface LIKE '%GRASS%'  Order by Filename"
            << QStringList{"a_jumpers.jpg"};
        QTest::newRow("nothing selected searches Sanction twice")
            << -1 << "AKC" << false << -1 << "CPE"
            << "select * from Courses where Sanction LIKE '%AKC%'  OR Sanction LIKE '%CPE%'  Order by Filename"
            << QStringList{"a_jumpers.jpg", "c_gamblers.jpg", "d_jumpers.jpg"};
        // '%%' matches every value but null, so e_fast, whose Sanction is null, is left out.
        QTest::newRow("empty keyword matches every value but null")
            << -1 << "" << true << -1 << ""
            << "select * from Courses where Sanction LIKE '%%'  AND Sanction LIKE '%%'  Order by Filename"
            << QStringList{"a_jumpers.jpg", "b_standard.jpg", "c_gamblers.jpg", "d_jumpers.jpg"};
        // The quote is doubled inside the literal, and O'Neill Agility is matched.
        QTest::newRow("quote in a keyword")
            << club << "O'Neill" << true << -1 << "AKC"
            << "select * from Courses where Club LIKE '%O''Neill%'  AND Sanction LIKE '%AKC%'  Order by Filename"
            << QStringList{"a_jumpers.jpg"};
        // Every quote is doubled, so each keyword stays inside its own literal and is searched for
        // as text; no club contains it.
        QTest::newRow("quotes cannot widen the search")
            << club << "x' OR 'a'='a" << false << club << "' OR ''='"
            << "select * from Courses where Club LIKE '%x'' OR ''a''=''a%'  OR Club LIKE '%'' OR ''''=''%'  "
               "Order by Filename"
            << nothing;
        // The underscore matches any one character, so "Club_X" finds both Club_X and ClubAX.
        QTest::newRow("underscore is a wildcard")
            << club << "Club_X" << false << club << prompt
            << "select * from Courses where Club LIKE '%Club_X%'  OR Club LIKE '%(keyword)%'  Order by Filename"
            << QStringList{"b_standard.jpg", "d_jumpers.jpg"};
        // The percent sign matches any run of characters, so "100%Fun" finds "100% Fun".
        QTest::newRow("percent is a wildcard")
            << club << "100%Fun" << false << club << prompt
            << "select * from Courses where Club LIKE '%100%Fun%'  OR Club LIKE '%(keyword)%'  Order by Filename"
            << QStringList{"c_gamblers.jpg"};
        // The leading space is kept; no Event has a space before "Jumpers", so nothing is found.
        QTest::newRow("spaces are kept")
            << event << " Jumpers" << false << -1 << prompt
            << "select * from Courses where Event LIKE '% Jumpers%'  OR Sanction LIKE '%(keyword)%'  Order by Filename"
            << nothing;
        // The NUL is left out of the statement, which then finds the same courses as "Jumpers".
        QTest::newRow("NUL in a keyword is dropped")
            << event << QStringLiteral("Jump") + QChar(0) + QStringLiteral("ers") << false << -1 << prompt
            << "select * from Courses where Event LIKE '%Jumpers%'  OR Sanction LIKE '%(keyword)%'  Order by Filename"
            << QStringList{"a_jumpers.jpg", "d_jumpers.jpg"};
        QTest::newRow("10,000 characters")
            << event << longKeyword() << false << -1 << prompt
            << "select * from Courses where Event LIKE '%" + longKeyword()
                   + "%'  OR Sanction LIKE '%(keyword)%'  Order by Filename"
            << nothing;
    }

    void fieldSearch()
    {
        QFETCH(int, firstRow);
        QFETCH(QString, firstKeyword);
        QFETCH(bool, useAnd);
        QFETCH(int, secondRow);
        QFETCH(QString, secondKeyword);
        QFETCH(QString, statement);
        QFETCH(QStringList, found);

        // The file content is taken before the window opens, so any write by the search would
        // show.
        const QString before = contentOfFile();
        SearchWindow* search = openSearch();
        search->lstSelect1->setCurrentRow(firstRow);
        search->lstSelect2->setCurrentRow(secondRow);
        search->txtSelect1->setText(firstKeyword);
        search->txtSelect2->setText(secondKeyword);
        // Clicking the option, not setting it, is what the window's handlers react to.
        click(useAnd ? search->optAnd : search->optOr);
        click(search->cmdSearch1);

        // The statement is kept both in the shared state and in the hidden SQL box.
        QCOMPARE(shared.CurrentSQL, statement);
        QCOMPARE(search->txtQuery->toPlainText(), statement);
        QVERIFY(search->txtQuery->isHidden());
        QCOMPARE(shownCourses(), found);
        const bool nothingFound = found == QStringList{QStringLiteral("hidden")};
        QCOMPARE(messages(), nothingFound ? noRecordsFound : QStringList());
        // When nothing is found, the Courses window is loaded but kept hidden.
        if (nothingFound)
            QVERIFY(registry().isLoaded(QStringLiteral("frmCourses"))); // loaded, hidden
        // The search window stays as it was, ready for the next search.
        QVERIFY(search->isVisible());
        QCOMPARE(search->txtSelect1->text(), firstKeyword);
        QCOMPARE(contentOfFile(), before);
    }

    void searchFindingMoreThanA16BitCountShowsThem()
    {
        // This adds 40,000 courses named z00001.jpg upward, all with the note "bulk entry".
        QVERIFY(runInFile(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 40000) "
                                         "insert into Courses (Filename, Notes) "
                                         "select printf('z%05d.jpg', i), 'bulk entry' from n")));
        SearchWindow* search = openSearch();
        // A search that finds nothing first leaves the count at 0.
        search->txtKeywords->setText(QStringLiteral("nothing like this"));
        click(search->cmdSearch2);
        QCOMPARE(messages(), noRecordsFound);
        // A search that finds nothing sets the count to 0 rather than leaving the previous value.
        QCOMPARE(shared.RecordCount, qint16(0));
        // The first search's message is cleared so the next check sees only the second search's.
        Prompts::clearRecord();

        search->txtKeywords->setText(QStringLiteral("bulk"));
        click(search->cmdSearch2);
        QVERIFY(messages().isEmpty());
        auto* courses = registry().find<CoursesWindow>();
        QVERIFY(courses->isVisible());
        QCOMPARE(courses->adoPrimaryRS.recordCount(), 40000);
        // The window shows all 40,000 rows, but the count is a qint16 and stops at 32767, its
        // largest value.
        QCOMPARE(shared.RecordCount, qint16(32767));
    }

    void aFieldTakenBackSearchesSanction()
    {
        SearchWindow* search = openSearch();
        QListWidget* list = search->lstSelect1;
        list->setCurrentRow(3); // Event
        QListWidgetItem* event = list->currentItem();
        // A Ctrl-click deselects Event while leaving it the current item.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(event).center());
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(list->currentItem(), event); // still where the user left it, but not chosen

        search->txtSelect1->setText(QStringLiteral("USDAA"));
        click(search->cmdSearch1);
        // With no item selected, the field is Sanction even though Event is still current.
        QCOMPARE(shared.CurrentSQL, QStringLiteral("select * from Courses where Sanction LIKE '%USDAA%'  OR Sanction "
                                                   "LIKE '%(keyword)%'  Order by Filename"));
        QCOMPARE(shownCourses(), QStringList{"b_standard.jpg"});
    }

    void notesSearchTakesThePhraseWhole_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("found");

        // Only a_jumpers has "weave entry" together and in this order; b_standard has both words,
        // in the other order.
        QTest::newRow("two words, together and in order") << "weave entry" << QStringList{"a_jumpers.jpg"};
        QTest::newRow("one word") << "weave" << QStringList{"a_jumpers.jpg", "b_standard.jpg"};
        QTest::newRow("quote") << "dog's" << QStringList{"d_jumpers.jpg"};
        // The line break is kept in the phrase and matches c_gamblers' two-line note.
        QTest::newRow("line break") << "first line\nsecond" << QStringList{"c_gamblers.jpg"};
        // e_fast's null note is not matched by '%%'.
        QTest::newRow("empty matches every note but null")
            << "" << QStringList{"a_jumpers.jpg", "b_standard.jpg", "c_gamblers.jpg", "d_jumpers.jpg"};
        QTest::newRow("no such phrase") << "entry weave" << QStringList{"hidden"};
        // The NUL is left out, and the rest matches as "weave entry".
        QTest::newRow("NUL dropped") << QString(QChar(0)) + QStringLiteral("weave entry")
                                     << QStringList{"a_jumpers.jpg"};
        QTest::newRow("10,000 characters") << longKeyword() << QStringList{"hidden"};
    }

    void notesSearchTakesThePhraseWhole()
    {
        QFETCH(QString, phrase);
        QFETCH(QStringList, found);

        SearchWindow* search = openSearch();
        search->txtKeywords->setText(phrase);
        QCOMPARE(search->txtKeywords->text(), phrase);
        click(search->cmdSearch2);

        // The expected statement is built with the same quoting the program uses, with the phrase
        // twice, joined by OR.
        const QString pattern = CourseSql::quoted(phrase);
        const QString statement = QStringLiteral("select * from Courses where Notes LIKE '%") + pattern
            + QStringLiteral("%' OR  Notes  LIKE '%") + pattern + QStringLiteral("%'  Order by Filename");
        QCOMPARE(shared.CurrentSQL, statement);
        QCOMPARE(search->txtQuery->toPlainText(), statement);
        QCOMPARE(shownCourses(), found);
        QCOMPARE(messages(), found == QStringList{"hidden"} ? noRecordsFound : QStringList());
    }

    void dogSearchShowsTheDisplayWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("dogs"); // "hidden": "No Records Found"

        // LIKE ignores case for these letters, so "rex" finds Rex and Rexy.
        QTest::newRow("part of a name") << "rex" << QStringList{"Rex", "Rexy"};
        QTest::newRow("quote") << "O'Neill" << QStringList{"O'Neill's Fly"};
        // The underscore matches any one character, so "Bel_a" finds Bella.
        QTest::newRow("underscore is a wildcard") << "Bel_a" << QStringList{"Bella"};
        // The prompt text is searched for as it stands and matches no dog.
        QTest::newRow("left at its prompt") << "(Dog Name)" << QStringList{"hidden"};
        QTest::newRow("no such dog") << "Nobody" << QStringList{"hidden"};
        QTest::newRow("NUL dropped") << QStringLiteral("Re") + QChar(0) + QStringLiteral("x")
                                     << QStringList{"Rex", "Rexy"};
        QTest::newRow("quotes cannot widen the search") << "' OR 'a'='a" << QStringList{"hidden"};
    }

    void dogSearchShowsTheDisplayWindow()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, dogs);

        const QString before = contentOfFile();
        SearchWindow* search = openSearch();
        search->txtDogName->setText(name);
        click(search->cmdSearch3);

        // The expected statement comes from CourseSql::dogSearch, so this test checks the window
        // uses it rather than repeating its text.
        const QString statement = CourseSql::dogSearch(name);
        QCOMPARE(shared.CurrentSQL, statement);
        QCOMPARE(search->txtQuery->toPlainText(), statement);
        QCOMPARE(shownDogs(), dogs);
        QCOMPARE(messages(), dogs == QStringList{"hidden"} ? noRecordsFound : QStringList());
        // A dog search never loads the Courses window.
        QVERIFY(!registry().isLoaded(QStringLiteral("frmCourses")));
        // Nothing found leaves no empty window behind.
        QCOMPARE(registry().isLoaded(QStringLiteral("frmDogData2")), dogs != QStringList{"hidden"});
        QCOMPARE(contentOfFile(), before);
    }

    void afterADogSearchFindingNothingTrackShowsEveryDog()
    {
        SearchWindow* search = openSearch();
        search->txtDogName->setText(QStringLiteral("Nobody"));
        click(search->cmdSearch3);
        QCOMPARE(messages(), noRecordsFound);

        // The Courses window is opened after the failed search, and its Track button is pressed.
        auto* courses = registry().show<CoursesWindow>();
        QAction* track = courses->Toolbar1->button(QStringLiteral("Track"));
        QTest::mouseClick(courses->Toolbar1->widgetForAction(track), Qt::LeftButton);
        // Track shows all four dogs, so the failed dog search left no narrowing behind.
        QCOMPARE(shownDogs(), QStringList({"Bella", "O'Neill's Fly", "Rex", "Rexy"}));
    }

    void aSecondDogSearchReloadsTheDisplayWindow()
    {
        SearchWindow* search = openSearch();
        search->txtDogName->setText(QStringLiteral("Rex"));
        click(search->cmdSearch3);
        // Each dog search reloads the display window with the new dogs rather than adding to it.
        QCOMPARE(shownDogs(), QStringList({"Rex", "Rexy"}));

        search->txtDogName->setText(QStringLiteral("Bella"));
        click(search->cmdSearch3);
        QCOMPARE(shownDogs(), QStringList{"Bella"});

        search->txtDogName->setText(QStringLiteral("Nobody"));
        click(search->cmdSearch3);
        // A search that finds no dog hides the window again and says so.
        QCOMPARE(shownDogs(), QStringList{"hidden"});
        QCOMPARE(messages(), noRecordsFound);
    }

    void sqlButtonShowsTheLastStatementThenRunsIt()
    {
        SearchWindow* search = openSearch();
        search->txtDogName->setText(QStringLiteral("Rex"));
        click(search->cmdSearch3);
        const QString dogStatement = shared.CurrentSQL;

        // The caption fits before and after the change to "Execute SQL".
        QVERIFY(captionFits(search->cmdSQL));
        click(search->cmdSQL);
        QVERIFY(search->txtQuery->isVisible());
        QCOMPARE(search->txtQuery->toPlainText(), dogStatement);
        QCOMPARE(caption(search->cmdSQL), QStringLiteral("Execute SQL"));
        QCOMPARE(search->cmdSQL->accessibleName(), QStringLiteral("Execute SQL"));
        QVERIFY(captionFits(search->cmdSQL));
        // The longer caption is fitted by a smaller font, which must stay at 6 points or more.
        QVERIFY(search->cmdSQL->font().pointSizeF() >= 6); // shrunk to fit, still readable
        QVERIFY(!registry().isLoaded(QStringLiteral("frmCourses"))); // the first click runs nothing

        // The DogData statement runs as the Courses window's query.
        click(search->cmdSQL);
        QCOMPARE(shared.CurrentSQL, dogStatement);
        // The dog statement's two rows, Rex and Rexy, are read as courses; their Filename values
        // are a_jumpers.jpg and b_standard.jpg, and the count is 2.
        QCOMPARE(shared.RecordCount, qint16(2));
        QCOMPARE(shownCourses(), QStringList({"a_jumpers.jpg", "b_standard.jpg"}));

        // Typed over, the box runs as typed, line breaks and all; it stays open.
        QTest::keyClick(search->txtQuery, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(search->txtQuery, QStringLiteral("select * from Courses"));
        QTest::keyClick(search->txtQuery, Qt::Key_Return);
        QTest::keyClicks(search->txtQuery, QStringLiteral("where Club = 'O''Neill Agility'"));
        click(search->cmdSQL);
        QCOMPARE(shared.CurrentSQL, QStringLiteral("select * from Courses\nwhere Club = 'O''Neill Agility'"));
        QCOMPARE(shownCourses(), QStringList{"a_jumpers.jpg"});
        QVERIFY(search->txtQuery->isVisible());
        QCOMPARE(caption(search->cmdSQL), QStringLiteral("Execute SQL"));
        QVERIFY(messages().isEmpty());
    }

    void sqlBoxStartsEmptyBeforeAnySearch()
    {
        SearchWindow* search = openSearch();
        click(search->cmdSQL);
        QVERIFY(search->txtQuery->isVisible());
        QVERIFY(search->txtQuery->toPlainText().isEmpty());
        // Running the empty box is a search that finds nothing.
        click(search->cmdSQL);
        // The empty box runs as an empty statement and leaves CurrentSQL empty.
        QVERIFY(shared.CurrentSQL.isEmpty());
        QCOMPARE(shownCourses(), QStringList{"hidden"});
        QCOMPARE(messages(), noRecordsFound);
    }

    void statementsThatShowNoRowsChangeNothing_data()
    {
        QTest::addColumn<QString>("typed"); // %1: the program folder
        QTest::addColumn<QStringList>("said");

        const QStringList refused{QStringLiteral("Only statements that read courses run here, so this one was not "
                                                 "run. Nothing was changed.")};
        QTest::newRow("delete") << "delete from Courses" << refused;
        QTest::newRow("update") << "update Courses set Club = 'gone'" << refused;
        QTest::newRow("insert") << "insert into DogData (Dog_name) values ('Ghost')" << refused;
        QTest::newRow("drop") << "drop table DogData" << refused;
        QTest::newRow("attach") << "attach '%1/elsewhere.db' as x" << refused;
        QTest::newRow("detach") << "detach main" << refused;
        QTest::newRow("vacuum into") << "vacuum into '%1/copy.db'" << refused;
        QTest::newRow("pragma") << "pragma journal_mode = off" << refused;
        // A second statement after a select is not run; contentOfFile below shows the delete had
        // no effect.
        QTest::newRow("a select, then a delete") << "select * from Courses; delete from Courses" << noRecordsFound;
        QTest::newRow("half typed") << "select * from Courses where" << noRecordsFound;
        QTest::newRow("no such table") << "select * from Cour" << noRecordsFound;
        QTest::newRow("blanks and line breaks") << "  \n\t " << noRecordsFound;
        QTest::newRow("a select that finds none") << "select * from Courses where Club = 'nobody'" << noRecordsFound;
    }

    void statementsThatShowNoRowsChangeNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, said);
        // The program folder replaces %1, so ATTACH and VACUUM INTO would create their files where
        // the check below looks.
        if (typed.contains(QLatin1String("%1")))
            typed = typed.arg(m_folder->path());

        // The Courses window was showing courses before: it is hidden, and empty, afterwards.
        SearchWindow* search = openSearch();
        // A field search first shows the two AKC courses, so the test can see the typed statement
        // hide them.
        search->lstSelect1->setCurrentRow(0);
        search->txtSelect1->setText(QStringLiteral("AKC"));
        click(search->cmdSearch1);
        QCOMPARE(shownCourses(), QStringList({"a_jumpers.jpg", "c_gamblers.jpg"}));
        Prompts::clearRecord();
        const QString before = contentOfFile();

        click(search->cmdSQL);
        search->txtQuery->setPlainText(typed);
        click(search->cmdSQL);

        QCOMPARE(shared.CurrentSQL, typed);
        QCOMPARE(shownCourses(), QStringList{"hidden"});
        QCOMPARE(messages(), said);
        QCOMPARE(contentOfFile(), before);
        // No .db file appeared, so neither ATTACH nor VACUUM INTO created one.
        QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("*.db")}), QStringList());
        QVERIFY(search->isVisible());
        QCOMPARE(search->txtQuery->toPlainText(), typed); // left for the user to correct

        // Closing the search window brings the Courses window back without rows.
        search->close();
        // After closing the search window, the Courses window is shown with no rows, and the
        // shared statement is back to the default.
        QCOMPARE(shownCourses(), QStringList());
        QCOMPARE(shared.CurrentSQL, shared.DefaultCourseSQL);
    }

    // Statements that would read for ever: after a second a progress window comes up, the
    // search window is still painted, and Stop there ends the reading at the next look.
    void typedStatementThatGoesOnIsStopped_data()
    {
        // The filtered endless rows return only one row for every thousand values, so they arrive
        // slowly. The two counts return nothing until their end, which never comes before Stop.
        QTest::addColumn<QString>("typed");
        // Rows that come slowly enough never to reach the ceiling before Stop, however fast the
        // machine; the same statements as they are typed reach it and are read below.
        QTest::newRow("endless rows") << endlessRows + "SELECT x FROM c WHERE x % 1000 = 0";
        QTest::newRow("counting endless rows") << endlessRows + "SELECT count(*) FROM c";
        QTest::newRow("counting a five-fold join") << "SELECT count(*) FROM Courses a, Courses b, Courses c, Courses d, Courses e";
    }
    void typedStatementThatGoesOnIsStopped()
    {
        QFETCH(QString, typed);
        // The five-fold join of 45 courses gives the count statement 184,528,125 rows to go
        // through.
        addCourses(40); // 45 courses: 184 million rows joined
        SearchWindow* search = openSearch();
        click(search->cmdSQL);
        // The peak is read twice before the run; the second reading is the baseline the peak after
        // the run is compared with.
        peakResidentSinceLastAsked();
        const qint64 heldBefore = peakResidentSinceLastAsked();

        // With pressStop true, the watch presses Stop once the window has been painted during the
        // reading.
        ReadingWatch watch(search, true);
        runTyped(search, typed);
        watch.finish();
        const qint64 stopTook = watch.sinceStop.elapsed();
        const qint64 peak = peakResidentSinceLastAsked();

        QCOMPARE(watch.progressTitle, QStringLiteral("Reading Courses"));
        QVERIFY2(watch.progressText.contains(QStringLiteral("so far")), qPrintable(watch.progressText));
        QVERIFY(watch.paintsWhileReading > 0);
        QVERIFY(watch.stopPressed);
        // Stopped at the first look after Stop: the windows were not run again meanwhile.
        QCOMPARE(watch.looksAfterStop, 0);
        qInfo("Stop to the end of the reading: %lld ms; memory held at most %lld MB more than before", stopTook,
              (peak - heldBefore) >> 20);
        // Stopping must come before the reading holds as much as the Recordset ceiling.
        QVERIFY(peak - heldBefore < Recordset::Ceiling().bytes);

        // The user stopped it: no message, no courses, the statement kept for another try.
        QVERIFY(messages().isEmpty());
        QCOMPARE(shownCourses(), QStringList{"hidden"});
        QCOMPARE(search->txtQuery->toPlainText(), typed);
        // After Stop, the program is still in a state where an ordinary field search works.
        aFieldSearchStillFinds(search);
    }

    // Statements that would hold more than the program can: stopped at the ceiling, with a message
    // that says so; memory stays under the ceiling.
    void typedStatementReadingTooMuchIsStoppedAtTheCeiling_data()
    {
        QTest::addColumn<QString>("typed");
        // A single value of 500 MB, endless rows of large or small values, and the four-fold join
        // of 45 courses each exceed the ceiling in a different way.
        QTest::newRow("one value of 500 MB") << "SELECT randomblob(500000000)";
        QTest::newRow("endless rows of 500 MB values") << endlessRows + "SELECT randomblob(500000000) FROM c";
        QTest::newRow("endless rows of 1 MB values") << endlessRows + "SELECT x, randomblob(1000000) FROM c";
        QTest::newRow("endless rows") << endlessRows + "SELECT x FROM c";
        QTest::newRow("a four-fold join") << "SELECT * FROM Courses a, Courses b, Courses c, Courses d";
    }
    void typedStatementReadingTooMuchIsStoppedAtTheCeiling()
    {
        QFETCH(QString, typed);
        addCourses(40); // 45 courses: 4 million rows of 100 columns
        SearchWindow* search = openSearch();
        click(search->cmdSQL);
        peakResidentSinceLastAsked();
        const qint64 heldBefore = peakResidentSinceLastAsked();

        // Nothing presses Stop here, so only the ceiling ends the reading.
        ReadingWatch watch(search, false);
        runTyped(search, typed);
        watch.finish();
        const qint64 peak = peakResidentSinceLastAsked();

        // Exactly one message is shown, and it says the reading held too much.
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().constFirst().contains(QStringLiteral("more than Kestrova holds at once")),
                 qPrintable(messages().constFirst()));
        QCOMPARE(shownCourses(), QStringList{"hidden"});
        qInfo("memory held at most %lld MB more than before", (peak - heldBefore) >> 20);
#ifndef __SANITIZE_ADDRESS__
        // What the set holds is under the ceiling; SQLite and the program itself take a little more.
        // (AddressSanitizer keeps freed memory aside for a while, so its figure says nothing here.)
        QVERIFY(peak - heldBefore < Recordset::Ceiling().bytes + (64 << 20));
#endif
        // After the ceiling stopped the reading, a field search still finds the two AKC courses.
        aFieldSearchStillFinds(search);
    }

    // A comment after the statement is no second statement.
    void typedStatementWithACommentAfterItRuns()
    {
        SearchWindow* search = openSearch();
        // The text after "; --" is a comment, so this runs as one statement, unlike "select …;
        // delete …", which finds nothing.
        runTyped(search, QStringLiteral("select * from Courses where Sanction = 'AKC' order by Filename; -- the AKC ones"));
        QCOMPARE(shownCourses(), QStringList({"a_jumpers.jpg", "c_gamblers.jpg"}));
        QVERIFY(messages().isEmpty());
    }

    void closingBringsBackTheCoursesWindowAsTheLastSearchLeftIt()
    {
        SearchWindow* search = openSearch();
        search->txtSelect1->setText(QStringLiteral("nothing like this"));
        click(search->cmdSearch1);
        // A search that finds nothing hides the Courses window.
        QCOMPARE(shownCourses(), QStringList{"hidden"});

        // The next search that finds courses shows the window again.
        search->lstSelect1->setCurrentRow(9); // Surface
        search->txtSelect1->setText(QStringLiteral("grass"));
        click(search->cmdSearch1);
        // Surface LIKE '%grass%' finds a_jumpers, c_gamblers and e_fast.
        QCOMPARE(shownCourses(), QStringList({"a_jumpers.jpg", "c_gamblers.jpg", "e_fast.jpg"}));
        CoursesWindow* courses = registry().find<CoursesWindow>();

        search->close();
        QVERIFY(!registry().isLoaded(QStringLiteral("frmSearchDatabase")));
        // Closing the search window puts the default statement back but does not reload the window
        // that is already open.
        QCOMPARE(shared.CurrentSQL, shared.DefaultCourseSQL);
        // The same window, not reloaded: it still shows the search's rows.
        QCOMPARE(registry().find<CoursesWindow>(), courses);
        QCOMPARE(shownCourses(), QStringList({"a_jumpers.jpg", "c_gamblers.jpg", "e_fast.jpg"}));

        // Its next reload takes the default query.
        click(courses->cmdRefreshData);
        // Refresh reads with the default statement and shows all five courses.
        QCOMPARE(shownCourses().size(), 5);
    }

    void closingWithoutACoursesWindowOpensOneOnTheDefaultQuery()
    {
        SearchWindow* search = openSearch();
        search->txtDogName->setText(QStringLiteral("Rex"));
        click(search->cmdSearch3);
        // A dog search leaves a DogData statement in CurrentSQL and no Courses window loaded.
        QVERIFY(shared.CurrentSQL != shared.DefaultCourseSQL);

        search->close();
        // Closing the search window restores the default statement and opens a Courses window on
        // it, with all five courses.
        QCOMPARE(shared.CurrentSQL, shared.DefaultCourseSQL);
        QCOMPARE(shownCourses(), QStringList({"a_jumpers.jpg", "b_standard.jpg", "c_gamblers.jpg", "d_jumpers.jpg",
                                              "e_fast.jpg"}));
        QVERIFY(messages().isEmpty());
    }

    void openingAgainBringsTheSameWindowForward()
    {
        SearchWindow* search = openSearch();
        search->txtSelect1->setText(QStringLiteral("kept"));
        // The SQL click changes the caption, so the caption check below shows the window was kept
        // rather than rebuilt.
        click(search->cmdSQL);
        QCOMPARE(openSearch(), search);
        QCOMPARE(search->txtSelect1->text(), QStringLiteral("kept"));
        QCOMPARE(caption(search->cmdSQL), QStringLiteral("Execute SQL"));
    }
};

// This is the single message every search that finds nothing records.
const QStringList TestSearchWindow::noRecordsFound{QStringLiteral("No Records Found")};

// The tests show widgets, so a full QApplication is needed.
QTEST_MAIN(TestSearchWindow)
#include "TestSearchWindow.moc"
