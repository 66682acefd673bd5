/*
 * Lists mounted volumes from the machine, or from a source a test puts in place through one
 * process-wide pointer that volumeSource() prefers whenever it is set.
 */
#include "video/VolumeSource.h"

#include <QStorageInfo>

namespace {
const VolumeSource*& testingSource()
{
    static const VolumeSource* source = nullptr;
    return source;
}
}

QList<Volume> MachineVolumes::mountedVolumes() const
{
    QList<Volume> volumes;
    // QStorageInfo::name() is the label Linux lists under /dev/disk/by-label for the device.
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        // Mounts that are invalid or not ready are left out.
        if (storage.isValid() && storage.isReady())
            volumes.append({storage.rootPath(), storage.name()});
    }
    return volumes;
}

const VolumeSource& volumeSource()
{
    static const MachineVolumes machine;
    return testingSource() ? *testingSource() : machine;
}

void setVolumeSourceForTesting(const VolumeSource* source)
{
    testingSource() = source;
}
