/*
 * Undoes and redoes history entries by writing each recorded row's before or after values back
 * into the library. The public functions run through inOneTransaction. It checks that the history
 * is usable, refuses to start inside another transaction, and runs the work under BEGIN IMMEDIATE;
 * on any AppError it rolls back and moves pictures back. applyEntry loads an entry's rows with
 * rowsOf and checks every one with matches before writing anything. It then deletes rows, inserts
 * or updates the rest through per-table statements cached in Tables, marks the entry, and moves
 * its pictures. Outcome gathers the course and result to show and any pictures that could not be
 * restored.
 */
#include "history/HistoryUndo.h"

#include "courses/SqliteConnection.h"
#include "history/HistoryCapture.h"
#include "history/HistoryEntries.h"
#include "history/HistorySchema.h"
#include "history/PackedRow.h"
#include "history/ReplacedPictures.h"
#include "history/SqliteStatement.h"

#include <QFileInfo>
#include <QHash>
#include <QVector>

#include <algorithm>
#include <memory>
#include <utility>

namespace HistoryUndo {

namespace {

enum class Direction { Undo, Redo };

// A HistoryRows record ready to apply. rowsOf has already expanded any delta, so after holds a
// whole packed row or a digest. A null before or after means the row did not exist on that side.
struct HistoryRow
{
    qint64 seq = 0;
    QString table;
    qint64 key = 0;
    QByteArray before;
    QByteArray after;
    // Set for AfterForm 1, where after holds only PackedRow::digest of the row the change added.
    bool afterIsDigest = false;
    QByteArray current; // the row as the library holds it now
};

// A file moved by the undo, to be moved back should the undo not be committed.
using Move = std::pair<QString, QString>;

AppError unusable(const QString& why)
{
    return AppError(HistoryUnusable, why);
}

AppError damaged()
{
    return unusable(QStringLiteral("The library's history is damaged (an entry's rows cannot be read), so no change can "
                                   "be undone or redone. The courses and results can be used as before."));
}

// Doubles inner quotes, the way SQLite quotes identifiers: Dog"s becomes "Dog""s".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The statements that read and write one table's rows, prepared once for all rows of an undo.
struct TableAccess
{
    // read packs the current row with HistoryCapture's pack expression, so its bytes can be
    // compared with the stored Before and After. The column list fixes the binding order for
    // insert and update.
    TableAccess(sqlite3* connection, const QString& table)
        : columns(HistoryCapture::valueColumns(connection, table)),
          read(connection, QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid = ?1")
                               .arg(HistoryCapture::packExpression(connection, table, QString()), quoted(table))),
          remove(connection, QStringLiteral("DELETE FROM main.%1 WHERE rowid = ?1").arg(quoted(table))),
          insert(connection, insertSql(table, columns)),
          update(connection, updateSql(table, columns))
    {
    }

    // ?1 is the rowid and the columns take ?2 onward: columns A and B give "(rowid, "A", "B")
    // VALUES (?1, ?2, ?3)". A re-added row therefore returns under the rowid the history recorded.
    static QString insertSql(const QString& table, const QStringList& columns)
    {
        QString names;
        QString marks;
        for (int i = 0; i < columns.size(); ++i) {
            names += QStringLiteral(", ") + quoted(columns.at(i));
            marks += QStringLiteral(", ?%1").arg(i + 2);
        }
        return QStringLiteral("INSERT INTO main.%1 (rowid%2) VALUES (?1%3)").arg(quoted(table), names, marks);
    }

    // Uses the same parameter numbering as insertSql, so PackedRow::bind starting at 2 serves both
    // statements.
    static QString updateSql(const QString& table, const QStringList& columns)
    {
        QStringList assignments;
        for (int i = 0; i < columns.size(); ++i)
            assignments << QStringLiteral("%1 = ?%2").arg(quoted(columns.at(i))).arg(i + 2);
        return QStringLiteral("UPDATE main.%1 SET %2 WHERE rowid = ?1").arg(quoted(table), assignments.join(QStringLiteral(", ")));
    }

