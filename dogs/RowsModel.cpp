/*
 * Serves rows of text to a view straight from the list. Row 0 is the heading and the data rows
 * follow, so view row r is list row r + 1.
 */
#include "dogs/RowsModel.h"

void RowsModel::setRows(StatisticsTables::Rows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RowsModel::rowCount(const QModelIndex& parent) const
{
    // One less than the list, for the heading. A flat table has no children, so a valid parent
    // gets 0.
    return parent.isValid() || m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1;
}

int RowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_rows.isEmpty() ? 0 : int(m_rows.first().size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const
{
    // The accessible text is the displayed text, so a screen reader reads each cell as shown.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    // value() gives an empty QVariant where a row is shorter than the heading.
    return m_rows.value(index.row() + 1).value(index.column());
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || m_rows.isEmpty())
        return {};
    return m_rows.first().value(section);
}
