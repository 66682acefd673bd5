#pragma once

#include "app/AppError.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>

class StatementWatch;

// A client-side, static record set with optimistic locking: the rows of a query are read when it
// opens, the current row can be edited in place, and an edit reaches the database when the row is
// left or updateBatch() runs. Rows are found again for writing by the values they were read with,
// so a row changed underneath gives the optimistic-lock error instead of a silent overwrite. A write
// that cannot be committed (another program reading the file holds it) is undone whole and stays
// pending, to be tried again.
//
// Every operation that cannot be done throws AppError with a number and a description that can be
// shown to the user as they stand.
class Recordset : public QObject
{
    Q_OBJECT

public:
    // AbsolutePosition without a current row.
    static constexpr int PositionUnknown = -1;
    static constexpr int PositionBeforeFirst = -2;
    static constexpr int PositionAfterLast = -3;

    // The failure of a statement refused because it would do more than read.
    static constexpr long StatementRefused = 3219;
    // The failures of a statement whose reading was stopped by its progress, and of one that
    // would read more than the ceiling allows.
    static constexpr long ReadingStopped = 3712;
    static constexpr long ReadingTooLarge = 7;
    // Whether a write failed only because another program holds the file (SQLite's BUSY or
    // LOCKED): the write was undone and stays pending, and the same write succeeds once the
    // other program lets go.
    static bool heldByAnotherProgram(const AppError& error) { return error.number() == 5 || error.number() == 6; }

    // What one statement may read into the set. Beyond it the reading stops and the set stays
    // closed: a typed statement may go on for ever.
    struct Ceiling
    {
        qint64 rows = 1000000;
        qint64 bytes = qint64(256) << 20; // the rows as held in memory, all told
        int valueBytes = 16 << 20;        // any one text or blob, also one the statement makes on its way
    };

    // Asked every thousand steps of SQLite's work while a statement is read, with the rows read so
    // far: whether to go on. It may run the event loop (to show progress and a Stop); false stops the reading.
    using ReadingProgress = std::function<bool(qint64 rowsRead)>;

    explicit Recordset(QObject* parent = nullptr);

    void setCeiling(const Ceiling& ceiling);

    // Called by open() and requery() with the first row as soon as it is read, before the rest:
    // lets a window start slow work for that row (its picture) while the other rows are read.
    void setFirstRowHandler(std::function<void(const QSqlRecord&)> handler);

    // How many rows open() and requery() read before they return; 0, as set at first, reads all.
    // The statement stays under way for the rest: readMoreRows() reads on, and whatever needs
    // rows not read yet reads as far as it needs (the count, the last row, and every write
    // reads them all, so that nothing is written while the statement is under way).
    void setRowsReadAtOnce(int rows);

    // For the program's own statements over one table ("select <columns> from <table> ..."), which
    // may list every row of a library of any size: the statement then gives only each row's rowid,
    // a row's values are read with those of its neighbours when first wanted, and rows not used for
    // a while are let go again (never one with a change not yet written). What is held stays small
    // however many rows there are, so no ceiling applies. A statement of another shape (a join, a
    // calculated column) is read as any other. Off at first: a typed statement is held whole,
    // within the ceiling.
    void setReadAsNeeded(bool asNeeded);
    // How many rows hold their values now (for tests and benchmarks), and at most.
    int rowsHeld() const;
    static constexpr int mostRowsHeld = 2000;

    // Runs sql on db and reads its rows; stands on the first row (or at BOF and EOF when empty).
    // A statement that cannot be run, or that returns no rows to show, leaves the set closed.
    void open(const QString& sql, const QSqlDatabase& db, const ReadingProgress& progress = {});
    bool isOpen() const;

    // Whether every row of the statement is read; readingFinished() says when that happens.
    bool allRowsRead() const;
    // Reads up to rows more of the statement's rows. Rows that cannot be read leave the set with
    // those it has, and readingCutShort() says why.
    void readMoreRows(int rows, const ReadingProgress& progress = {});
    void readAllRows(const ReadingProgress& progress = {});
    // The rows read so far: the count without reading on.
    int rowsRead() const;
    // Whether the set holds any row (reading the first one if need be).
    bool hasRows() const;

    // Reads every row first.
    int recordCount() const;
    bool bof() const;
    bool eof() const;

    // Leaving a row first writes its pending changes; a failed write keeps the row current.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // 1-based number of the current row, or one of the negative codes above.
    int absolutePosition() const;
    // Goes straight to the row at a 1-based position (after writing the row being left).
    void setAbsolutePosition(int position);

    // Identifies a row for as long as the set is open; always greater than 0.
    qint64 bookmark() const;
    void setBookmark(qint64 bookmark);

    // Appends an empty row at the end and makes it current.
    void addNew();

    // Column names in query order.
    QStringList fieldNames() const;
    bool hasField(const QString& name) const; // names compare without regard to case

    // Reads the current row's column (a null value stays null).
    QVariant field(const QString& name) const;
    // Reads a column of the row at a 1-based position without moving there: for looking ahead.
    QVariant fieldAt(int position, const QString& name) const;
    // The same by the column's 0-based place in the query, for columns that share a name.
    QVariant fieldAt(int position, int column) const;
    // Sets the current row's column; the change stays pending until written or cancelled.
    void setField(const QString& name, const QVariant& value);

