// A process that keeps changing a library, each change with its history entry, or keeps undoing
// and redoing its entries, until it is killed, as a Kestrova killed in the middle of one would be:
//   history_child LIBRARY change   change n: course 1's Notes become "n" and a result "n" is added;
//   history_child LIBRARY undo     undoes the newest entry, then redoes it, again and again.
// It prints "ready" once the library is open, so that the kills fall among the changes.
#include "app/AppError.h"
#include "history/HistoryCapture.h"
#include "history/HistoryChange.h"
#include "history/HistoryEntries.h"
#include "history/HistoryUndo.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("child"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 3;
    sqlite3* connection = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    sqlite3_busy_timeout(connection, 5000);
    try {
        HistoryCapture::install(connection);
        std::printf("ready\n");
        std::fflush(stdout);
        if (qstrcmp(argv[2], "change") == 0) {
            // Numbered on from the entries there are, so that change n is always entry n.
            QSqlQuery count(db);
            count.exec(QStringLiteral("SELECT count(*) FROM HistoryEntries"));
            count.next();
            for (int n = count.value(0).toInt() + 1;; ++n) {
                HistoryChange change(db, QStringLiteral("Courses"), QStringLiteral("Change %1").arg(n));
                QSqlQuery query(db);
                query.exec(QStringLiteral("UPDATE Courses SET Notes = '%1' WHERE CourseId = 1").arg(n));
                query.exec(QStringLiteral("INSERT INTO DogData (Dog_name, Notes) VALUES ('Rex', '%1')").arg(n));
                change.commit();
            }
        }
        // An entry left undone by the last kill is redone first.
        for (;;) {
            if (const qint64 undone = HistoryEntries::oldestUndone(connection))
                HistoryUndo::redo(db, undone);
            else
                HistoryUndo::undo(db, HistoryEntries::latestDone(connection));
        }
    } catch (const AppError& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 4;
    }
}