    QStringList columns;
    SqliteStatement read;
    SqliteStatement remove;
    SqliteStatement insert;
    SqliteStatement update;
};

class Tables
{
public:
    explicit Tables(sqlite3* connection) : m_connection(connection) {}
    TableAccess& of(const QString& table)
    {
        // The hash creates an empty pointer for an unseen name, which marks a table whose
        // statements are not prepared yet.
        auto& access = m_tables[table];
        if (!access)
            access = std::make_shared<TableAccess>(m_connection, table);
        return *access;
    }

private:
    sqlite3* m_connection;
    QHash<QString, std::shared_ptr<TableAccess>> m_tables;
};

QByteArray readRow(TableAccess& access, qint64 key)
{
    access.read.bind(1, key);
    // A missing row gives a null QByteArray, which matches() treats as an absent row. reset allows
    // the next key to be read.
    const QByteArray packed = access.read.step() ? access.read.blob(0) : QByteArray();
    access.read.reset();
    return packed;
}

// A row named as a handler knows it: a course by its picture's name, a result by dog and course.
QString rowName(const QStringList& columns, const HistoryRow& row, const QByteArray& packed)
{
    // A failed unpack or an unknown column gives an empty string instead of throwing, since this
    // only builds a message.
    const auto values = PackedRow::unpack(packed);
    auto value = [&](const QString& column) {
        const int at = columns.indexOf(column);
        return values && at >= 0 && at < values->size() ? PackedRow::text(values->at(at)) : QString();
    };
    if (row.table == QLatin1String("Courses")) {
        const QString name = QFileInfo(value(QStringLiteral("Filename"))).completeBaseName();
        return name.isEmpty() ? QStringLiteral("the course numbered %1").arg(row.key)
                              : QStringLiteral("the course \"%1\"").arg(name);
    }
    if (row.table == QLatin1String("DogData"))
        return QStringLiteral("the result of \"%1\" on \"%2\"")
            .arg(value(QStringLiteral("Dog_name")), QFileInfo(value(QStringLiteral("Filename"))).completeBaseName());
    if (row.table == QLatin1String("Dogs"))
        return QStringLiteral("the dog \"%1\"").arg(value(QStringLiteral("Name")));
    return QStringLiteral("a row of %1").arg(row.table);
}

// Why the row is not as the entry expects it, naming the row and the first field that differs.
QString howItChanged(const QStringList& columns, const HistoryRow& row, const QByteArray& expected,
                     bool expectedIsDigest)
{
    // A null current row means deleted. A null expected row means the entry expects no row.
    if (row.current.isNull())
        return QStringLiteral("%1 was deleted since").arg(rowName(columns, row, expected));
    if (expected.isNull())
        return QStringLiteral("%1 was added since under the same number").arg(rowName(columns, row, row.current));
    const QString name = rowName(columns, row, row.current);
    if (expectedIsDigest)
        return QStringLiteral("%1 was changed since it was added").arg(name);
    const auto now = PackedRow::unpack(row.current);
    const auto then = PackedRow::unpack(expected);
    if (!now || !then)
        throw damaged();
    // The loop stops at the shortest of the three lengths. real is compared only where the type is
    // 2.
    for (int i = 0; i < columns.size() && i < now->size() && i < then->size(); ++i) {
        const PackedRow::Value& a = now->at(i);
        const PackedRow::Value& b = then->at(i);
        if (a.type != b.type || a.integer != b.integer || a.bytes != b.bytes
            || (a.type == 2 && a.real != b.real))
            return QStringLiteral("%1 was changed since: its %2 is \"%3\", not \"%4\"")
                .arg(name, columns.at(i), PackedRow::text(a), PackedRow::text(b));
    }
    // Reached when no shared field differs, for example when only the number of values does.
    return QStringLiteral("%1 was changed since").arg(name);
}

bool matches(const HistoryRow& row, const QByteArray& expected, bool expectedIsDigest)
{
    // Absent on both sides is a match; absent on exactly one side is not. For a digest, the
    // current row's digest is compared with the stored one.
    if (expected.isNull() || row.current.isNull())
        return expected.isNull() && row.current.isNull();
    return expectedIsDigest ? PackedRow::digest(row.current) == expected : row.current == expected;
}

// A null target deletes the row. Otherwise the row is inserted if it is absent now, or updated if
// it exists. A value count other than the column count is treated as damage.
void writeRow(TableAccess& access, const HistoryRow& row, const QByteArray& target)
{
    if (target.isNull()) {
        access.remove.bind(1, row.key);
        access.remove.run();
        return;
    }
    const auto values = PackedRow::unpack(target);
    if (!values || values->size() != access.columns.size())
        throw damaged();
    SqliteStatement& write = row.current.isNull() ? access.insert : access.update;
    write.bind(1, row.key);
    PackedRow::bind(write.handle(), 2, *values);
    write.run();
}

QVector<HistoryRow> rowsOf(sqlite3* connection, qint64 entry)
{
    SqliteStatement query(connection, QStringLiteral("SELECT Seq, TableName, RowKey, Before, After, AfterForm "
                                                     "FROM HistoryRows WHERE EntryId = ?1 ORDER BY Seq"));
    query.bind(1, entry);
    QVector<HistoryRow> rows;
    const QStringList tables = HistorySchema::trackedTables();
    while (query.step()) {
        HistoryRow row;
        row.seq = query.integer(0);
        row.table = query.text(1);
        row.key = query.integer(2);
        row.before = query.blob(3);
        row.after = query.blob(4);
        row.afterIsDigest = query.integer(5) == 1;
        // AfterForm 2 stores only the differing values, so they are laid over Before to give the
        // whole row.
        if (query.integer(5) == 2) {
            const auto whole = PackedRow::applyDelta(row.before, row.after);
            if (!whole)
                throw damaged();
            row.after = *whole;
        }
        // Untracked tables and records with neither side are refused as damage rather than
        // written.
        if (!tables.contains(row.table) || (row.before.isNull() && row.after.isNull()))
            throw damaged();
        rows << row;
    }
    return rows;
}

// Undo walks pictures by descending Seq, so later changes to the same file are unwound first. Each
// successful move is recorded, so a failed transaction can reverse it. A picture that cannot be
// brought back is reported only when undoing.
void movePictures(sqlite3* connection, qint64 entry, Direction direction, QVector<Move>& moves, Outcome& outcome)
{
    SqliteStatement query(connection, QStringLiteral("SELECT Original, KeptBefore, KeptAfter FROM HistoryPictures "
                                                     "WHERE EntryId = ?1 ORDER BY Seq %1")
                                          .arg(direction == Direction::Undo ? QStringLiteral("DESC") : QString()));
    query.bind(1, entry);
    while (query.step()) {
        const QString original = query.text(0);
        // Undo: the change's picture goes aside as "after" and the one it replaced comes back.
        const QString putAside = direction == Direction::Undo ? query.text(2) : query.text(1);
        const QString bringBack = direction == Direction::Undo ? query.text(1) : query.text(2);
        if (QFileInfo::exists(original) && ReplacedPictures::move(original, putAside))
            moves << Move{original, putAside};
        if (ReplacedPictures::move(bringBack, original))
            moves << Move{bringBack, original};
        else if (direction == Direction::Undo)
            outcome.picturesGone << original;
    }
}

void applyEntry(sqlite3* connection, qint64 entry, Direction direction, QVector<Move>& moves, Outcome& outcome)
{
    Tables tables(connection);
    SqliteStatement header(connection, QStringLiteral("SELECT Description, Undone FROM HistoryEntries WHERE EntryId = ?1"));
    header.bind(1, entry);
    if (!header.step())
        throw AppError(HistoryUnusable, QStringLiteral("That change is no longer in the history."));
    const QString description = header.text(0);
    const bool undone = header.integer(1) != 0;
    // The entry's state must oppose the direction: Undone 1 with an undo is refused, and so is
    // Undone 0 with a redo.
    if (undone == (direction == Direction::Undo))
        throw AppError(HistoryUnusable, direction == Direction::Undo
                                            ? QStringLiteral("\"%1\" is undone already.").arg(description)
                                            : QStringLiteral("\"%1\" is not undone, so there is nothing to redo.").arg(description));
    // Several entries undone together show the course of the last, the one chosen.
    outcome.entry = entry;
    outcome.description = description;
    outcome.courseId = 0;
    outcome.resultKey = 0;

    QVector<HistoryRow> rows = rowsOf(connection, entry);
    // An undo unwinds the rows in the reverse of the order the change wrote them.
    if (direction == Direction::Undo)
        std::reverse(rows.begin(), rows.end());
    // Every row is checked before any row is written, so a refusal happens before anything in the
    // library is touched.
    for (HistoryRow& row : rows) {
        TableAccess& access = tables.of(row.table);
        row.current = readRow(access, row.key);
        const bool undo = direction == Direction::Undo;
        const QByteArray& expected = undo ? row.after : row.before;
        const bool digest = undo && row.afterIsDigest;
        if (!matches(row, expected, digest))
            throw AppError(ChangedSince,
                           QStringLiteral("\"%1\" cannot be %2: %3, perhaps by another program. Nothing was %2.")
                               .arg(description, undo ? QStringLiteral("undone") : QStringLiteral("redone"),
                                    howItChanged(access.columns, row, expected, digest)));
        // The first course row and the first result row met in walk order are the ones shown.
        if (row.table == QLatin1String("Courses") && !outcome.courseId)
            outcome.courseId = row.key;
        if (row.table == QLatin1String("DogData") && !outcome.resultKey)
            outcome.resultKey = row.key;
    }
    // Rows removed first, so that a row put back never meets one the entry took away.
    SqliteStatement keepAdded(connection, QStringLiteral("UPDATE HistoryRows SET After = ?3, AfterForm = 0 "
                                                         "WHERE EntryId = ?1 AND Seq = ?2"));
    for (const HistoryRow& row : std::as_const(rows)) {
        const QByteArray& target = direction == Direction::Undo ? row.before : row.after;
        // This pass handles only rows that must end absent; the second loop writes the rest.
        if (!target.isNull())
            continue;
        if (row.afterIsDigest) {
            // The row the change added goes: the entry now keeps its values for a redo.
            keepAdded.bind(1, entry);
            keepAdded.bind(2, row.seq);
            keepAdded.bind(3, row.current);
            keepAdded.run();
        }
        writeRow(tables.of(row.table), row, target);
    }
    for (const HistoryRow& row : std::as_const(rows)) {
        const QByteArray& target = direction == Direction::Undo ? row.before : row.after;
        if (!target.isNull())
            writeRow(tables.of(row.table), row, target);
    }
    // Marked only after every row is written, inside the same transaction.
    SqliteStatement mark(connection, QStringLiteral("UPDATE HistoryEntries SET Undone = ?2 WHERE EntryId = ?1"));
    mark.bind(1, entry);
    mark.bind(2, qint64(direction == Direction::Undo ? 1 : 0));
    mark.run();
    // Pictures move after the rows. File moves are outside the database, so moves records them for
    // the rollback.
    movePictures(connection, entry, direction, moves, outcome);
}

// The library's connection, when its history can be used. Throws AppError saying why not.
sqlite3* usableConnection(const QSqlDatabase& db)
{
    sqlite3* connection = sqliteConnection(db);
    if (!connection)
        throw AppError(3709, QStringLiteral("The library is not open."));
    const QString problem = HistorySchema::problem(connection);
    if (!problem.isEmpty())
        throw unusable(problem);
    return connection;
}

template <typename Work>
Outcome inOneTransaction(const QSqlDatabase& db, Work&& work)
{
    sqlite3* connection = usableConnection(db);
    // A zero result means a transaction is already open on this connection, such as a change being
    // written. The undo is refused rather than nested in it.
    if (!sqlite3_get_autocommit(connection))
        throw AppError(HistoryUnusable, QStringLiteral("A change is being written; undo once it is done."));
    // IMMEDIATE takes the write lock at once, so rows checked by applyEntry cannot be changed by
    // another connection before they are written.
    SqliteStatement::exec(connection, QStringLiteral("BEGIN IMMEDIATE"));
    QVector<Move> moves;
    Outcome outcome;
    try {
        work(connection, moves, outcome);
        SqliteStatement::exec(connection, QStringLiteral("COMMIT"));
    } catch (const AppError&) {
        // Called directly, so a failed ROLLBACK cannot throw over the original error. Moves are
        // reversed newest first, so a file moved twice ends where it began.
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
        for (auto move = moves.crbegin(); move != moves.crend(); ++move)
            ReplacedPictures::move(move->second, move->first);
        throw;
    }
    return outcome;
}

}

Outcome undo(const QSqlDatabase& db, qint64 entry)
{
    return inOneTransaction(db, [&](sqlite3* connection, QVector<Move>& moves, Outcome& outcome) {
        applyEntry(connection, entry, Direction::Undo, moves, outcome);
    });
}

Outcome redo(const QSqlDatabase& db, qint64 entry)
{
    return inOneTransaction(db, [&](sqlite3* connection, QVector<Move>& moves, Outcome& outcome) {
        applyEntry(connection, entry, Direction::Redo, moves, outcome);
    });
}

Outcome undoBackTo(const QSqlDatabase& db, qint64 entry)
{
    return inOneTransaction(db, [&](sqlite3* connection, QVector<Move>& moves, Outcome& outcome) {
        // Collects the done entries from the chosen one on, newest first. For entry 5, with 5, 6
        // and 8 done and 7 undone, this gives 8, 6, 5. The outcome then describes entry 5, the
        // last one applied.
        SqliteStatement newer(connection, QStringLiteral("SELECT EntryId FROM HistoryEntries WHERE EntryId >= ?1 "
                                                         "AND Undone = 0 ORDER BY EntryId DESC"));
        newer.bind(1, entry);
        QVector<qint64> entries;
        while (newer.step())
            entries << newer.integer(0);
        if (entries.isEmpty())
            throw AppError(HistoryUnusable, QStringLiteral("There is nothing to undo back to that change."));
        for (qint64 each : std::as_const(entries))
            applyEntry(connection, each, Direction::Undo, moves, outcome);
    });
}

Outcome stepOfWindow(const QSqlDatabase& db, const QString& window, bool redo)
{
    // The entry is found outside the transaction. applyEntry checks Undone again inside it, so a
    // change in between is refused instead of applied twice.
    sqlite3* connection = usableConnection(db);
    const qint64 entry = redo ? HistoryEntries::oldestUndone(connection, window)
                              : HistoryEntries::latestDone(connection, window);
    if (entry == 0)
        return Outcome();
    // The parameter redo hides the function, hence the qualified name.
    return redo ? HistoryUndo::redo(db, entry) : undo(db, entry);
}

}
