#pragma once

#include "legacy/LegacyReader.h"
#include "legacy/RowBatch.h"

#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Writes the rows of a table read from another library into one of Kestrova's two tables
// (Courses or DogData), matching columns by name without regard to case. Each column of the
// source must be one of the table's and each of the table's in the source: a column missing or
// added is refused with its name, rather than leaving values behind.
class KestrovaTableWriter
{
public:
    // Throws AppError when the columns do not match.
    KestrovaTableWriter(sqlite3* db, const QString& table, const QStringList& columns,
                        const LegacyReader::Table& source);
    ~KestrovaTableWriter();
    KestrovaTableWriter(const KestrovaTableWriter&) = delete;
    KestrovaTableWriter& operator=(const KestrovaTableWriter&) = delete;

    // For merging: a row equal in every column to one that was there before (Courses' own key
    // aside, since each library numbers its courses itself) is not written. Rows written by this
    // writer are not compared with: a source's own equal rows all come. Throws AppError.
    void setSkipEqualRows(bool skip);

    // Returns whether the row was written. Throws AppError when it cannot be.
    bool write(const LegacyReader::Row& row);

    // Writes every row of the batch, with a statement for many rows at a time: much quicker than
    // one by one for a whole table. Not for merging (equal rows are not looked for). Throws
    // AppError when a row cannot be written.
    void writeAll(const RowBatch& rows);

    // The rows one statement of writeAll writes together.
    static constexpr int RowsPerStatement = 32;

    const QString& table() const { return m_table; }

private:
    void checkSize(const LegacyReader::Row& row) const;
    // Throws AppError when the course's number in the row is not a whole number.
    void checkKey(const LegacyReader::Row& row, int source) const;
    // Binds the row's values from the parameter after `firstParameter` on.
    void bind(sqlite3_stmt* statement, int firstParameter, const LegacyReader::Row& row, bool withKey);
    void step(sqlite3_stmt* statement);

    sqlite3* m_db;
    QString m_table;
    // For each of the table's columns, the source's column it is read from.
    std::vector<int> m_sourceColumn;
    // For each of the table's columns, whether its values are bytes (stored as they are, as a
    // blob) rather than text.
    std::vector<bool> m_bytes;
    // Whether the table's first column is its own key (Courses' CourseId).
    bool m_hasKey;
    int m_sourceCount;
    QString m_sourceName;
    QString m_keyName; // the source's name of Courses' key
    bool m_skipEqual = false;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_find = nullptr;
    sqlite3_stmt* m_insertMany = nullptr; // RowsPerStatement rows; made when first needed
    QString m_insertManySql;
    QString m_findSql;
    LegacyReader::Row m_batchRow;
};
