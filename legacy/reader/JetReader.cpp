// kestrova-jet-reader: reads a library of the earlier Windows program (a Jet 3, Jet 4 or ACE
// database) through libmdb and writes what it holds to standard output as framed records (see
// legacy/ReaderFrames.h). It runs as a child of Kestrova, under limits of memory and processor
// time, because libmdb is not safe on damaged files: a file that makes it crash takes this
// process down, never Kestrova.
//
//     kestrova-jet-reader FILE --tables        the names of the file's tables
//     kestrova-jet-reader FILE TABLE...        every column and row of those tables
//
// Exit status: 0 read whole, 2 wrong arguments, 3 the file or a table could not be read (an
// error record says why).
#include "app/ReaderChild.h"
#include "legacy/ReaderFrames.h"
#include "legacy/reader/LongValue.h"

#include <glib.h>
// libmdb includes GLib inside extern "C": GLib's own header comes first.
#include <mdbtools.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Enough for any real memo or text of the earlier program; a longer value is reported, not cut.
constexpr size_t BindSize = 1 << 20;
// The stored bytes of a memo or OLE value read at most: a memo's text has at least half as many.
constexpr size_t LongValueLimit = 2 * BindSize;
constexpr rlim_t MemoryLimit = rlim_t(1024) * 1024 * 1024;
constexpr rlim_t ProcessorSeconds = 600;

ChildFrameWriter out;

int fail(const std::string& message)
{
    out.begin(ReaderFrames::Error);
    out.add(message);
    out.end();
    std::fflush(stdout);
    return 3;
}

// Jet keeps a date as days since 30 December 1899, the time of day as the fraction, which counts
// forwards from midnight also for days before 1899 (-1.25 is 29 December 1899, 06:00). Worked out
// here in whole days, so that years before 1900 and the year 9999 come out as they are.
std::string jetDate(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3e6)
        return std::string();
    double days = std::trunc(value);
    long long seconds = std::llround(std::fabs(value - days) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += value < 0 ? -1 : 1;
    }
    // Civil date of a day count (from 1 March of year 0, so that leap days come last): day 0 of
    // the count below is 1 January 1970, 25569 days after Jet's day 0.
    const long long z = (long long)days - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

double littleEndianDouble(const unsigned char* bytes)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void listTables(MdbHandle* mdb)
{
    out.begin(ReaderFrames::TableList);
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            out.add(entry->object_name);
    }
    out.end();
}

MdbCatalogEntry* findTable(MdbHandle* mdb, const char* name)
{
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && g_ascii_strcasecmp(entry->object_name, name) == 0)
            return entry;
    }
    return nullptr;
}

std::string tableNames(MdbHandle* mdb)
{
    std::string names;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        names += names.empty() ? "" : ", ";
        names += entry->object_name;
    }
    return names.empty() ? std::string("none") : names;
}

struct BoundColumn
{
    MdbColumn* column;
    std::vector<char> buffer;
    int length = 0;
};

// Text, memo, OLE and binary values are of any length: they are read here, from the row's own
// account of where each value lies, checked against the row. libmdb would take a damaged row's
// lengths as they are (one below zero included) and read past the value, or past the page. Dates
// are worked out here as well (jetDate); values of the other types, all of a fixed size, are
// libmdb's to convert.
bool readHere(const MdbColumn* column)
{
    switch (column->col_type) {
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_OLE:
    case MDB_BINARY:
    case MDB_DATETIME:
        return true;
    default:
        return false;
    }
}

// Where the row just fetched lies on the page at hand and where each of its values lies in it
// (libmdb's own fetch has found the same): empty, or why the row cannot be read.
std::string placeRow(MdbTableDef* table, std::vector<MdbField>& fields, int& start, size_t& length)
{
    MdbHandle* mdb = table->entry->mdb;
    if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row) - 1, &start, &length) != 0)
        return "its place on its page is damaged";
    start &= 0x1FFF; // the row's flags are in the high bits
    if (mdb_crack_row(table, start, length, fields.data()) < 0)
        return "its place on its page is damaged";
    return std::string();
}

// Converts a stored text to UTF-8 as a bound column's is and adds it to the frame: empty, or why
// it cannot be had whole.
std::string addText(MdbHandle* mdb, const char* stored, size_t length, std::vector<char>& text)
{
    // UTF-8 takes at most three bytes for each byte of the stored text (a Jet 3 code page's euro
    // sign), so the text is never cut for want of room.
    text.resize(std::max(BindSize, length * 3 + 1));
    const size_t converted = size_t(std::max(0, mdb_unicode2ascii(mdb, stored, length, text.data(), text.size())));
    if (converted >= BindSize - 1)
        return LongValue::TooLong;
    // The text a bound column gives ends at a NUL: one inside would cut it short.
    if (strnlen(text.data(), converted) != converted)
        return "it holds a NUL character";
    out.add(text.data(), converted);
    return std::string();
}