    // A write about to reach the database: what it does to which columns of the current row.
    struct Write
    {
        enum class Kind { Add, Change, Delete };
        Kind kind = Kind::Change;
        QStringList columns; // the columns set or changed; empty for a delete
    };
    // Every write of a row (a move's, updateBatch's, a delete's) is handed to wrapper, which runs
    // doWrite inside a transaction of its own and may add to it (the history's entry); a failure
    // it throws undoes the write as one of the write's own would. None at first.
    using WriteWrapper = std::function<void(const Write& write, const std::function<void()>& doWrite)>;
    void setWriteWrapper(WriteWrapper wrapper);

    bool hasPendingChanges() const;
    // Whether the current row was added and is not in the database yet.
    bool currentRowIsNew() const;
    // Writes the pending changes.
    void updateBatch();
    // Discards the pending changes of the current row; a row being added is dropped.
    void cancelUpdate();
    // Removes the current row from the database at once; no row is current until the next move.
    void deleteCurrent();
    // Runs the query again and stands on its first row.
    void requery(const ReadingProgress& progress = {});

Q_SIGNALS:
    // After every change of the current row, also by opening, adding and requerying.
    void moveComplete();
    // Before a row is written; every change is allowed.
    void willChangeRecord();
    // Every row of the statement is read now (at once by open() and requery(), or later).
    void readingFinished();
    // The statement's rows after those read could not be read; why, in words for the user.
    void readingCutShort(const QString& why);

private:
    // A result column and where its values go back to.
    struct Column
    {
        QString name;        // as the query names it
        QString table;       // base table; empty for an expression
        QString tableColumn; // that table's column; empty when the query renames it (not writable)
    };

    struct Row
    {
        qint64 bookmark = 0;
        QVector<QVariant> values; // as shown, edits included
        QVector<QVariant> asRead; // as last read from or written to the database
        bool isNew = false;       // added and not yet in the database
        qint64 rowid = 0;         // read as needed: where the values are read from
        bool held = true;         // read as needed: whether values and asRead hold the row now
    };

    // Where the set stands: on m_index, before the first or after the last row, or on no row after a
    // delete (m_index is then the row that followed the deleted one).
    enum class Place { OnRow, BeforeFirst, AfterLast, AfterDelete };

    QSqlDatabase database() const;
    void requireOpen() const;
    const Row& currentRow() const;
    Row& currentRow();
    int columnIndex(const QString& name) const;
    int indexOfBookmark(qint64 bookmark) const;
    QStringList baseTables() const;
    QVector<int> changedColumns(const Row& row) const;
    // Read as needed: the statement split into what gives the keys and what reads a row's values.
    bool splitForReadingAsNeeded(const QString& statement);
    // Read as needed: makes the row at index hold its values, reading its neighbours with it.
    void holdRow(int index) const;
    void letGoOfRowsNotUsed();
    QString rowLocator(const QString& table, const Row& row, QVariantList& values) const;

    // A statement whose rows are being read.
    struct Reading
    {
        explicit Reading(const QSqlDatabase& db) : query(db) {}
        QSqlQuery query;
        int columnCount = 0;
        qint64 rowsRead = 0;
        qint64 bytesHeld = 0;
    };

    void readRows(const ReadingProgress& progress);
    // The columns of the statement as the database names them, and where they come from.
    void takeColumns(const QSqlRecord& record, const QSqlDatabase& db);
    // Reads up to limit rows (0: all) of the statement into rows; whether it may have more.
    bool fetchRows(Reading& reading, QVector<Row>& rows, int limit, const StatementWatch& watch);
    // Reads on until the set holds count rows or the statement has no more.
    void readRowsUpTo(int count) const;
    void close();
    void standOnFirst();
    void standOn(Place place, int index = -1);

    void wrapWrite(const Write& write, const std::function<void()>& doWrite);
    void writeCurrentRow();
    QVector<QVariant> insertRow(const Row& row, qint64* rowid);
    void updateRow(const Row& row);
    void deleteRow(const Row& row);

    // Read as needed: rows read from the table together.
    static constexpr int rowsReadTogether = 100;

    QString m_sql;
    QString m_connectionName;
    Ceiling m_ceiling;
    bool m_open = false;
    QVector<Column> m_columns;
    QVector<Row> m_rows; // in bookmark order: rows are only ever appended or removed
    Place m_place = Place::BeforeFirst;
    int m_index = -1;
    std::function<void(const QSqlRecord&)> m_firstRowHandler;
    int m_rowsReadAtOnce = 0;
    bool m_readAsNeeded = false;
    // While the open statement is read as needed: its table, its columns as written, and the
    // bookmarks of the rows holding values, in the order they were read.
    QString m_keyedTable;
    QString m_keyedColumns;
    QString m_keysStatement;
    std::deque<qint64> m_heldRows;
    std::unique_ptr<Reading> m_reading; // while rows are left to read
    bool m_fetching = false;            // a reading under way: one asked for meanwhile waits
    WriteWrapper m_writeWrapper;
    qint64 m_nextBookmark = 1; // never reused, so a bookmark from before a requery is refused
    Place m_placeBeforeAdd = Place::BeforeFirst;
    int m_indexBeforeAdd = -1;
};
