#pragma once

#include "app/AppError.h"

#include <QAbstractTableModel>
#include <QStringList>

class Recordset;

// The rows of a record set for a grid: its columns in query order, headed by their names. Cells are
// read by position without moving the set, so a view shows any row of a large result at once.
// Editing a cell moves the set to that row first (leaving a row writes its edit) and sets the field.
class RecordsetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordsetTableModel(Recordset& recordset, QObject* parent = nullptr);

    // Shows the record set's rows as they stand now; unbind() shows none until bound again.
    void bind();
    void unbind();

    // Moves the record set to a 0-based row. On failure failed() says why and false is returned.
    bool moveToRow(int row);

    // The program changed the current row's values itself; views show them again.
    void refreshCurrentRow();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The record set now stands on this 0-based row, or on none (-1).
    void recordsetRowChanged(int row);
    // An edit or a move could not be made; the description is the one to show.
    void failed(const AppError& error);

private:
    void followMove();
    void emitRowChanged(int row);
    int currentPosition() const;

    Recordset& m_recordset;
    bool m_bound = false;
    QStringList m_columns;
    int m_rowCount = 0;
    int m_currentRow = -1;
    bool m_following = false; // set while the model catches up with the record set
};
