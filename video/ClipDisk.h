#pragma once

#include "video/VolumeSource.h"

#include <QString>

// A clip is known by its full path and the label of the volume that holds it. The volume of a
// path is the mounted volume it lies in; a volume without a label goes by "Local Disk".
namespace ClipDisk {

// The name stored for a clip on a volume without a label.
extern const QString localDisk;

// The failure of a clip whose volume is not mounted: "no disk in the drive".
constexpr long noDisk = 52;

// The mounted volume that holds path (the one mounted deepest along it). Fails with noDisk
// when no mounted volume does, as for a path that is not absolute.
Volume driveOf(const QString& path);

// The name a clip on this volume is stored under: its label, or "Local Disk" without one.
QString volumeName(const Volume& volume);

// Whether the volume goes by this stored name.
bool carries(const Volume& volume, const QString& name);

// The existence test of a clip: its file name when the file is there, else empty. Fails with
// noDisk when the file is not there and no mounted volume carries the clip's label.
QString existingFileName(const QString& path, const QString& clipVolume);

// Linux mounts a removable disk at a folder named after its label, so the same disk can come
// back at another path. When path is not there but a mounted volume carries the label and holds
// the clip at the same place inside it, that is where the clip is now; otherwise path.
QString relocated(const QString& path, const QString& label);
// The same among volumes already listed, for a caller that relocates many clips at once.
QString relocated(const QString& path, const QString& label, const QList<Volume>& mounted);

}
