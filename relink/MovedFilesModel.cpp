/*
 * Keeps the missing files found by the search beside a list of picks, one per row, each a
 * candidate's index or NotPicked. setFiles fills both lists, setPick changes one pick, and
 * newPaths turns the picks into the NewPath records to write. After those are written,
 * removeWritten keeps only the rows still unpicked, so the two lists always stay the same length.
 */
#include "relink/MovedFilesModel.h"

#include "app/AppError.h"
#include "video/ClipDisk.h"

void MovedFilesModel::setFiles(QVector<MovedFile> files)
{
    beginResetModel();
    m_files = std::move(files);
    m_picks.clear();
    m_picks.reserve(m_files.size());
    for (const MovedFile& file : std::as_const(m_files))
        m_picks.append(file.candidates.size() == 1 ? 0 : NotPicked);
    endResetModel();
}

void MovedFilesModel::setPick(int row, int candidate)
{
    // NotPicked (-1) is allowed so a pick can be cleared. For a file with no candidates it is the
    // only value accepted. Any other value out of range is ignored.
    if (row < 0 || row >= m_files.size() || candidate < NotPicked || candidate >= m_files.at(row).candidates.size())
        return;
    m_picks[row] = candidate;
    // Only the Found and New path columns depend on the pick, and they sit next to each other in
    // Column.
    Q_EMIT dataChanged(index(row, FoundColumn), index(row, NewPathColumn));
}

QVector<NewPath> MovedFilesModel::newPaths() const
{
    QVector<NewPath> paths;
    for (int row = 0; row < m_files.size(); ++row) {
        if (m_picks.at(row) == NotPicked)
            continue;
        const MovedFile& file = m_files.at(row);
        // The volume starts empty and stays empty for a picture or source file.
        NewPath path{file.courseId, file.course, file.what, file.storedPath, file.candidates.at(m_picks.at(row)),
                     QString()};
        if (file.what == StoredFile::Clip) {
            try {
                // The new volume is the name of the drive the chosen path is on. If that cannot be
                // read, the clip keeps the volume it was stored with.
                path.volume = ClipDisk::volumeName(ClipDisk::driveOf(path.path));
            } catch (const AppError&) {
                path.volume = file.storedVolume;
            }
        }
        paths.append(path);
    }
    return paths;
}

void MovedFilesModel::removeWritten()
{
    // Rows drop out from anywhere in the table, so the view is reset rather than told of each
    // removal.
    beginResetModel();
    QVector<MovedFile> left;
    QVector<int> leftPicks;
    for (int row = 0; row < m_files.size(); ++row) {
        if (m_picks.at(row) != NotPicked)
            continue;
        left.append(m_files.at(row));
        // Only unpicked rows are kept, so every pick left is NotPicked.
        leftPicks.append(NotPicked);
    }
    m_files = std::move(left);
    m_picks = std::move(leftPicks);
    endResetModel();
}

int MovedFilesModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: an item has no rows under it.
    return parent.isValid() ? 0 : int(m_files.size());
}

int MovedFilesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString MovedFilesModel::whatText(StoredFile what)
{
    switch (what) {
    case StoredFile::Picture: return QStringLiteral("Picture");
    case StoredFile::SourceFile: return QStringLiteral("Source file");
    case StoredFile::Clip: return QStringLiteral("Clip");
    }
    return QString();
}

QString MovedFilesModel::foundText(int row) const
{
    const MovedFile& file = m_files.at(row);
    const int count = int(file.candidates.size());
    if (count == 0) {
        // volumeAbsent is set only for a clip with a labelled volume and no candidates.
        return file.volumeAbsent
            ? QStringLiteral("Not found; the disc \"%1\" is in no drive").arg(file.storedVolume)
            : QStringLiteral("Not found");
    }
    if (count == 1)
        return m_picks.at(row) == NotPicked ? QStringLiteral("Found; left as it is") : QStringLiteral("Found");
    if (m_picks.at(row) == NotPicked)
        return QStringLiteral("%1 candidates: pick one").arg(count);
    // Picks count from zero and are shown from one: pick 1 of 3 reads "Picked 2 of 3 candidates".
    return QStringLiteral("Picked %1 of %2 candidates").arg(m_picks.at(row) + 1).arg(count);
}

QVariant MovedFilesModel::data(const QModelIndex& index, int role) const
{
    // The tooltip shows the same text as the cell.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const MovedFile& file = m_files.at(index.row());
    switch (index.column()) {
    case CourseColumn: return file.course;
    case WhatColumn: return whatText(file.what);
    case StoredColumn: return file.storedPath;
    case FoundColumn: return foundText(index.row());
    case NewPathColumn: return m_picks.at(index.row()) == NotPicked ? QString() : file.candidates.at(m_picks.at(index.row()));
    }
    return QVariant();
}

QVariant MovedFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case CourseColumn: return QStringLiteral("Course");
    case WhatColumn: return QStringLiteral("File");
    case StoredColumn: return QStringLiteral("Path in the library");
    case FoundColumn: return QStringLiteral("Found");
    case NewPathColumn: return QStringLiteral("New path");
    }
    return QVariant();
}
