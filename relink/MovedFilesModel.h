#pragma once

#include "relink/MovedFileSearch.h"
#include "relink/NewPaths.h"

#include <QAbstractTableModel>

// The table of missing files: for each, the course, what it is, the stored path, whether it was
// found (once, several times, or not) and the new path the handler chose.
class MovedFilesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { CourseColumn, WhatColumn, StoredColumn, FoundColumn, NewPathColumn, ColumnCount };

    // A file found once is taken as it stands; of several candidates none is taken until picked.
    static constexpr int NotPicked = -1;

    using QAbstractTableModel::QAbstractTableModel;

    void setFiles(QVector<MovedFile> files);
    const MovedFile& file(int row) const { return m_files.at(row); }
    int pick(int row) const { return m_picks.at(row); }
    // A candidate's index, or NotPicked to leave the course as it is.
    void setPick(int row, int candidate);
    // The new paths to write: one for each file with a candidate taken.
    QVector<NewPath> newPaths() const;
    // Takes out the files whose new paths were written.
    void removeWritten();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString whatText(StoredFile what);

private:
    QString foundText(int row) const;

    QVector<MovedFile> m_files;
    QVector<int> m_picks;
};
