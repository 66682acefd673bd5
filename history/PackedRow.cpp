/*
 * Turns a row's SQLite values into one byte string and back, keeping each value's type and bytes.
 * pack reads sqlite3_value pointers and unpack parses the bytes into Value records, which bind
 * hands to a statement's parameters and text turns into readable strings. delta and applyDelta
 * work on two packs of one row of the same column count: delta writes a lone zero byte for each
 * unchanged value, and applyDelta takes the value from before wherever it meets one. digest gives
 * a fixed-size fingerprint of a pack.
 */
#include "history/PackedRow.h"

#include <QCryptographicHash>

#include <sqlite3.h>

#include <cstring>

namespace PackedRow {

namespace {

// Seven bits per byte, low group first, high bit set on every byte but the last: 300 gives 0xAC
// then 0x02, and 0 still writes one 0x00 byte.
void appendVarint(QByteArray& out, quint64 number)
{
    do {
        char byte = char(number & 0x7f);
        number >>= 7;
        if (number)
            byte = char(byte | 0x80);
        out.append(byte);
    } while (number);
}

// Reads at most ten bytes (shifts 0 to 63) and moves at past them; false when the input ends first
// or the tenth byte still has its high bit set.
bool readVarint(const QByteArray& in, qsizetype& at, quint64& number)
{
    number = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= in.size())
            return false;
        const auto byte = quint8(in.at(at++));
        number |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

}

QByteArray pack(int count, sqlite3_value** values)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        sqlite3_value* value = values[i];
        const int type = sqlite3_value_type(value);
        // The type byte is SQLite's code from 1 to 5; a NULL writes only this byte.
        out.append(char(type));
        switch (type) {
        case SQLITE_INTEGER: {
            const qint64 number = sqlite3_value_int64(value);
            // Zig-zag moves the sign into bit 0 so small negatives stay short: 0 gives 0, -1 gives
            // 1, 1 gives 2, -2 gives 3.
            appendVarint(out, (quint64(number) << 1) ^ quint64(number >> 63));
            break;
        }
        case SQLITE_FLOAT: {
            const double real = sqlite3_value_double(value);
            char bytes[sizeof real];
            // The double's eight bytes are copied as held in memory, so -0.0 and NaN payloads come
            // back unchanged.
            std::memcpy(bytes, &real, sizeof real);
            out.append(bytes, sizeof real);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The pointer is fetched before sqlite3_value_bytes, so the byte count is that of the
            // form the pointer was fetched in.
            const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                                    : sqlite3_value_blob(value);
            const int size = sqlite3_value_bytes(value);
            appendVarint(out, quint64(size));
            // A zero-length value may come with a null pointer, so only its length 0 is written.
            if (size > 0)
                out.append(static_cast<const char*>(bytes), size);
            break;
        }
        default:
            break;
        }
    }
    if (out.isNull())
        out = QByteArray("", 0); // a row of no columns is still a row, never NULL
    return out;
}

