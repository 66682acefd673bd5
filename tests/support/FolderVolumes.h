#pragma once

#include "video/VolumeSource.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Labelled volumes stood up as folders, in place of the machine's mounts while it lives. A
// volume taken out keeps its files on a shelf, out of reach, until it is put back.
class FolderVolumes : public VolumeSource
{
public:
    FolderVolumes()
    {
        QVERIFY2(m_base.isValid(), "cannot make a folder for the volumes");
        QVERIFY(QDir(m_base.path()).mkdir(QStringLiteral("shelf")));
        setVolumeSourceForTesting(this);
    }
    ~FolderVolumes() override { setVolumeSourceForTesting(nullptr); }

    // Mounts a volume with this label (empty: none) at a folder of this name; returns its root.
    QString mount(const QString& folder, const QString& label)
    {
        const QString root = m_base.filePath(folder);
        QDir().mkpath(root);
        m_volumes.append({root, label});
        return root;
    }

    // Takes the volume out of its folder, as ejecting a disk does.
    void unmount(const QString& root)
    {
        for (int i = 0; i < m_volumes.size(); ++i) {
            if (m_volumes[i].root == root) {
                QVERIFY(QDir().rename(root, shelfFor(m_volumes[i].label)));
                m_volumes.removeAt(i);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no volume at ") + root));
    }

    // Puts a volume taken out back at a folder of this name, maybe not the one it had.
    QString remount(const QString& label, const QString& folder)
    {
        const QString root = m_base.filePath(folder);
        QDir().mkpath(QFileInfo(root).path());
        if (!QDir().rename(shelfFor(label), root))
            return QString();
        m_volumes.append({root, label});
        return root;
    }

    QList<Volume> mountedVolumes() const override { return m_volumes; }

    QString path() const { return m_base.path(); }

private:
    QString shelfFor(const QString& label) const
    {
        return m_base.filePath(QStringLiteral("shelf/") + (label.isEmpty() ? QStringLiteral("unlabelled") : label));
    }

    QTemporaryDir m_base;
    QList<Volume> m_volumes;
};
