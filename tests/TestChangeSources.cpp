/*
 * Checks that each way of changing the library, other than direct editing, leaves the newest
 * history entry carrying the expected window name and description. It also checks that undoing and
 * redoing that entry restores the exact row snapshots, twice over. init writes a version-one
 * library from SQL into a fresh program folder and opens it once, so every data row starts from
 * the same rows. change() applies the one change its row names, and the test compares exactRows
 * snapshots taken before and after it.
 */
#include "app/AppError.h"
#include "courses/CourseDatabase.h"
#include "courses/SqliteConnection.h"
#include "csv/CsvReader.h"
#include "csv/ResultsImport.h"
#include "dogs/DogRegister.h"
#include "history/HistoryEntries.h"
#include "history/HistoryUndo.h"
#include "legacy/LibraryMerge.h"
#include "relink/NewPaths.h"
#include "support/ExactRows.h"
#include "support/SqlTextLibrary.h"
#include "support/TempProgramFolder.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Two courses, ids 1 and 2, and one result on each. The FindMovedFiles case reuses these ids and
// old ImagePath values, and the CSV and dog cases name these filenames and dogs.
const QByteArray startingRows =
    "INSERT INTO Courses (CourseId, Event, Judge, Filename, ImagePath) VALUES\n"
    " (1, 'Jumpers', 'Jones', 'Jumpers 3.jpg', '/old/Jumpers 3.jpg'),\n"
    " (2, 'Standard', 'Smith', 'Standard 1.jpg', '/old/Standard 1.jpg');\n"
    "INSERT INTO DogData (Dog_name, Filename, Time) VALUES ('Rex', 'Standard 1.jpg', '35.2'),\n"
    " ('Fly', 'Jumpers 3.jpg', '31');\n";

// Each value selects one case in change() and one data row.
enum class Source { ImportLibrary, CsvImport, FindMovedFiles, DogAdded, DogChanged, DogDeleted, DogsOfResults };

}

// Lets QTest::addColumn<Source> and QFETCH carry the enum through the data table.
Q_DECLARE_METATYPE(Source)

// Each of the library's other change sources makes one history entry, which undoes to the rows
// as they were, byte for byte, and redoes to the rows as the change left them.
class TestChangeSources : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

    // Makes the single change for source against the library that init left. The descriptions the
    // test expects depend on the counts written here.
    void change(Source source, QSqlDatabase db)
    {
        switch (source) {
        case Source::ImportLibrary: {
            // The second library holds two courses and one result, matching the expected "Imported
            // 2 courses and 1 results" description.
            const QString other = m_folder->filePath(QStringLiteral("Other library.mdb"));
            writeLibraryFromSql(other, versionOneTables()
                                           + "INSERT INTO Courses (Event, Filename) VALUES ('Snooker', 'Snooker 2.jpg'), "
                                             "('Gamblers', 'Gamblers 1.jpg');\n"
                                             "INSERT INTO DogData (Dog_name, Filename) VALUES ('Bess', 'Snooker 2.jpg');\n");
            // merge is given only the other file and the table names, not db.
            LibraryMerge::merge(other, QStringLiteral("Courses"), QStringLiteral("DogData"));
            break;
        }
        case Source::CsvImport: {
            // Three result rows, one with an empty Time. The expected "Imported 3 results" still
            // counts that row.
            m_folder->writeFile(QStringLiteral("results.csv"), "Dog_name,Filename,Time\nRex,Jumpers 3.jpg,30.1\n"
                                                               "Bess,Jumpers 3.jpg,33\nFly,Standard 1.jpg,\n");
            const QString path = m_folder->filePath(QStringLiteral("results.csv"));
            const CsvTable shown = CsvReader::read(path, {});
            // Columns are matched by comparing the CSV header with the register's dog columns.
            ResultsImport::add(db, path, shown,
                               ResultsImport::matchingColumns(shown.header, CourseDatabase::dogColumns()));
            break;
        }
        case Source::FindMovedFiles:
            // Both old paths equal the ImagePath values in startingRows, giving "New paths saved
            // for 2 files".
            NewPaths::write(db, {NewPath{1, QStringLiteral("Jumpers 3"), StoredFile::Picture,
                                         QStringLiteral("/old/Jumpers 3.jpg"), QStringLiteral("/new/Jumpers 3.jpg"), {}},
                                 NewPath{2, QStringLiteral("Standard 1"), StoredFile::Picture,
                                         QStringLiteral("/old/Standard 1.jpg"), QStringLiteral("/new/Standard 1.jpg"), {}}});
            break;
        case Source::DogAdded: {
            Dog dog;
            dog.name = QStringLiteral("Bess");
            dog.heightClass = HeightClass::Midi;
            // The added dog carries a class change as well, so the one entry must cover both the
            // dog and its change.
            dog.changes = {ClassChange{QDate(2026, 5, 1), HeightClass::Large}};
            DogRegister(db).add(dog);
            break;
        }
        case Source::DogChanged: {
            // The expected description is "Changed the dog Fly", so the register's first dog is
            // Fly whatever the variable is called.
            Dog rex = DogRegister(db).dogs().constFirst();
            rex.callName = QStringLiteral("Rexy");
            rex.changes = {ClassChange{QDate(2026, 1, 2), HeightClass::Mini}};
            DogRegister(db).update(rex);
            break;
        }
        case Source::DogDeleted:
            // The expected "Deleted the dog Rex" shows the register lists Rex last.
            DogRegister(db).remove(DogRegister(db).dogs().constLast().id);
            break;
        case Source::DogsOfResults: // the register emptied before, outside any entry
            // With the register empty, both dogs of DogData (Rex and Fly) are added, giving "Added
            // 2 dogs".
            DogRegister(db).addDogsOfResults();
            break;
        }
    }

