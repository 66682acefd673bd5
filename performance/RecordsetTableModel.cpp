/*
 * Presents an open Recordset to a Qt view as a flat, editable table, reading each cell from the
 * set by its 1-based position and writing edits back through setField. The model itself keeps only
 * the column names, the row count and the current row: bind reads them from the set, and unbind
 * empties them. Moves of the set arrive in followMove through moveComplete, which turns growth or
 * shrinkage by one row into an insert or removal, resets the model otherwise, and then reports the
 * current row through recordsetRowChanged. Errors from the set are emitted through failed instead
 * of being thrown to the view.
 */
#include "performance/RecordsetTableModel.h"

#include "app/AppError.h"
#include "courses/Recordset.h"

#include <QScopedValueRollback>


RecordsetTableModel::RecordsetTableModel(Recordset& recordset, QObject* parent)
    : QAbstractTableModel(parent), m_recordset(recordset)
{
    connect(&m_recordset, &Recordset::moveComplete, this, &RecordsetTableModel::followMove);
}

void RecordsetTableModel::bind()
{
    beginResetModel();
    m_columns.clear();
    m_rowCount = 0;
    if (m_recordset.isOpen()) {
        m_columns = m_recordset.fieldNames();
        m_rowCount = m_recordset.recordCount();
    }
    m_bound = true;
    endResetModel();
    // While m_following is set, a view that answers recordsetRowChanged by calling moveToRow does
    // not move the set a second time.
    const QScopedValueRollback<bool> following(m_following, true);
    // The set's position is 1-based, so position 3 becomes row 2, and a closed set's -1 becomes
    // -1, meaning no current row.
    emitRowChanged(currentPosition() - 1);
}

void RecordsetTableModel::unbind()
{
    beginResetModel();
    m_bound = false;
    m_columns.clear();
    m_rowCount = 0;
    m_currentRow = -1;
    endResetModel();
}

bool RecordsetTableModel::moveToRow(int row)
{
    // The view's own answer to a move being followed: the set is there already.
    if (m_following)
        return currentPosition() == row + 1;
    try {
        // View rows are 0-based and set positions 1-based, so row 0 is position 1.
        if (currentPosition() == row + 1)
            return true;
        if (row < 0 || row >= m_recordset.recordCount())
            return false;
        m_recordset.setAbsolutePosition(row + 1);
    } catch (const AppError& error) {
        Q_EMIT failed(error);
        emitRowChanged(m_currentRow); // the grid goes back to the row the set stands on
        return false;
    }
    return true;
}

void RecordsetTableModel::refreshCurrentRow()
{
    if (m_currentRow >= 0 && m_currentRow < m_rowCount && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(m_currentRow, 0), index(m_currentRow, int(m_columns.size()) - 1));
}

void RecordsetTableModel::followMove()
{
    if (!m_bound)
        return;
    const QScopedValueRollback<bool> following(m_following, true);
    int count = 0;
    skipOnError([&] { count = m_recordset.recordCount(); });
    const int position = currentPosition();

    // For example, with 5 rows shown and the set now holding 6 and standing on position 6, row 5
    // is inserted and the rest of the grid stays as it is.
    if (count == m_rowCount + 1 && position == count) {
        // A row added: the set appends it and stands on it.
        beginInsertRows(QModelIndex(), m_rowCount, m_rowCount);
        m_rowCount = count;
        endInsertRows();
    } else if (count == m_rowCount - 1 && m_currentRow >= 0 && m_currentRow < m_rowCount) {
        // Only the current row can go: deleted, or an added row cancelled.
        beginRemoveRows(QModelIndex(), m_currentRow, m_currentRow);
        m_rowCount = count;
        endRemoveRows();
        // The removed row was the current one; emitRowChanged below sets the row the set now
        // stands on.
        m_currentRow = -1;
    } else if (count != m_rowCount) {
        beginResetModel();
        m_rowCount = count;
        endResetModel();
        m_currentRow = -1;
    } else {
        // The row left may read differently now: written (with what the database made of it) or cancelled.
        refreshCurrentRow();
    }
    emitRowChanged(position - 1);
}

void RecordsetTableModel::emitRowChanged(int row)
{
    // Every negative row is reported as -1.
    m_currentRow = row >= 0 ? row : -1;
    refreshCurrentRow();
    Q_EMIT recordsetRowChanged(m_currentRow);
}

int RecordsetTableModel::currentPosition() const
{
    int position = -1;
    if (m_recordset.isOpen())
        skipOnError([&] { position = m_recordset.absolutePosition(); });
    return position;
}

int RecordsetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int RecordsetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordsetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    try {
        // A read that fails shows an empty cell, so a single bad field does not stop the grid from
        // painting.
        return m_recordset.fieldAt(index.row() + 1, m_columns.at(index.column()));
    } catch (const AppError&) {
        return QVariant();
    }
}

QVariant RecordsetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The set's field names serve as the column headers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecordsetTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable, and each edit is written back through setData.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool RecordsetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // A cell opened and left without typing changes nothing; an empty cell left empty stays null.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    // setField takes no row, so the set is first moved onto the edited row and the value lands in
    // that record.
    if (!moveToRow(index.row()))
        return false;
    try {
        m_recordset.setField(m_columns.at(index.column()), value);
    } catch (const AppError& error) {
        Q_EMIT failed(error);
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}
