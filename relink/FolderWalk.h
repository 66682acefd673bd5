#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>

// Lists the files under a folder as `find` does: one pass over each folder's entries, the kind of
// each entry taken from the listing itself, links to folders not followed (they could loop).
namespace FolderWalk {

// Shared with the thread that walks: a request to stop, and how many files were seen so far.
struct Control
{
    std::atomic<bool> stop{false};
    std::atomic<qint64> filesSeen{0};
};

// Told of each folder, then of the files in it, as the file system spells them.
class Visitor
{
public:
    virtual ~Visitor() = default;
    // The files taken next are in this folder.
    virtual void enter(const QByteArray& folder) = 0;
    // A file (a regular file, or a link to one) in the folder entered last.
    virtual void take(const char* name, std::size_t length) = 0;
};

// Walks root and every folder below it; returns the folders that could not be read.
QStringList walk(const QString& root, Visitor& visitor, Control& control);

}
