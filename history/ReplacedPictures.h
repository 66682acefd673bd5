#pragma once

#include <QString>
#include <QStringList>

// Picture files a change replaced or left unused are not removed but put aside in the folder
// "Replaced pictures" inside the image folder, so that undoing the change brings them back byte
// for byte; they go for good only when the history entry that kept them is dropped.
namespace ReplacedPictures {

QString folderIn(const QString& imageFolder);

// Two free names in the folder for a picture put aside: its file as the change found it (before)
// and, once the change is undone, the file the change had put in its place (after).
struct KeptNames
{
    QString before;
    QString after;
};
KeptNames freeNames(const QString& imageFolder, const QString& original);

// Moves a file, making the folder it goes to; false when it cannot (missing, no room, no right).
bool move(const QString& from, const QString& to);

// Removes files put aside, whichever of them still exist.
void remove(const QStringList& paths);

}
