#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

struct sqlite3_stmt;
struct sqlite3_value;

// A row's values as one blob, exactly as SQLite holds them (type and bytes), so that a row put
// back from it is the row it was taken from, byte for byte. Each value is a type byte followed by
// an integer (zig-zag varint), a real (its eight bytes) or a text or blob (varint length, bytes).
namespace PackedRow {

struct Value
{
    int type = 5; // SQLite's own: 1 integer, 2 real, 3 text, 4 blob, 5 null
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

QByteArray pack(int count, sqlite3_value** values);

// Empty when the blob is not one pack() made (a damaged history).
std::optional<QVector<Value>> unpack(const QByteArray& packed, bool asBeforeAllowed = false);

// Binds the values to the statement's parameters from first on.
void bind(sqlite3_stmt* statement, int first, const QVector<Value>& values);

// A value as a handler would read it, for messages.
QString text(const Value& value);

// A changed row's values after the change, as only the values that differ from before: the
// others are marked "as before" (type 0), which keeps an entry of a one-field edit small.
QByteArray delta(const QByteArray& before, const QByteArray& after);
// The whole row again from before and its delta; empty when either cannot be read.
std::optional<QByteArray> applyDelta(const QByteArray& before, const QByteArray& delta);

// A short fingerprint of a packed row: what an entry keeps of a row it added, which the row
// itself still holds until the entry is undone.
QByteArray digest(const QByteArray& packed);

}