private Q_SLOTS:
    void init()
    {
        // The folder is made before the library is written, and cleanup drops it after each row.
        m_folder = std::make_unique<TempProgramFolder>();
        writeLibraryFromSql(CourseDatabase::filePath(), versionOneTables() + startingRows);
        // Opening here does the upgrade once, so its register fill is already in the test's
        // "before" rows and in no entry made by the change.
        CourseDatabase upgraded;
        upgraded.open(); // the register filled from the results, as the upgrade fills it
    }
    void cleanup() { m_folder.reset(); }

    void everyChangeIsOneEntryUndoneByteForByte_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("description");
        QTest::newRow("Import Library") << Source::ImportLibrary << "Import Library"
                                        << "Imported 2 courses and 1 results from Other library.mdb";
        QTest::newRow("CSV import") << Source::CsvImport << "Import Results" << "Imported 3 results from results.csv";
        QTest::newRow("Find Moved Files") << Source::FindMovedFiles << "Find Moved Files"
                                          << "New paths saved for 2 files";
        QTest::newRow("dog added") << Source::DogAdded << "Dogs" << "Added the dog Bess";
        QTest::newRow("dog and its class changed") << Source::DogChanged << "Dogs" << "Changed the dog Fly";
        QTest::newRow("dog deleted") << Source::DogDeleted << "Dogs" << "Deleted the dog Rex";
        QTest::newRow("dogs of the results") << Source::DogsOfResults << "Dogs"
                                             << "Added 2 dogs of the results to the register";
    }

    // The entry id must be newer than the latest done entry before the change. Its undo and redo
    // must then move between the two snapshots exactly.
    void everyChangeIsOneEntryUndoneByteForByte()
    {
        QFETCH(Source, source);
        QFETCH(QString, window);
        QFETCH(QString, description);
        CourseDatabase library;
        library.open();
        QSqlDatabase db = library.database();
        // The register is emptied with plain SQL before the snapshot, so that deletion lies in
        // "before" and not in the entry under test.
        if (source == Source::DogsOfResults) {
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("DELETE FROM Dogs")));
        }
        const QStringList before = exactRows(db);
        // A stale entry can't pass, since the checked entry's id must exceed this value.
        const qint64 newestBefore = HistoryEntries::latestDone(sqliteConnection(db));
        change(source, db);
        const QStringList after = exactRows(db);
        // A change that left every row alone would make the undo comparison prove nothing.
        QVERIFY(after != before);

        const auto entries = HistoryEntries::list(sqliteConnection(db));
        QVERIFY(!entries.isEmpty());
        // The first listed entry is taken as the one the change made.
        const HistoryEntries::Entry& entry = entries.constFirst();
        QVERIFY(entry.id > newestBefore);
        QCOMPARE(entry.window, window);
        QCOMPARE(entry.description, description);

        // A second round shows that an entry undone after a redo still restores the same bytes.
        for (int round = 0; round < 2; ++round) {
            HistoryUndo::undo(db, entry.id);
            QCOMPARE(exactRows(db), before);
            HistoryUndo::redo(db, entry.id);
            QCOMPARE(exactRows(db), after);
        }
    }
};

// Runs under QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestChangeSources)
#include "TestChangeSources.moc"
