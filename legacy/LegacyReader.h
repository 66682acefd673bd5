#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

// Reads tables of a library of the earlier Windows program through the child program
// kestrova-jet-reader, which runs libmdb under limits of memory and time: a damaged file that
// makes libmdb crash ends that process with a message here, never Kestrova.
namespace LegacyReader {

// The failure number of a reading stopped by the caller.
constexpr long Stopped = 18;

struct Column
{
    QString name;
    int type = 0; // libmdb's type number (10 text, 12 memo, 8 date, 11 OLE...)

    // Binary and OLE values are bytes of any kind, not text.
    bool holdsBytes() const { return type == 9 || type == 11; }
};

struct Table
{
    QString name;
    qint64 rowCount = 0; // as the file counts them
    QList<Column> columns;
};

// One row, valid during the call it is handed to: it views values held elsewhere.
class Row
{
public:
    void clear() { m_fields.clear(); }
    void append(const char* data, int length) { m_fields.push_back({data, length}); } // length -1: NULL

    int size() const { return int(m_fields.size()); }
    bool isNull(int column) const { return m_fields[size_t(column)].length < 0; }
    const char* data(int column) const { return m_fields[size_t(column)].data; }
    int length(int column) const { return m_fields[size_t(column)].length; } // -1 for NULL
    QByteArray bytes(int column) const; // a copy; a null QByteArray for NULL

private:
    struct Field
    {
        const char* data;
        int length;
    };
    std::vector<Field> m_fields;
};

struct Handlers
{
    std::function<void(const Table&)> table;
    std::function<void(const Row&)> row;
    // A row the file holds but that could not be read whole, in place of the row: its number in
    // its table and why.
    std::function<void(qint64 number, const QString& why)> badRow;
    // All rows of the table are sent: how many.
    std::function<void(qint64 rows)> tableEnd;
    // Asked now and then; false stops the reading (AppError Stopped).
    std::function<bool()> keepGoing;
};

// How long a reader of a file of that size may send nothing before it is ended as stuck.
std::chrono::milliseconds silenceLimit(qint64 fileBytes);

// The child program: beside the running program, where it is installed and built.
QString programPath();

// The names of the file's tables. Throws AppError saying why they cannot be read, or Stopped
// when keepGoing, asked now and then, says to stop.
QStringList tables(const QString& file, const std::function<bool()>& keepGoing = {});

// Reads every column and row of the tables, in the order given (names without regard to case).
// A handler may throw AppError: the reading stops and it is thrown on. Throws AppError when the
// file or a table cannot be read, when the reader ends without sending everything, or when libmdb
// found a page the file points to beyond its end (rows or values may then be missing unseen).
// A row the reader could not read whole comes to the badRow handler, never cut short to the row
// handler.
void read(const QString& file, const QStringList& tables, const Handlers& handlers);

}
