#include "legacy/reader/LongValue.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <set>

namespace LongValue {

const char* const TooLong = "too long";

namespace {

// The header's two high bits: the value follows in the row, or is one row of another page; with
// neither, it is a chain of rows, each beginning with where the next one is.
constexpr uint32_t InRow = 0x80000000u;
constexpr uint32_t OneRow = 0x40000000u;
constexpr uint32_t KindBits = 0xC0000000u;
constexpr unsigned char DataPage = 0x01;

uint32_t int32At(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::string number(size_t value)
{
    return std::to_string(value);
}

// The row `pageRow` points at (its page in the high three bytes, its number on the page in the low
// one): its bytes, valid until the next page is read, or why it cannot be had. The page is
// checked against the file first: libmdb would read past the end of a cut file and hand back a
// page of zeros.
std::string findRow(MdbHandle* mdb, uint32_t pageRow, const unsigned char*& row, size_t& length)
{
    const unsigned long page = pageRow >> 8;
    const unsigned int number = pageRow & 0xFF;
    struct stat file{};
    if (page == 0 || fstat(fileno(mdb->f->stream), &file) != 0
        || (unsigned long long)(page + 1) * (unsigned long long)mdb->fmt->pg_size > (unsigned long long)file.st_size)
        return "part of it would be on page " + std::to_string(page) + ", which the file does not have";
    void* pageBytes = nullptr;
    int offset = 0;
    if (mdb_find_pg_row(mdb, int(pageRow), &pageBytes, &offset, &length) != 0)
        return "part of it is not where its row says";
    const auto* bytes = static_cast<const unsigned char*>(pageBytes);
    if (bytes[0] != DataPage || number >= unsigned(mdb_get_int16(pageBytes, mdb->fmt->row_count_offset)))
        return "part of it is not where its row says";
    row = bytes + offset;
    return std::string();
}

std::string lengthDiffers(size_t held, size_t length)
{
    return "it holds " + number(held) + " bytes where its length says " + number(length);
}

}

std::string read(MdbHandle* mdb, int start, int size, size_t limit, std::string& bytes)
{
    bytes.clear();
    if (size == 0)
        return std::string();
    if (size < MDB_MEMO_OVERHEAD)
        return "it is shorter than the header such a value begins with";
    const unsigned char* field = mdb->pg_buf + start;
    const uint32_t header = int32At(field);
    const size_t length = header & ~KindBits;
    const uint32_t firstRow = int32At(field + 4);
    if ((header & KindBits) == InRow) {
        if (length != size_t(size - MDB_MEMO_OVERHEAD))
            return lengthDiffers(size_t(size - MDB_MEMO_OVERHEAD), length);
        bytes.assign(reinterpret_cast<const char*>(field + MDB_MEMO_OVERHEAD), length);
        return std::string();
    }
    if (length > limit)
        return TooLong;
    switch (header & KindBits) {
    case OneRow: {
        const unsigned char* row = nullptr;
        size_t rowLength = 0;
        const std::string why = findRow(mdb, firstRow, row, rowLength);
        if (!why.empty())
            return why;
        if (rowLength != length)
            return lengthDiffers(rowLength, length);
        bytes.assign(reinterpret_cast<const char*>(row), length);
        return std::string();
    }
    case 0: {
        // A chain that leads back to a row already read would repeat its bytes for ever.
        std::set<uint32_t> seen;
        for (uint32_t next = firstRow; next != 0;) {
            if (!seen.insert(next).second)
                return "its parts lead back to one read before, after " + number(bytes.size()) + " of its "
                       + number(length) + " bytes";
            const unsigned char* row = nullptr;
            size_t rowLength = 0;
            const std::string why = findRow(mdb, next, row, rowLength);
            if (!why.empty())
                return why;
            if (rowLength < 4)
                return "one of its parts is damaged";
            if (bytes.size() + rowLength - 4 > length)
                return "its parts hold more than the " + number(length) + " bytes its length says";
            bytes.append(reinterpret_cast<const char*>(row + 4), rowLength - 4);
            next = int32At(row);
        }
        if (bytes.size() != length)
            return lengthDiffers(bytes.size(), length);
        return std::string();
    }
    default:
        return "it is kept in a way not known";
    }
}

}