// Reads the value of one column of the row just fetched and adds it to the frame: empty, or why
// the value cannot be read whole (then the row is sent as not read).
std::string addValue(MdbHandle* mdb, BoundColumn& bound, const MdbField& field, int rowStart, size_t rowLength,
                     std::string& longValue, std::vector<char>& text)
{
    MdbColumn* column = bound.column;
    if (column->col_type != MDB_BOOL && field.is_null) {
        out.addLength(ReaderFrames::NullLength);
        return std::string();
    }
    if (!readHere(column)) {
        if (size_t(bound.length) >= BindSize - 1)
            return LongValue::TooLong;
        out.add(bound.buffer.data(), size_t(bound.length));
        return std::string();
    }
    if (field.siz < 0 || field.start < rowStart || size_t(field.start) + size_t(field.siz) > size_t(rowStart) + rowLength)
        return "it lies outside its row";
    const char* value = reinterpret_cast<const char*>(mdb->pg_buf) + field.start;
    switch (column->col_type) {
    case MDB_DATETIME:
        if (field.siz != 8)
            return "it is not a date";
        out.add(jetDate(littleEndianDouble(mdb->pg_buf + field.start)));
        return std::string();
    case MDB_TEXT:
        return addText(mdb, value, size_t(field.siz), text);
    case MDB_BINARY:
        out.add(value, size_t(field.siz));
        return std::string();
    case MDB_OLE: {
        const std::string why = LongValue::read(mdb, field.start, field.siz, LongValueLimit, longValue);
        if (why.empty())
            out.add(longValue);
        return why;
    }
    default: { // MDB_MEMO
        const std::string why = LongValue::read(mdb, field.start, field.siz, LongValueLimit, longValue);
        if (!why.empty())
            return why;
        return addText(mdb, longValue.data(), longValue.size(), text);
    }
    }
}

int readTable(MdbHandle* mdb, const char* name)
{
    MdbCatalogEntry* entry = findTable(mdb, name);
    if (!entry)
        return fail(std::string("The file has no table named \"") + name + "\" (its tables: " + tableNames(mdb) + ").");
    MdbTableDef* table = mdb_read_table(entry);
    if (!table)
        return fail(std::string("The table \"") + name + "\" could not be read.");
    if (!mdb_read_columns(table)) {
        mdb_free_tabledef(table);
        return fail(std::string("The columns of the table \"") + name + "\" could not be read.");
    }

    std::vector<BoundColumn> columns(table->num_cols);
    out.begin(ReaderFrames::Table);
    out.add(entry->object_name);
    out.add(std::to_string(table->num_rows));
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        BoundColumn& bound = columns[i];
        bound.column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        // Values of a fixed size are libmdb's to convert; the others are read below (readHere).
        if (!readHere(bound.column)) {
            bound.buffer.assign(BindSize, 0);
            mdb_bind_column(table, int(i + 1), bound.buffer.data(), &bound.length);
        }
        out.add(bound.column->name);
        out.add(std::to_string(bound.column->col_type));
    }
    out.end();

    mdb_rewind_table(table);
    unsigned long rows = 0;
    // Room for as many columns as a table can have, made once: the rows are many.
    std::vector<MdbField> fields(std::max<size_t>(256, columns.size()));
    std::string longValue;
    std::vector<char> text(BindSize);
    while (mdb_fetch_row(table)) {
        ++rows;
        int rowStart = 0;
        size_t rowLength = 0;
        std::string why = placeRow(table, fields, rowStart, rowLength);
        out.begin(ReaderFrames::Row);
        for (size_t i = 0; i < columns.size() && why.empty(); ++i) {
            why = addValue(mdb, columns[i], fields[i], rowStart, rowLength, longValue, text);
            if (why == LongValue::TooLong)
                why = "its column \"" + std::string(columns[i].column->name) + "\" holds more than a million bytes";
            else if (!why.empty())
                why = "the value of its column \"" + std::string(columns[i].column->name) + "\" is damaged (" + why + ")";
        }
        if (why.empty()) {
            out.end();
        } else {
            out.begin(ReaderFrames::BadRow);
            out.add(std::to_string(rows));
            out.add(why);
            out.end();
        }
    }
    out.begin(ReaderFrames::TableEnd);
    out.add(std::to_string(rows));
    out.end();
    mdb_free_tabledef(table);
    return 0;
}

}

int main(int argc, char** argv)
{
    limitChildResources(MemoryLimit, ProcessorSeconds);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE --tables | FILE TABLE...\n", argv[0]);
        return 2;
    }
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb)
        return fail("The file is not a database that can be read, or it is damaged.");
    mdb_set_bind_size(mdb, BindSize);
    int status = 0;
    if (!mdb_read_catalog(mdb, MDB_ANY)) {
        status = fail("The list of the file's tables could not be read: it is damaged.");
    } else if (std::strcmp(argv[2], "--tables") == 0) {
        listTables(mdb);
    } else {
        for (int i = 2; i < argc && status == 0; ++i)
            status = readTable(mdb, argv[i]);
    }
    mdb_close(mdb);
    std::fflush(stdout);
    return status;
}
