#pragma once

#include "relink/FileNameIndex.h"

#include <QStringList>

#include <memory>

// The files found for a file that is not where the library says, in order of their paths. A
// file found once in the folders looked in is kept as its place in their index and made a path
// only when asked for: most files of a large search are found once, and few are ever shown.
class FoundFiles
{
public:
    FoundFiles() = default;
    explicit FoundFiles(QStringList paths) : m_paths(std::move(paths)) {}
    // The files of the index with the name of this one (first, from FileNameIndex::filesNamed).
    static FoundFiles named(const std::shared_ptr<const FileNameIndex>& index, FileNameIndex::FileId first);

    qsizetype size() const { return m_file != 0 ? 1 : m_paths.size(); }
    bool isEmpty() const { return size() == 0; }
    // The path of the i-th file, i below size().
    QString at(qsizetype i) const { return m_file != 0 ? m_index->pathOf(m_file) : m_paths.at(i); }
    QStringList toList() const { return m_file != 0 ? QStringList{at(0)} : m_paths; }

private:
    std::shared_ptr<const FileNameIndex> m_index; // with m_file: the only file found
    FileNameIndex::FileId m_file = 0;
    QStringList m_paths; // otherwise
};
