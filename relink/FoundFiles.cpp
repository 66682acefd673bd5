/*
 * Turns the head of a name's chain into a FoundFiles. Id 0 gives an empty result, a single file
 * keeps the index and its id, and several files have their paths built and sorted.
 */
#include "relink/FoundFiles.h"

#include <algorithm>

FoundFiles FoundFiles::named(const std::shared_ptr<const FileNameIndex>& index, FileNameIndex::FileId first)
{
    FoundFiles found;
    if (first == 0)
        return found;
    // The common single-file case is settled before any path is built.
    if (index->nextOfName(first) == 0) {
        found.m_index = index;
        found.m_file = first;
        return found;
    }
    for (FileNameIndex::FileId file = first; file != 0; file = index->nextOfName(file))
        found.m_paths.append(index->pathOf(file));
    // The chain runs newest first, so sorting gives a stable, path-ordered list.
    std::sort(found.m_paths.begin(), found.m_paths.end());
    return found;
}
