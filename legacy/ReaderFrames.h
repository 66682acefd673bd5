#pragma once

#include <cstdint>

// What the Jet reader's child program writes to its standard output: a series of frames, each a
// 32-bit little-endian length followed by that many bytes. A frame's first byte is its kind; the
// rest are fields, each a 32-bit little-endian length and that many bytes, NullLength for a NULL.
// Text is UTF-8; a date is "yyyy-MM-dd HH:mm:ss"; binary and OLE values are their bytes.
namespace ReaderFrames {

constexpr uint32_t NullLength = 0xFFFFFFFFu;

// The file's tables: one field per name.
constexpr char TableList = 'L';
// A table begins: its name, its number of rows as the file counts them, then for each column its
// name and libmdb's type number (as text).
constexpr char Table = 'T';
// One row: one field per column.
constexpr char Row = 'R';
// In place of a row that could not be read whole: its number (from 1) and why.
constexpr char BadRow = 'B';
// The table's rows are all sent: how many.
constexpr char TableEnd = 'E';
// The file or a table cannot be read: why, in a sentence. Nothing follows.
constexpr char Error = 'X';

}
