/*
 * Adds CSV rows to the DogData table. tableColumns reads that table's column names, and
 * matchingColumns pairs each file column with one of them by name. faultOfChoice checks the
 * handler's choice. add reads the file again inside a BEGIN IMMEDIATE transaction and inserts each
 * batch the reader passes it with one prepared INSERT. It records the whole import as a single
 * HistoryChange and compares the second reading with the table the window showed before it
 * commits. Any AppError thrown on the way rolls the transaction back, so either every row is added
 * or none.
 */
#include "csv/ResultsImport.h"

#include "app/AppError.h"
#include "courses/SqliteConnection.h"
#include "dogs/SqlFailure.h"
#include "history/HistoryChange.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>

#include <sqlite3.h>

#include <optional>

namespace ResultsImport {

namespace {

constexpr long ErrBadChoice = 3265;
constexpr long ErrFileChanged = 3197;

const QString resultsTable = QStringLiteral("DogData");
const QString nothingAdded = QStringLiteral(" No result was imported.");

QString quotedName(const QString& name)
{
    // Inner quotes are doubled, so a"b becomes "a""b" and a chosen name cannot end the identifier
    // early.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool insideTransaction(const QSqlDatabase& db)
{
    sqlite3* connection = sqliteConnection(db);
    // sqlite3_get_autocommit returns zero only while a transaction is open. Without a connection
    // this answers false.
    return connection && !sqlite3_get_autocommit(connection);
}

}

QStringList tableColumns(const QSqlDatabase& db)
{
    const QSqlRecord record = db.record(resultsTable);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    // A table that cannot be read yields a record with no fields, so an empty list is how failure
    // shows here.
    if (columns.isEmpty())
        throw sqlFailure(db.lastError(), QStringLiteral("The columns of the results table could not be read"));
    return columns;
}

QStringList matchingColumns(const QStringList& header, const QStringList& tableColumns)
{
    QStringList matches;
    for (const QString& name : header) {
        QString match;
        for (const QString& column : tableColumns) {
            // The file's name is trimmed but the table's is not. If two table columns differ only
            // in case, the later one wins.
            if (name.trimmed().compare(column, Qt::CaseInsensitive) == 0)
                match = column;
        }
        matches << match;
    }
    return matches;
}

QString faultOfChoice(const QStringList& choice, const QStringList& header)
{
    QStringList chosen;
    for (qsizetype i = 0; i < choice.size(); ++i) {
        if (choice.at(i).isEmpty())
            continue;
        // Repeats are found without regard to case, and the first repeat is reported with every
        // file column chosen for it. Choice {"Time", "", "time"} with header {A, B, C} gives: The
        // columns "A", "C" of the file all go to time.
        if (chosen.contains(choice.at(i), Qt::CaseInsensitive)) {
            QStringList sources;
            for (qsizetype j = 0; j < choice.size(); ++j) {
                if (choice.at(j).compare(choice.at(i), Qt::CaseInsensitive) == 0)
                    sources << QStringLiteral("\"%1\"").arg(header.value(j));
            }
            return QStringLiteral("The columns %1 of the file all go to %2. Choose one of them for %2 and leave the "
                                  "others out.")
                .arg(sources.join(QStringLiteral(", ")), choice.at(i));
        }
        chosen << choice.at(i);
    }
    if (chosen.isEmpty())
        return QStringLiteral("No column of the file goes to a column of the results. Choose a column for at least "
                              "one of them.");
    return QString();
}

qint64 add(QSqlDatabase& db, const QString& path, const CsvTable& shown, const QStringList& choice,
           const Progress& progress)
{
    QStringList header;
    // add has no file header, so a fault message names columns by position: 1, 2, 3 and so on.
    for (qsizetype i = 0; i < choice.size(); ++i)
        header << QString::number(i + 1);
    const QString fault = faultOfChoice(choice, header);
    if (!fault.isEmpty())
        throw AppError(ErrBadChoice, fault + nothingAdded);

    // columns and sources stay parallel: the insert's i-th placeholder takes the file's column
    // sources[i]. Choice {"", "Name", ""} gives columns {"Name"} and sources {1}.
    QStringList columns;
    QList<qsizetype> sources;
    for (qsizetype i = 0; i < choice.size(); ++i) {
        if (!choice.at(i).isEmpty()) {
            columns << quotedName(choice.at(i));
            sources << i;
        }
    }
    const QString doing = QStringLiteral("The results could not be imported; none was");

    QSqlQuery begin(db);
    // Taken for writing at once: a library another program is changing is found before any row.
    execOrThrow(begin, QStringLiteral("BEGIN IMMEDIATE"), doing);
    // The whole import is one history entry, however many rows it adds.
    std::optional<HistoryChange> change;
    // Everything after BEGIN is inside the try, so any AppError raised here reaches the rollback
    // below.
    try {
        change.emplace(db, QStringLiteral("Import Results"), QString());
        QSqlQuery insert(db);
        prepareOrThrow(insert,
                       QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(resultsTable, columns.join(QStringLiteral(", ")),
                                QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                       doing);
        qint64 added = 0;
        const auto write = [&](const QVector<CsvRow>& batch) {
            for (const CsvRow& row : batch) {
                for (int i = 0; i < sources.size(); ++i)
                    insert.bindValue(i, row.values.value(sources.at(i)));
                execOrThrow(insert, doing);
                ++added;
            }
        };
        // The reader's own count is ignored: progress is told the rows inserted so far. The throw
        // unwinds out of CsvReader::read into the catch.
        const auto goOn = [&](qint64) {
            if (progress && !progress(added))
                throw AppError(ImportStopped, QStringLiteral("The import was stopped.") + nothingAdded);
            return true;
        };
        // Rows reach the insert in batches through write while the file is read, so the file is
        // never held in memory whole.
        const CsvTable read = CsvReader::read(path, {}, goOn, write);
        // Rows may already be inserted when this check fails; the catch rolls them back.
        if (read.header != shown.header || read.rowCount != shown.rowCount || read.refusedCount != shown.refusedCount)
            throw AppError(ErrFileChanged,
                           QStringLiteral("The file %1 has changed since it was read: it is not what this window "
                                          "shows.%2 Import it again to see what it holds now.")
                               .arg(QDir::toNativeSeparators(path), nothingAdded));
        // The description is set only now, because the count of rows is unknown when the change is
        // created.
        change->setDescription(QStringLiteral("Imported %L1 results from %2").arg(added).arg(QFileInfo(path).fileName()));
        // The history entry is committed before the SQL COMMIT, so its writes belong to the same
        // transaction.
        change->commit();
        QSqlQuery commit(db);
        execOrThrow(commit, QStringLiteral("COMMIT"), doing);
        return added;
    } catch (const AppError&) {
        // The history change is dropped before the rollback that ends the transaction.
        change.reset();
        // A failed commit can leave the transaction open: it must end, or every later change would join it.
        if (insideTransaction(db))
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

}
