#pragma once

#include "legacy/LegacyReader.h"

#include <string>
#include <vector>

// Rows of a table copied out of the reader's stream, so that they can be written together after
// the rows they came from are gone.
class RowBatch
{
public:
    void add(const LegacyReader::Row& row);
    void clear();
    int rowCount() const { return int(m_rowStarts.size()); }
    // Makes `into` view one of the rows, until the next add or clear.
    void view(int row, LegacyReader::Row& into) const;

private:
    struct Field
    {
        size_t offset;
        int length; // -1 for NULL
    };
    std::string m_bytes;
    std::vector<Field> m_fields;
    std::vector<size_t> m_rowStarts; // each row's first field
};
