/*
 * Drives the CSV export and import commands through the real windows with keystrokes and mouse
 * clicks, against a library in a WindowTestFolder and CSV files in a temporary folder kept apart
 * from it. File prompts and dialogs are answered through Prompts: setNextFileName gives the path
 * the command will use, and setNextDialogAnswer works the Import Results window, which
 * importThroughResultsWindow wraps around the import keys. Results are checked in the library with
 * resultsInFile and the messages shown with lastMessages, so each test sees both what was stored
 * and what was said. StopPresser watches the application's events to press Stop on a named
 * progress window.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "csv/CsvReader.h"
#include "csv/ImportResultsWindow.h"
#include "performance/PerformanceDisplayWindow.h"
#include "support/DatabaseFile.h"
#include "support/NonRegularFiles.h"
#include "support/OtherProgram.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// The CSV commands as a handler meets them: keys pressed in the Courses and results windows, files
// chosen, the Import Results window worked, on a real library and real files.
namespace {

// Ctrl+Shift+E and Ctrl+Shift+I, the same keys checked on the menus in
// theCommandsAreOnTheWindowsMenus.
const QKeyCombination exportKeys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_E);
const QKeyCombination importKeys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_I);

// Every result, each value as SQL writes it, so that NULL and an empty text differ.
QStringList resultsInFile()
{
    QStringList rows;
    // quote() gives each value as a SQL literal, so a row reads like 'Rex'|NULL|'fast', with NULL
    // bare and text in single quotes; rows come in rowid order.
    for (const QStringList& row :
         rowsInFile(QStringLiteral("select quote(Dog_name), quote(Filename), quote(Notes), quote(Placement), "
                                   "quote(Points), quote(Time), quote(Qualify) from DogData order by rowid")))
        rows << row.join(QLatin1Char('|'));
    return rows;
}

// Each string is the value list of one insert written in SQL, so '' inside a text is one quote; a
// failed insert reports the values it had.
void addResults(const QStringList& valuesLists)
{
    for (const QString& values : valuesLists)
        QVERIFY2(runInFile(QStringLiteral("insert into DogData (Dog_name, Filename, Notes, Placement, Points, Time, "
                                          "Qualify) values (%1)")
                               .arg(values)),
                 qPrintable(values));
}

// The texts of the messages Prompts has recorded as shown.
QStringList lastMessages()
{
    QStringList texts;
    for (const Prompts::Shown& shown : Prompts::shownMessages())
        texts << shown.text;
    return texts;
}

// The lines of the refused list in the order shown, including any closing line that counts the
// rest.
QStringList refusedShown(const ImportResultsWindow& window)
{
    QStringList lines;
    for (int i = 0; i < window.lstRefused->count(); ++i)
        lines << window.lstRefused->item(i)->text();
    return lines;
}

// Notes each progress window shown and presses its Stop, as a person would, when it is the one
// named.
class StopPresser : public QObject
{
public:
    // Installed on the whole application, so it sees a progress window however it was made; Qt
    // removes the filter when the object is destroyed.
    explicit StopPresser(QString title) : m_title(std::move(title)) { qApp->installEventFilter(this); }

    QStringList shownTitles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* bar = qobject_cast<QProgressDialog*>(watched);
        // Only the Show event counts, so a window shown twice would be recorded twice.
        if (bar && event->type() == QEvent::Show) {
            shownTitles << bar->windowTitle();
            if (bar->windowTitle() == m_title) {
                QPointer<QProgressDialog> shown(bar);
                // The click is posted to run after the Show event is handled, and the QPointer
                // turns a window already gone into a failed check rather than a crash.
                QTimer::singleShot(0, this, [shown] {
                    auto* stop = shown ? shown->findChild<QPushButton*>() : nullptr;
                    QVERIFY(stop && stop->text() == QStringLiteral("Stop"));
                    QTest::mouseClick(stop, Qt::LeftButton);
                });
            }
        }
        // Events always pass on, so the window is shown as usual.
        return false;
    }

private:
    QString m_title;
};

}

class TestCsvWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    QTemporaryDir m_files; // outlives the libraries, as a handler's own folder does

    // A fresh program folder with an empty library.
    void startEmptyLibrary()
    {
        m_folder.reset(); // the old folder's windows go first, and it hands back the program folder
        m_folder = std::make_unique<WindowTestFolder>();
        CourseDatabase database;
        // Opening a CourseDatabase once in the new folder readies its library before any window or
        // runInFile touches it.
        database.open();
    }

    // CSV files live in m_files, apart from the program folder, so they survive startEmptyLibrary.
    QString csvPath(const QString& name) const { return m_files.filePath(name); }

    void writeCsv(const QString& name, const QByteArray& bytes)
    {
        QFile file(csvPath(name));
        // Truncate so rewriting a file leaves none of its old bytes.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray readCsv(const QString& name) const
    {
        QFile file(csvPath(name));
        // An empty array when the file cannot be opened, so a missing file reads like an empty
        // one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    PerformanceDisplayWindow* openAllResults()
    {
        // Set before the window is shown, so the results window opens on every result by dog.
        shared.CurrentSQL = CourseSql::allResultsByDog();
        auto* window = WindowRegistry::instance().show<PerformanceDisplayWindow>();
        // The window is made active and its grid focused so the key clicks reach the grid's
        // shortcuts as a person's keystrokes would.
        QApplication::setActiveWindow(window);
        window->grdDataGrid->setFocus();
        return window;
    }

    // Presses the import keys in a results window, chooses the file, and works the Import Results
    // window with answer.
    void importThroughResultsWindow(PerformanceDisplayWindow* window, const QString& name,
                                    std::function<void(ImportResultsWindow&)> answer)
    {
        Prompts::setNextFileName(csvPath(name));
        // The dialog must be the Import Results window; answer works it, and if answer left it
        // open it is rejected afterwards.
        Prompts::setNextDialogAnswer([answer](QDialog& dialog) {
            auto* importWindow = qobject_cast<ImportResultsWindow*>(&dialog);
            QVERIFY(importWindow);
            answer(*importWindow);
            // An answer that stopped at a failed check leaves no window waiting for ever.
            if (importWindow->isVisible())
                importWindow->reject();
        });
        // The keystroke starts the whole import, and the answer has run by the time keyClick
        // returns, so the tests check the library right after.
        QTest::keyClick(window->grdDataGrid, importKeys.key(), importKeys.keyboardModifiers());
    }

    static void pressImport(ImportResultsWindow& window)
    {
        QTest::mouseClick(window.cmdImport, Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        // The CSV folder must exist before anything is written to it.
        QVERIFY(m_files.isValid());
        startEmptyLibrary();
    }
    void cleanup() { m_folder.reset(); }

    // The rows of a results window, exported and imported into an empty library, are the same
    // rows: odd text, formulas, nulls and empty texts alike.
    void resultsComeBackAsTheyWereExported()
    {
        // Four results in SQL: a formula with commas and quotes, a note with CR LF and quotes, a
        // note already guarded, values starting with @, - and a tab, and a row of nulls.
        addResults({"'Rex', 'jumpers.jpg', '=HYPERLINK(\"http://x\",\"click\")', '1', '-3', '', NULL",
                    "'Ace', 'std.jpg', 'two\r\nlines, \"quoted\"', NULL, '+5', '31.2', '''Q'",
                    "'Zo\u00eb \u72ac', 'std.jpg', '''=not a formula', '@2', '-', '\t1', 'Q'",
                    "'Bolt', NULL, NULL, NULL, NULL, NULL, NULL"});
        // The stored rows before export, to compare with those imported into a new library.
        const QStringList before = resultsInFile();
        PerformanceDisplayWindow* window = openAllResults();
        QCOMPARE(window->adoDogRS.recordCount(), 4);

        Prompts::setNextFileName(csvPath(QStringLiteral("results.csv")));
        QTest::keyClick(window->grdDataGrid, exportKeys.key(), exportKeys.keyboardModifiers());
        // The only message is the count of rows written and the path in its native form.
        QCOMPARE(lastMessages(), QStringList{QStringLiteral("4 rows were written to %1.")
                                                 .arg(QDir::toNativeSeparators(csvPath(QStringLiteral("results.csv"))))});
        const QByteArray written = readCsv(QStringLiteral("results.csv"));
        QVERIFY2(written.startsWith("Dog_name,Filename,Notes,Placement,Points,Time,Qualify\r\n"), written.constData());
        QVERIFY2(written.contains("\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\")\""), written.constData());
        // Placement @2, Points - and Time with its leading tab are guarded, while Q is written as
        // it is.
        QVERIFY2(written.contains(",'@2,'-,'\t1,Q\r\n"), written.constData());

        // A new library, so the import fills an empty DogData.
        startEmptyLibrary();
        window = openAllResults();
        QCOMPARE(window->adoDogRS.recordCount(), 0);
        importThroughResultsWindow(window, QStringLiteral("results.csv"), [](ImportResultsWindow& importWindow) {
            QCOMPARE(importWindow.lstRefused->count(), 0);
            QVERIFY(importWindow.cmdImport->isEnabled());
            pressImport(importWindow);
        });
        QCOMPARE(lastMessages().value(0), QStringLiteral("4 results were imported from %1.")
                                              .arg(QDir::toNativeSeparators(csvPath(QStringLiteral("results.csv")))));
        QStringList after = resultsInFile();
        QStringList expected = before;
        // Sorted on both sides, so the check does not depend on the order the rows are imported
        // in.
        after.sort();
        expected.sort();
        QCOMPARE(after, expected);
        // The window shows them at once.
        QCOMPARE(window->adoDogRS.recordCount(), 4);
        // Importing leaves the file it read unchanged.
        QCOMPARE(readCsv(QStringLiteral("results.csv")), written);
    }

    // The Courses window writes the rows of its query, all of them, under their column names.
    void theCoursesQueryIsExportedWhole()
    {
        // Two courses of the club Paws and one of another, so the query picks two.
        QVERIFY(runInFile(QStringLiteral("insert into Courses (Filename, Club, Notes) values ('b.jpg', 'Paws', "
                                         "'-weave entry'), ('a.jpg', 'Paws', NULL), ('c.jpg', 'Other', 'x')")));
        shared.CurrentSQL = CourseSql::fieldSearch(QStringLiteral("Club"), QStringLiteral("Paws"), QStringLiteral(" OR "),
                                                   QStringLiteral("Club"), QStringLiteral("Paws"));
        // Reloads the Courses window with the Paws query; find then gets the window that shows it.
        QVERIFY(CoursesWindow::reloadWithCurrentSql(nullptr));
        auto* courses = WindowRegistry::instance().find<CoursesWindow>();
        QApplication::setActiveWindow(courses);
        courses->cmdNext->setFocus();
        QCOMPARE(courses->contextMenuPolicy(), Qt::ActionsContextMenu);

        Prompts::setNextFileName(csvPath(QStringLiteral("courses.csv")));
        QTest::keyClick(courses->cmdNext, exportKeys.key(), exportKeys.keyboardModifiers());
        QCOMPARE(lastMessages().size(), 1);
        QVERIFY2(lastMessages().constFirst().startsWith(QLatin1String("2 rows were written")),
                 qPrintable(lastMessages().constFirst()));

        // Read back with CsvReader, whose header must match the recordset's field names, CourseId
        // among them.
        const CsvTable table = CsvReader::read(csvPath(QStringLiteral("courses.csv")), {10, 10});
        QCOMPARE(table.header, courses->adoPrimaryRS.fieldNames());
        QVERIFY(table.header.contains(QStringLiteral("CourseId")));
        const int filename = int(table.header.indexOf(QStringLiteral("Filename")));
        const int notes = int(table.header.indexOf(QStringLiteral("Notes")));
        QCOMPARE(table.rows.size(), 2);
        // a.jpg comes before b.jpg, its null Notes reads back as null, and -weave entry reads back
        // without its quote.
        QCOMPARE(table.rows.at(0).values.at(filename).toString(), QStringLiteral("a.jpg"));
        QVERIFY(table.rows.at(0).values.at(notes).isNull());
        QCOMPARE(table.rows.at(1).values.at(filename).toString(), QStringLiteral("b.jpg"));
        QCOMPARE(table.rows.at(1).values.at(notes).toString(), QStringLiteral("-weave entry"));
        // In the file itself -weave entry carries its guarding quote.
        QVERIFY(readCsv(QStringLiteral("courses.csv")).contains(",'-weave entry,"));
        // Still on the course it stood on.
        QCOMPARE(courses->adoPrimaryRS.absolutePosition(), 1);
    }

    // Each awkward file: what is refused is named by its line, the rest is imported only when the
    // handler says so, and the file itself is never touched.
    void awkwardFilesAreImportedAsFarAsTheyFit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("imported");
        // Each row as resultsInFile prints it; Notes is the third column and the others stay NULL,
        // as the files have no such columns.
        const QString rex = QStringLiteral("'Rex'|NULL|'fast'|NULL|NULL|NULL|NULL");
        const QString ace = QStringLiteral("'Ace'|NULL|'clean'|NULL|NULL|NULL|NULL");
        QTest::newRow("byte-order mark and CR LF")
            << QByteArray("\xEF\xBB\xBF""Dog_name,Notes\r\nRex,fast\r\nAce,clean\r\n") << QStringList()
            << QStringList{rex, ace};
        QTest::newRow("quoted line breaks")
            << QByteArray("Dog_name,Notes\r\nRex,\"fast\r\nthen\nslow\"\r\nAce,clean\r\n") << QStringList()
            << QStringList{QStringLiteral("'Rex'|NULL|'fast\r\nthen\nslow'|NULL|NULL|NULL|NULL"), ace};
        QTest::newRow("a formula in a cell") << QByteArray("Dog_name,Notes\r\nRex,=1+2\r\n") << QStringList()
                                             << QStringList{QStringLiteral("'Rex'|NULL|'=1+2'|NULL|NULL|NULL|NULL")};
        QTest::newRow("a ragged row") << QByteArray("Dog_name,Notes\r\nRex,fast\r\nBolt\r\nAce,clean\r\n")
                                      << QStringList{"Line 3: it has 1 value where the header row names 2 columns."}
                                      << QStringList{rex, ace};
        QTest::newRow("10 MB in one field")
            << "Dog_name,Notes\r\nRex,fast\r\nBolt,\"" + QByteArray(10 << 20, 'n') + "\"\r\nAce,clean\r\n"
            << QStringList{"Line 3: value 2 is 10,485,760 bytes long; a value may hold up to 1,048,576 bytes."}
            << QStringList{rex, ace};
        // The last line has no line ending and is still imported.
        QTest::newRow("not UTF-8") << QByteArray("Dog_name,Notes\r\nRex,fast\r\nBolt,caf\xe9\r\nAce,clean")
                                   << QStringList{"Line 3: value 2 is not UTF-8 text."} << QStringList{rex, ace};
    }
    void awkwardFilesAreImportedAsFarAsTheyFit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, imported);
        writeCsv(QStringLiteral("in.csv"), bytes);
        PerformanceDisplayWindow* window = openAllResults();

        importThroughResultsWindow(window, QStringLiteral("in.csv"), [&](ImportResultsWindow& importWindow) {
            QCOMPARE(refusedShown(importWindow), refused);
            // The refused list is shown only when it holds something.
            QCOMPARE(importWindow.lstRefused->isVisibleTo(&importWindow), !refused.isEmpty());
            if (!refused.isEmpty()) {
                // Nothing goes while a line is refused, until the handler takes the other rows alone.
                QVERIFY(!importWindow.cmdImport->isEnabled());
                // Pressing Import while it is disabled does nothing: the window stays and no
                // result is stored.
                pressImport(importWindow);
                QVERIFY(importWindow.isVisible());
                QCOMPARE(resultsInFile(), QStringList());
                // Clicked near the check box's left edge, halfway down, rather than at the centre
                // of the widget.
                QTest::mouseClick(importWindow.chkWithoutRefused, Qt::LeftButton, {},
                                  QPoint(4, importWindow.chkWithoutRefused->height() / 2));
                QVERIFY(importWindow.chkWithoutRefused->isChecked());
            }
            QVERIFY(importWindow.cmdImport->isEnabled());
            pressImport(importWindow);
        });
        QCOMPARE(resultsInFile(), imported);
        QCOMPARE(window->adoDogRS.recordCount(), imported.size());
        // Importing leaves the file's bytes as they were.
        QCOMPARE(readCsv(QStringLiteral("in.csv")), bytes);
    }

    // Columns go by name without regard to case or blanks; the others are chosen in the window,
    // and a column chosen twice is said there before anything is imported.
    void columnsAreMatchedByNameAndChosenByHand()
    {
        // DOG_NAME with blanks and filename in lower case still match, while Remarks matches no
        // column and starts as (leave out).
        writeCsv(QStringLiteral("in.csv"), " DOG_NAME ,filename,Remarks,Points\r\nRex,std.jpg,tight turns,7\r\n");
        PerformanceDisplayWindow* window = openAllResults();
        importThroughResultsWindow(window, QStringLiteral("in.csv"), [](ImportResultsWindow& importWindow) {
            QStringList chosen;
            for (const QComboBox* box : importWindow.cboColumns)
                chosen << box->currentText();
            QCOMPARE(chosen, (QStringList{"Dog_name", "Filename", "(leave out)", "Points"}));
            // The preview shows the file's third column in its own place.
            QCOMPARE(importWindow.grdPreview->item(0, 2)->text(), QStringLiteral("tight turns"));

            // Chosen with the arrow keys, as a person does: the fifth column down is taken already.
            QComboBox* remarks = importWindow.cboColumns.at(2);
            remarks->setFocus();
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(remarks, Qt::Key_Down);
            QCOMPARE(remarks->currentText(), QStringLiteral("Points"));
            // Two file columns on one result column disable Import, and the summary names them
            // both.
            QVERIFY(!importWindow.cmdImport->isEnabled());
            QVERIFY2(importWindow.lblSummary->text().contains(
                         QLatin1String("The columns \"Remarks\", \"Points\" of the file all go to Points.")),
                     qPrintable(importWindow.lblSummary->text()));
            QTest::keyClick(remarks, Qt::Key_Up);
            QTest::keyClick(remarks, Qt::Key_Up);
            // Two Up presses from Points land on Notes, which leaves each column on its own and
            // enables Import again.
            QCOMPARE(remarks->currentText(), QStringLiteral("Notes"));
            QVERIFY(importWindow.cmdImport->isEnabled());
            pressImport(importWindow);
        });
        // Remarks went into Notes, and every value keeps the text the file gave.
        QCOMPARE(resultsInFile(), QStringList{"'Rex'|'std.jpg'|'tight turns'|NULL|'7'|NULL|NULL"});
    }

    // Refused lines and no choice to go without them: Cancel leaves the results as they were.
    void cancelledImportAddsNothing()
    {
        addResults({"'Ace', 'a.jpg', NULL, NULL, NULL, NULL, NULL"});
        const QStringList before = resultsInFile();
        writeCsv(QStringLiteral("in.csv"), "Dog_name,Notes\r\nRex,fast\r\nBolt,a,b\r\n");
        PerformanceDisplayWindow* window = openAllResults();
        importThroughResultsWindow(window, QStringLiteral("in.csv"), [](ImportResultsWindow& importWindow) {
            QVERIFY(!importWindow.cmdImport->isEnabled());
            QVERIFY2(importWindow.lblSummary->text().contains(QLatin1String("1 line is refused")),
                     qPrintable(importWindow.lblSummary->text()));
            QTest::mouseClick(importWindow.cmdCancel, Qt::LeftButton);
        });
        QCOMPARE(resultsInFile(), before);
        QCOMPARE(lastMessages(), QStringList());
        // Only the Import Results window was shown, and no message followed Cancel.
        QCOMPARE(Prompts::shownDialogs(), QStringList{"dlgImportResults"});
    }

    // A file that is no table is said in the results window; no Import Results window comes up.
    void aFileWithoutResultsIsSaidInTheResultsWindow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty") << QByteArray() << "it is empty, without even a header row naming the columns.";
        // A mark and a header with no rows reads without fault but has nothing to import.
        QTest::newRow("a header alone") << QByteArray("\xEF\xBB\xBF""Dog_name,Notes\r\n")
                                        << "holds a header row and no results. Nothing was imported.";
        QTest::newRow("a quote never closed") << QByteArray("Dog_name,Notes\r\nRex,\"fast\r\nAce,clean\r\n")
                                              << "the quoted value that starts on line 2 is never closed.";
        QTest::newRow("NULs in a time") << "Dog_name,Time\r\nRex,31.2\r\nAce,3" + QByteArray(4000, '\0') + "\r\n"
                                        << "line 3 holds a NUL character in column 2 (\"Time\")";
        QTest::newRow("a header of 524,290 columns") << QByteArray("a,").repeated(524289) + "a\r\nRex\r\n"
                                                     << "its header row (line 1) names more than 255 columns";
    }
    void aFileWithoutResultsIsSaidInTheResultsWindow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        writeCsv(QStringLiteral("in.csv"), bytes);
        PerformanceDisplayWindow* window = openAllResults();
        Prompts::setNextFileName(csvPath(QStringLiteral("in.csv")));
        QTest::keyClick(window->grdDataGrid, importKeys.key(), importKeys.keyboardModifiers());
        QCOMPARE(lastMessages().size(), 1);
        QVERIFY2(lastMessages().constFirst().contains(said), qPrintable(lastMessages().constFirst()));
        // The message is titled Import CSV; no dialog is shown and the library and file are
        // untouched.
        QCOMPARE(Prompts::shownMessages().constFirst().title, QStringLiteral("Import CSV"));
        QCOMPARE(Prompts::shownDialogs(), QStringList());
        QCOMPARE(resultsInFile(), QStringList());
        QCOMPARE(readCsv(QStringLiteral("in.csv")), bytes);
    }

    // A FIFO named as a CSV file is refused at once, in the window it was chosen from; nothing waits
    // for a writer.
    void aPipeIsRefusedInTheResultsWindow()
    {
        const QString path = csvPath(QStringLiteral("results.csv"));
        // Any file left at the path is removed first, so the FIFO is made on a free path.
        QFile::remove(path);
        QVERIFY(makeSpecialFile(SpecialFile::Fifo, path));
        PerformanceDisplayWindow* window = openAllResults();
        Prompts::setNextFileName(path);
        QTest::keyClick(window->grdDataGrid, importKeys.key(), importKeys.keyboardModifiers());
        // The message names the native path and says that nothing was imported.
        QCOMPARE(lastMessages(), QStringList{QStringLiteral("The file %1 cannot be read: it is not an ordinary file but "
                                                            "a folder, device, pipe or socket. Nothing was imported.")
                                                 .arg(QDir::toNativeSeparators(path))});
        QCOMPARE(Prompts::shownDialogs(), QStringList());
        QCOMPARE(resultsInFile(), QStringList());
        // The FIFO is removed so it does not stay among the CSV files of later tests.
        QFile::remove(path);
    }

    // Thousands of refused lines: the first are listed, the rest counted, and the rows that fit are
    // imported when the handler says so.
    void manyRefusedLinesAreCountedAndTheFirstListed()
    {
        QByteArray bytes("Dog_name,Notes\r\nRex,fast\r\n");
        for (int i = 0; i < 3000; ++i)
            bytes += "Bolt\r\n";
        bytes += "Ace,clean\r\n";
        writeCsv(QStringLiteral("in.csv"), bytes);
        PerformanceDisplayWindow* window = openAllResults();
        importThroughResultsWindow(window, QStringLiteral("in.csv"), [&](ImportResultsWindow& importWindow) {
            const QStringList listed = refusedShown(importWindow);
            // refusedListed lines are listed, plus one closing line counting the rest.
            QCOMPARE(listed.size(), ImportResultsWindow::refusedListed + 1);
            QCOMPARE(listed.constFirst(), QStringLiteral("Line 3: it has 1 value where the header row names 2 columns."));
            // The k-th listed line, counting from 0, is file line k + 3, so the last one listed is
            // line refusedListed + 2.
            QCOMPARE(listed.at(ImportResultsWindow::refusedListed - 1),
                     QStringLiteral("Line %1: it has 1 value where the header row names 2 columns.")
                         .arg(ImportResultsWindow::refusedListed + 2));
            // %L1 prints the count with the locale's separators.
            QCOMPARE(listed.constLast(), QStringLiteral("... and %L1 more lines.").arg(3000 - ImportResultsWindow::refusedListed));
            QVERIFY2(importWindow.lblSummary->text().startsWith(QLatin1String("2 rows can be imported. 3,000 lines are refused")),
                     qPrintable(importWindow.lblSummary->text()));
            // The preview holds only the two rows that fit.
            QCOMPARE(importWindow.grdPreview->rowCount(), 2);
            QTest::mouseClick(importWindow.chkWithoutRefused, Qt::LeftButton, {},
                              QPoint(4, importWindow.chkWithoutRefused->height() / 2));
            pressImport(importWindow);
        });
        QCOMPARE(resultsInFile(), (QStringList{"'Rex'|NULL|'fast'|NULL|NULL|NULL|NULL",
                                               "'Ace'|NULL|'clean'|NULL|NULL|NULL|NULL"}));
    }

    // Stop pressed on the import's progress window: the results are as they were, nothing is said,
    // and the Import Results window stays with the handler's choices.
    void stopLeavesTheResultsAsTheyWere()
    {
        addResults({"'Ace', 'a.jpg', NULL, NULL, NULL, NULL, NULL"});
        const QStringList before = resultsInFile();
        QByteArray bytes("Dog_name,Notes\r\n");
        // 300,000 rows, so the import runs long enough to show its progress window.
        for (int i = 0; i < 300000; ++i)
            bytes += "Dog " + QByteArray::number(i) + ",fast\r\n";
        writeCsv(QStringLiteral("in.csv"), bytes);
        PerformanceDisplayWindow* window = openAllResults();
        QStringList progressShown;
        importThroughResultsWindow(window, QStringLiteral("in.csv"), [&](ImportResultsWindow& importWindow) {
            // Made inside the answer so it watches only while Import runs; it is destroyed when
            // the answer returns.
            StopPresser presser(QStringLiteral("Importing Results"));
            pressImport(importWindow);
            // Copied out before the presser is destroyed at the end of the answer.
            progressShown = presser.shownTitles;
            QVERIFY(importWindow.isVisible());
            // The choice of Notes for the second column is still in place after the stop.
            QCOMPARE(importWindow.cboColumns.at(1)->currentText(), QStringLiteral("Notes"));
        });
        // Only the import's own progress window was shown.
        QCOMPARE(progressShown, QStringList{"Importing Results"});
        QCOMPARE(resultsInFile(), before);
        QCOMPARE(lastMessages(), QStringList());
    }

    // The file changed between the window's reading and Import: said in the window, nothing added.
    void aFileChangedBeforeImportAddsNothing()
    {
        writeCsv(QStringLiteral("in.csv"), "Dog_name,Notes\r\nRex,fast\r\n");
        PerformanceDisplayWindow* window = openAllResults();
        importThroughResultsWindow(window, QStringLiteral("in.csv"), [&](ImportResultsWindow& importWindow) {
            // Rewritten inside the answer, after the window read the file and before Import is
            // pressed.
            writeCsv(QStringLiteral("in.csv"), "Dog_name,Notes\r\nRex,fast\r\nAce,clean\r\n");
            pressImport(importWindow);
            // The window stays open after the failure, leaving the handler to try again or cancel.
            QVERIFY(importWindow.isVisible());
            QCOMPARE(lastMessages().size(), 1);
            QVERIFY2(lastMessages().constFirst().contains(QLatin1String("has changed since it was read")),
                     qPrintable(lastMessages().constFirst()));
        });
        QCOMPARE(resultsInFile(), QStringList());
    }

    // Another program reading the library keeps the commit from being made: the failure is said in
    // the Import Results window, which stays with the handler's choices, and no row is added.
    void aFailedCommitLeavesTheResultsAsTheyWere()
    {
        addResults({"'Ace', 'a.jpg', NULL, NULL, NULL, NULL, NULL"});
        const QStringList before = resultsInFile();
        writeCsv(QStringLiteral("in.csv"), "Dog_name,Notes\r\nRex,fast\r\nBolt,slow\r\n");
        PerformanceDisplayWindow* window = openAllResults();
        // Keeps the library held by another reader, so the commit fails until letGo.
        OtherReader reader;
        QVERIFY(reader.start());
        importThroughResultsWindow(window, QStringLiteral("in.csv"), [&](ImportResultsWindow& importWindow) {
            pressImport(importWindow);
            QCOMPARE(lastMessages().size(), 1);
            QVERIFY2(lastMessages().constFirst().contains(QLatin1String("locked")), qPrintable(lastMessages().constFirst()));
            QVERIFY(importWindow.isVisible());
            QCOMPARE(resultsInFile(), before);

            // Once the reader lets go, the same choices import both rows on the second press.
            QVERIFY(reader.letGo());
            pressImport(importWindow);
        });
        QCOMPARE(resultsInFile(), before + QStringList({"'Rex'|NULL|'fast'|NULL|NULL|NULL|NULL",
                                                        "'Bolt'|NULL|'slow'|NULL|NULL|NULL|NULL"}));
        // Two messages in all: the lock failure and then the count imported.
        QCOMPARE(lastMessages().size(), 2);
    }

    // The commands are on the menus of the windows they belong to, with their keys.
    void theCommandsAreOnTheWindowsMenus()
    {
        auto* courses = WindowRegistry::instance().show<CoursesWindow>();
        PerformanceDisplayWindow* results = openAllResults();
        // Each action as its text and its shortcut, joined by a space.
        const auto captions = [](const QWidget* owner) {
            QStringList shown;
            for (const QAction* action : owner->actions())
                shown << action->text() + QLatin1Char(' ') + action->shortcut().toString();
            return shown;
        };
        QCOMPARE(captions(courses), (QStringList{"Export CSV... Ctrl+Shift+E", "Course Map... Ctrl+Shift+M",
                                                 "Read Particulars Ctrl+Shift+R", "Undo Ctrl+Z", "Redo Ctrl+Shift+Z"}));
        // Dog's Record has no shortcut, hence the trailing space.
        QCOMPARE(captions(results->grdDataGrid),
                 (QStringList{"Dog's Record ", "Export CSV... Ctrl+Shift+E", "Import CSV... Ctrl+Shift+I", "Undo Ctrl+Z",
                              "Redo Ctrl+Shift+Z"}));
        // The grid shows its actions as its context menu.
        QCOMPARE(results->grdDataGrid->contextMenuPolicy(), Qt::ActionsContextMenu);
    }
};

QTEST_MAIN(TestCsvWindows)
#include "TestCsvWindows.moc"
