#pragma once

#include <QList>
#include <QString>

// A mounted volume: the folder it is mounted at and its file-system label (empty without one).
struct Volume
{
    QString root;
    QString label;
};

// Where the volumes that hold clips are found. The program asks the machine's mounts; tests
// stand up labelled volumes as folders of their own.
class VolumeSource
{
public:
    virtual ~VolumeSource() = default;
    virtual QList<Volume> mountedVolumes() const = 0;
};

// The machine's mounted volumes (QStorageInfo), each with its label from /dev/disk/by-label.
class MachineVolumes : public VolumeSource
{
public:
    QList<Volume> mountedVolumes() const override;
};

// The source in use: the machine's, unless a test has put its own in place.
const VolumeSource& volumeSource();

// Tests use a source of their own; nullptr puts the machine's back.
void setVolumeSourceForTesting(const VolumeSource* source);
