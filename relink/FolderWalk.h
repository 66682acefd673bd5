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

// Told of each file; only the files it wants cost more than their name.
class Visitor
{
public:
    virtual ~Visitor() = default;
    // Whether a file of this name is of interest.
    virtual bool wants(const char* name, std::size_t length) = 0;
    // A wanted file (a regular file, or a link to one) in folder, as the file system spells both.
    virtual void take(const QByteArray& folder, const char* name, std::size_t length) = 0;
};

// Walks root and every folder below it; returns the folders that could not be read.
QStringList walk(const QString& root, Visitor& visitor, Control& control);

}
