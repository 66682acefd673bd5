#pragma once

#include "dogs/StatisticsTables.h"

#include <QAbstractTableModel>

// A table of text for a view: the first row is the heading. Holds no item per cell, so that a
// dog's thousands of runs are shown at once.
class RowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(StatisticsTables::Rows rows);
    const StatisticsTables::Rows& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    StatisticsTables::Rows m_rows;
};