namespace {

void appendValue(QByteArray& out, const Value& value)
{
    // Same encoding as pack, from a Value; type 0 (as before) writes only its type byte.
    out.append(char(value.type));
    switch (value.type) {
    case SQLITE_INTEGER:
        appendVarint(out, (quint64(value.integer) << 1) ^ quint64(value.integer >> 63));
        break;
    case SQLITE_FLOAT: {
        char bytes[sizeof value.real];
        std::memcpy(bytes, &value.real, sizeof value.real);
        out.append(bytes, sizeof value.real);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        appendVarint(out, quint64(value.bytes.size()));
        out.append(value.bytes);
        break;
    default:
        break;
    }
}

bool same(const Value& a, const Value& b)
{
    if (a.type != b.type)
        return false;
    // Reals compare bitwise, so 0.0 and -0.0 differ and a NaN equals itself, matching a
    // byte-for-byte change.
    if (a.type == SQLITE_FLOAT)
        return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
    // Fields a type leaves unused keep their defaults on both sides, so comparing all of them is
    // enough.
    return a.integer == b.integer && a.bytes == b.bytes;
}

}

QByteArray delta(const QByteArray& before, const QByteArray& after)
{
    const auto then = unpack(before);
    const auto now = unpack(after);
    if (!then || !now || then->size() != now->size())
        return after; // not of one table's shape: kept whole
    // Started as an empty but non-null array so that, like pack, a row with no columns still gives
    // a value rather than NULL.
    QByteArray out("", 0);
    for (int i = 0; i < now->size(); ++i) {
        // Before (1, 'a', 2.5) and after (1, 'b', 2.5) give a zero byte, the text 'b', then a zero
        // byte.
        if (same(then->at(i), now->at(i)))
            out.append(char(0));
        else
            appendValue(out, now->at(i));
    }
    return out;
}

std::optional<QByteArray> applyDelta(const QByteArray& before, const QByteArray& delta)
{
    const auto then = unpack(before);
    // Only the delta may hold type 0; before must be a whole row.
    const auto changes = unpack(delta, true);
    if (!then || !changes || then->size() != changes->size())
        return std::nullopt;
    QByteArray out("", 0);
    for (int i = 0; i < changes->size(); ++i)
        appendValue(out, changes->at(i).type == 0 ? then->at(i) : changes->at(i));
    return out;
}

// Reads a type byte and its payload until the end; an unknown type, a cut varint or real, or a
// length past the end gives nullopt, and empty input gives an empty vector.
std::optional<QVector<Value>> unpack(const QByteArray& packed, bool asBeforeAllowed)
{
    QVector<Value> values;
    qsizetype at = 0;
    while (at < packed.size()) {
        Value value;
        value.type = quint8(packed.at(at++));
        quint64 number = 0;
        switch (value.type) {
        case SQLITE_INTEGER:
            if (!readVarint(packed, at, number))
                return std::nullopt;
            // Undoes the zig-zag: 3 gives 1 ^ -1, which is -2.
            value.integer = qint64(number >> 1) ^ -qint64(number & 1);
            break;
        case SQLITE_FLOAT:
            if (packed.size() - at < qsizetype(sizeof value.real))
                return std::nullopt;
            std::memcpy(&value.real, packed.constData() + at, sizeof value.real);
            at += sizeof value.real;
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            // The length is checked against the bytes left before any copy.
            if (!readVarint(packed, at, number) || number > quint64(packed.size() - at))
                return std::nullopt;
            value.bytes = QByteArray(packed.constData() + at, qsizetype(number));
            at += qsizetype(number);
            break;
        case SQLITE_NULL:
            break;
        // Type 0 is accepted only in deltas.
        case 0:
            if (!asBeforeAllowed)
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
        values << value;
    }
    return values;
}

void bind(sqlite3_stmt* statement, int first, const QVector<Value>& values)
{
    // Parameters are numbered from first on; SQLITE_TRANSIENT has SQLite copy the bytes, and NULL
    // and type 0 bind NULL.
    for (int i = 0; i < values.size(); ++i) {
        const Value& value = values.at(i);
        const int index = first + i;
        switch (value.type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(statement, index, value.integer);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(statement, index, value.real);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(statement, index, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(statement, index, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_bind_null(statement, index);
            break;
        }
    }
}

QString text(const Value& value)
{
    switch (value.type) {
    case SQLITE_INTEGER:
        return QString::number(value.integer);
    case SQLITE_FLOAT:
        return QString::number(value.real);
    case SQLITE_TEXT:
        return QString::fromUtf8(value.bytes);
    case SQLITE_BLOB:
        // A blob shows only its size, such as "(12 bytes)"; NULL gives an empty string.
        return QStringLiteral("(%1 bytes)").arg(value.bytes.size());
    default:
        return QString();
    }
}

QByteArray digest(const QByteArray& packed)
{
    // SHA-1, so every digest is 20 bytes whatever the row's size.
    return QCryptographicHash::hash(packed, QCryptographicHash::Sha1);
}

}
