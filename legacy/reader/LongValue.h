#pragma once

#include <glib.h>
// libmdb includes GLib inside extern "C": GLib's own header comes first.
#include <mdbtools.h>

#include <cstddef>
#include <string>

// Memo and OLE values: a 12-byte header in the row (the value's length, how it is kept, where),
// then the value itself in the row, in a row of a page of its own, or in a chain of such rows.
// libmdb reads them without holding the pieces to the length the header gives, so a damaged
// chain comes out cut short, repeated or empty without a word. They are read here whole or not
// at all.
namespace LongValue {

// Reads the value whose field is `size` bytes at `start` of the page at hand (mdb->pg_buf) into
// `bytes`; one kept on other pages is read only up to `limit` bytes (TooLong). Returns an empty text when `bytes` holds the whole value, otherwise
// why it does not, as a clause ("it holds 8000 bytes where its length says 9574"). The page at hand
// is left as it was.
std::string read(MdbHandle* mdb, int start, int size, size_t limit, std::string& bytes);

// What read() returns for a value longer than its limit.
extern const char* const TooLong;

}
