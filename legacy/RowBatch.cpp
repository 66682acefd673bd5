/*
 * Keeps all values of all rows in one byte string. Each field records its offset and length, and
 * each row records the index of its first field, so there is no allocation per value.
 */
#include "legacy/RowBatch.h"

void RowBatch::add(const LegacyReader::Row& row)
{
    m_rowStarts.push_back(m_fields.size());
    for (int column = 0; column < row.size(); ++column) {
        // A NULL keeps its negative length and adds no bytes.
        m_fields.push_back({m_bytes.size(), row.length(column)});
        if (!row.isNull(column))
            m_bytes.append(row.data(column), size_t(row.length(column)));
    }
}

void RowBatch::clear()
{
    m_bytes.clear();
    m_fields.clear();
    m_rowStarts.clear();
}

void RowBatch::view(int row, LegacyReader::Row& into) const
{
    const size_t first = m_rowStarts[size_t(row)];
    // The last row's fields run to the end of m_fields.
    const size_t end = size_t(row) + 1 < m_rowStarts.size() ? m_rowStarts[size_t(row) + 1] : m_fields.size();
    into.clear();
    for (size_t i = first; i < end; ++i)
        into.append(m_fields[i].length < 0 ? nullptr : m_bytes.data() + m_fields[i].offset, m_fields[i].length);
}
