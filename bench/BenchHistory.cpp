// The history of changes, in one run:
// - a course saved (one field, its own transaction) with its history entry, next to the same save
//   without one, alternately, 200 of each;
// - undoing an import of 50,000 courses and 200,000 results, next to the import's own time (the
//   rows inserted in one transaction with their entry, as Import Library and CSV import do);
// - the History window opening on 1,200 entries, from show to its list filled;
// - how much the library grows per entry of a one-field edit, next to the edited row's own size.
//
//     bench_history [COURSES RESULTS]
#include "BenchSupport.h"

#include "app/AppError.h"
#include "app/ProgramFolder.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/SqliteConnection.h"
#include "history/HistoryChange.h"
#include "history/HistoryEntries.h"
#include "history/HistoryUndo.h"
#include "history/HistoryWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

void run(QSqlQuery& query, const QString& sql)
{
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

qint64 scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    run(query, sql);
    return query.next() ? query.value(0).toLongLong() : 0;
}

qint64 fileBytes(const QSqlDatabase& db)
{
    return scalar(db, QStringLiteral("PRAGMA page_count")) * scalar(db, QStringLiteral("PRAGMA page_size"));
}

// Inserts the courses and results as an import does: prepared statements in the caller's transaction.
void insertRows(const QSqlDatabase& db, int courses, int results)
{
    QSqlQuery course(db);
    course.prepare(QStringLiteral("INSERT INTO Courses (Sanction, Lvl, Event, Judge, Club, Date, Facility, Surface, "
                                  "SCT_large, Yards_large, Notes, Filename, ImagePath) "
                                  "VALUES ('AKC', 'Novice', 'Jumpers', ?, 'Valley Agility Club', '2026-05-01', "
                                  "'Fairground', 'grass', '38', '160', ?, ?, ?)"));
    for (int i = 0; i < courses; ++i) {
        course.addBindValue(QStringLiteral("Judge %1").arg(i % 300));
        course.addBindValue(QStringLiteral("Tight turn after 7; threadle at 12 for course %1").arg(i));
        course.addBindValue(QStringLiteral("Course %1.jpg").arg(i));
        course.addBindValue(QStringLiteral("/home/handler/Kestrova/Data/Course %1.jpg").arg(i));
        if (!course.exec())
            qFatal("insert: %s", qPrintable(course.lastError().text()));
    }
    QSqlQuery result(db);
    result.prepare(QStringLiteral("INSERT INTO DogData (Dog_name, Filename, Notes, Placement, Points, Time, Qualify) "
                                  "VALUES (?, ?, 'clean', '2', '10', ?, 'Q')"));
    for (int i = 0; i < results; ++i) {
        result.addBindValue(QStringLiteral("Dog %1").arg(i % 400));
        result.addBindValue(QStringLiteral("Course %1.jpg").arg(i % qMax(courses, 1)));
        result.addBindValue(QString::number(30 + (i % 170) / 10.0));
        if (!result.exec())
            qFatal("insert: %s", qPrintable(result.lastError().text()));
    }
}

double saveMilliseconds(const QSqlDatabase& db, int courseId, int n, bool withHistory)
{
    QElapsedTimer clock;
    clock.start();
    QSqlQuery save(db);
    const QString sql = QStringLiteral("UPDATE Courses SET Judge = 'Judge %1' WHERE CourseId = %2").arg(n).arg(courseId);
    if (withHistory) {
        HistoryChange change(db, QStringLiteral("Courses"), QStringLiteral("Judge changed"));
        run(save, sql);
        change.commit();
    } else {
        run(save, QStringLiteral("BEGIN IMMEDIATE"));
        run(save, sql);
        run(save, QStringLiteral("COMMIT"));
    }
    return clock.nsecsElapsed() / 1e6;
}

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int courses = argc > 2 ? QByteArray(argv[1]).toInt() : 50000;
    const int results = argc > 2 ? QByteArray(argv[2]).toInt() : 200000;
    QTemporaryDir folder;
    setProgramFolderForTesting(folder.path());
    std::printf("load average before: %s\n", qPrintable(loadAverage()));

    CourseDatabase library;
    library.open();
    QSqlDatabase db = library.database();
    {
        QSqlQuery seed(db);
        run(seed, QStringLiteral("BEGIN"));
        insertRows(db, 2000, 0);
        run(seed, QStringLiteral("COMMIT"));
    }

    // A save with its entry next to the same save without, alternately, on the same course.
    std::vector<double> plain, recorded;
    for (int n = 0; n < 200; ++n) {
        plain.push_back(saveMilliseconds(db, 1 + n % 2000, 2 * n, false));
        recorded.push_back(saveMilliseconds(db, 1 + n % 2000, 2 * n + 1, true));
    }
    std::printf("save of one field, median of 200: %.3f ms without history, %.3f ms with its entry: %.2f x\n",
                median(plain), median(recorded), median(recorded) / median(plain));

    // Growth per entry of a one-field edit, next to the edited row's own size.
    {
        const qint64 before = fileBytes(db);
        const qint64 rowBytes = scalar(db, QStringLiteral("SELECT avg(length(CAST(coalesce(Sanction,'') || coalesce(Lvl,'') "
                                                          "|| coalesce(Event,'') || coalesce(Judge,'') || coalesce(Club,'') "
                                                          "|| coalesce(Date,'') || coalesce(Facility,'') || coalesce(Surface,'') "
                                                          "|| coalesce(SCT_large,'') || coalesce(Yards_large,'') || coalesce(Notes,'') "
                                                          "|| coalesce(Filename,'') || coalesce(ImagePath,'') AS BLOB)) + 25) "
                                                          "FROM Courses"));
        for (int n = 0; n < 1000; ++n)
            saveMilliseconds(db, 1000 + n, 10000 + n, true);
        const double perEntry = double(fileBytes(db) - before) / 1000;
        std::printf("library growth per entry of a one-field edit: %.0f bytes; the row's own size: %lld bytes: %.2f x\n",
                    perEntry, rowBytes, perEntry / double(rowBytes));
    }

    // The History window on the 1,200 entries made above: all are kept, being younger than the
    // kept days, and all are listed.
    {
        const qint64 entries = scalar(db, QStringLiteral("SELECT count(*) FROM HistoryEntries"));
        QElapsedTimer clock;
        clock.start();
        auto* window = WindowRegistry::instance().show<HistoryWindow>();
        QApplication::processEvents();
        const double opened = clock.nsecsElapsed() / 1e6;
        std::printf("History window opening on %lld entries: %.1f ms (%d listed)\n", entries, opened,
                    window->lstChanges->topLevelItemCount());
        WindowRegistry::instance().unloadAll();
    }

    // An import of courses and results as one entry, and its undo.
    {
        QElapsedTimer clock;
        clock.start();
        qint64 entry = 0;
        {
            HistoryChange change(db, QStringLiteral("Import Library"), QStringLiteral("Imported"));
            insertRows(db, courses, results);
            entry = change.commit();
        }
        const double imported = clock.nsecsElapsed() / 1e9;
        const qint64 kept = scalar(db, QStringLiteral("SELECT sum(length(After)) + sum(length(TableName)) + count(*) * 16 "
                                                      "FROM HistoryRows WHERE EntryId = %1").arg(entry));
        clock.restart();
        HistoryUndo::undo(db, entry);
        const double undone = clock.nsecsElapsed() / 1e9;
        std::printf("import of %d courses and %d results with its entry: %.2f s; its undo: %.2f s: %.2f x "
                    "(the entry keeps about %.1f MB)\n",
                    courses, results, imported, undone, undone / imported, kept / 1e6);
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
