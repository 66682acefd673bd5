/*
 * Tests ClipDisk against fake volumes that FolderVolumes mounts under a temporary folder. It
 * checks which volume holds a path, whether a clip exists given the volume name stored with it,
 * and where a clip moves when its labelled disk comes back at another folder. It also checks why a
 * clip won't play. A last test drops the fake volumes and compares the machine's mounts with
 * /proc/self/mountinfo and /dev/disk/by-label, read directly. init makes a new FolderVolumes for
 * each test and cleanup destroys it.
 */
#include "app/AppError.h"
#include "support/FolderVolumes.h"
#include "support/TestClips.h"
#include "video/ClipDisk.h"
#include "video/ClipFault.h"

#include <QFile>
#include <QImage>
#include <QStorageInfo>
#include <QtTest>

namespace {

// The failure number a call ends with; 0 when it returns.
template <typename Call>
long failureOf(Call&& call)
{
    // Only AppError is caught; any other exception escapes and fails the test.
    try {
        call();
    } catch (const AppError& error) {
        return error.number();
    }
    return 0;
}

// /proc/self/mountinfo's mount points and their devices, read without QStorageInfo.
QList<QPair<QString, QString>> mountsOfThisMachine()
{
    // Each backslash with three digits after it becomes one byte. For "RUN\040DVD", mid gives
    // "040", base 8 gives 32, and four bytes become " ", so the result is "RUN DVD".
    auto unescaped = [](QByteArray field) {
        // Spaces and other blanks come as three octal digits: "\040".
        for (int at = field.indexOf('\\'); at >= 0 && at + 3 < field.size(); at = field.indexOf('\\', at + 1))
            field.replace(at, 4, QByteArray(1, char(field.mid(at + 1, 3).toInt(nullptr, 8))));
        return QString::fromUtf8(field);
    };
    QList<QPair<QString, QString>> mounts;
    QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
    // An unreadable file yields no mounts, which the machine test then fails on.
    if (!mountinfo.open(QIODevice::ReadOnly))
        return mounts;
    for (const QByteArray& line : mountinfo.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // In mountinfo the mount point is field 4, a lone "-" ends the optional fields, and the
        // source device follows the filesystem type at separator + 2.
        const int separator = fields.indexOf("-");
        // The empty last line and any line too short to hold both fields are skipped.
        if (fields.size() < 5 || separator < 0 || separator + 2 >= fields.size())
            continue;
        mounts.append({unescaped(fields[4]), unescaped(fields[separator + 2])});
    }
    return mounts;
}

// The labels Linux lists in /dev/disk/by-label, by the device each one names.
QMap<QString, QString> labelsByDevice()
{
    QMap<QString, QString> labels;
    const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    // System is included because the entries are links to device nodes, not regular files.
    for (const QFileInfo& link : byLabel.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        QByteArray name = link.fileName().toUtf8();
        // udev writes "\x20" for a space.
        for (int at = name.indexOf("\\x"); at >= 0; at = name.indexOf("\\x", at + 1))
            name.replace(at, 4, QByteArray(1, char(name.mid(at + 2, 2).toInt(nullptr, 16))));
        // Keyed by the link's resolved target, so a device path from mountinfo, once
        // canonicalised, finds its label.
        labels.insert(link.canonicalFilePath(), QString::fromUtf8(name));
    }
    return labels;
}

}

class TestClipDisk : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderVolumes> m_volumes;

    // Aborts the whole run if the bytes can't be written, and returns the path so a caller can
    // keep it.
    QString placeFile(const QString& path, const QByteArray& bytes = "clip")
    {
        if (!TestClips::placeBytes(bytes, path))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void init() { m_volumes = std::make_unique<FolderVolumes>(); }
    void cleanup() { m_volumes.reset(); }

    // Nests two labelled volumes inside an unlabelled one to show the longest matching mount wins.
    void theDeepestVolumeHoldsAPath()
    {
        const QString fixed = m_volumes->mount(QStringLiteral("fixed"), QString());
        const QString dvd = m_volumes->mount(QStringLiteral("fixed/media/RUN DVD"), QStringLiteral("RUN DVD"));
        const QString other = m_volumes->mount(QStringLiteral("fixed/media/RUN DVD2"), QStringLiteral("OTHER"));

        QCOMPARE(ClipDisk::driveOf(dvd + QStringLiteral("/trial/run.avi")).root, dvd);
        QCOMPARE(ClipDisk::driveOf(dvd).label, QStringLiteral("RUN DVD"));
        // A folder whose name only begins like a volume's lies in the volume above.
        QCOMPARE(ClipDisk::driveOf(other + QStringLiteral("/run.avi")).label, QStringLiteral("OTHER"));
        // "RUN DVD 3" is no mount, and sharing the prefix "RUN DVD" does not place it in that
        // volume, so the root is fixed.
        QCOMPARE(ClipDisk::driveOf(fixed + QStringLiteral("/media/RUN DVD 3/run.avi")).root, fixed);
        // fixed has an empty label, which volumeName reports as "Local Disk".
        QCOMPARE(ClipDisk::volumeName(ClipDisk::driveOf(fixed + QStringLiteral("/clips/run.avi"))),
                 QStringLiteral("Local Disk"));
        QCOMPARE(ClipDisk::volumeName(ClipDisk::driveOf(dvd + QStringLiteral("/run.avi"))), QStringLiteral("RUN DVD"));

        // A link into a volume is followed to it.
        QVERIFY(QFile::link(dvd, fixed + QStringLiteral("/dvd")));
        // The link's target is resolved before the volume is chosen.
        QCOMPARE(ClipDisk::driveOf(fixed + QStringLiteral("/dvd/run.avi")).root, dvd);
    }

    void noVolumeIsNoDisk_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("outside every volume") << QStringLiteral("/nowhere/run.avi");
        QTest::newRow("stored on Windows") << QStringLiteral("D:\\Runs\\run.avi");
        QTest::newRow("empty") << QString();
    }
    void noVolumeIsNoDisk()
    {
        QFETCH(QString, path);
        m_volumes->mount(QStringLiteral("fixed"), QString());
        // Only fixed, inside a temporary folder, is mounted, so each of these paths lies on no
        // volume and fails with noDisk.
        QCOMPARE(failureOf([&] { ClipDisk::driveOf(path); }), ClipDisk::noDisk);
    }

    // A file that exists is returned whatever label is stored. A missing file fails only when the
    // stored label names no mounted volume. A missing file on "Local Disk" never fails and returns
    // an empty name, even with its volume unmounted.
    void existenceTest_data()
    {
        QTest::addColumn<bool>("filePresent");
        QTest::addColumn<QString>("volumeLabel");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QString>("clipVolume");
        QTest::addColumn<QString>("found");
        QTest::addColumn<long>("failure");
        QTest::newRow("there, right label") << true << "RUN_DVD" << true << "RUN_DVD" << "run 1.avi" << 0L;
        QTest::newRow("there, wrong label") << true << "OTHER" << true << "RUN_DVD" << "run 1.avi" << 0L;
        QTest::newRow("gone, label mounted") << false << "RUN_DVD" << true << "RUN_DVD" << "" << 0L;
        QTest::newRow("gone, label not mounted") << false << "RUN_DVD" << false << "RUN_DVD" << "" << 52L;
        QTest::newRow("gone, wrong label mounted") << false << "OTHER" << true << "RUN_DVD" << "" << 52L;
        QTest::newRow("Local Disk, there") << true << "" << true << "Local Disk" << "run 1.avi" << 0L;
        QTest::newRow("Local Disk, gone") << false << "" << true << "Local Disk" << "" << 0L;
        QTest::newRow("Local Disk, volume out") << false << "" << false << "Local Disk" << "" << 0L;
    }
    void existenceTest()
    {
        QFETCH(bool, filePresent);
        QFETCH(QString, volumeLabel);
        QFETCH(bool, mounted);
        QFETCH(QString, clipVolume);
        QFETCH(QString, found);
        QFETCH(long, failure);
        // The file is placed before the unmount, so "gone" rows differ from "there" rows only in
        // the file.
        const QString root = m_volumes->mount(QStringLiteral("media/disk"), volumeLabel);
        const QString clip = root + QStringLiteral("/trial/run 1.avi");
        if (filePresent)
            placeFile(clip);
        if (!mounted)
            m_volumes->unmount(root);

        // The sentinel shows whether a failing call left result unset; it is compared only when no
        // failure is expected.
        QString result = QStringLiteral("untouched");
        QCOMPARE(failureOf([&] { result = ClipDisk::existingFileName(clip, clipVolume); }), failure);
        if (!failure)
            QCOMPARE(result, found);
    }

    // expected is relative to the root the disk comes back at. An empty value means relocated
    // returns the stored path unchanged, as when nothing is remounted or the label is "Local
    // Disk".
    void aDiskBackAtAnotherFolderStillHoldsItsClip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("backAt");
        QTest::addColumn<QString>("expected"); // inside the volume; empty: the stored path stays
        QTest::newRow("another user's folder") << "media/alice/RUN_DVD/trial/run.avi" << "RUN_DVD"
                                               << "media/bob/RUN_DVD" << "trial/run.avi";
        QTest::newRow("a second disk of that label") << "media/alice/RUN_DVD/trial/run.avi" << "RUN_DVD"
                                                     << "media/alice/RUN_DVD1" << "trial/run.avi";
        QTest::newRow("stored on Windows") << "D:\\trial\\run.avi" << "RUN_DVD" << "media/bob/RUN_DVD"
                                           << "trial/run.avi";
        QTest::newRow("not mounted") << "media/alice/RUN_DVD/trial/run.avi" << "RUN_DVD" << "" << "";
        QTest::newRow("Local Disk is no label") << "media/alice/RUN_DVD/trial/run.avi" << "Local Disk"
                                                << "media/bob/RUN_DVD" << "";
    }
    void aDiskBackAtAnotherFolderStillHoldsItsClip()
    {
        QFETCH(QString, stored);
        QFETCH(QString, label);
        QFETCH(QString, backAt);
        QFETCH(QString, expected);
        // The disk as it was when the clip was chosen, with a clip of the same name elsewhere on it.
        const QString first = m_volumes->mount(QStringLiteral("media/alice/RUN_DVD"), QStringLiteral("RUN_DVD"));
        placeFile(first + QStringLiteral("/trial/run.avi"));
        // A clip of the same name at the disk's top, so a match on file name alone would give the
        // wrong path.
        placeFile(first + QStringLiteral("/run.avi"), "another clip");
        m_volumes->unmount(first);
        QString root;
        // For "not mounted" the disk stays out and root stays empty.
        if (!backAt.isEmpty())
            root = m_volumes->remount(QStringLiteral("RUN_DVD"), backAt);

        // A Windows path is passed as stored. Other paths are made absolute under the fake
        // volumes' folder, where the first mount was.
        const QString storedPath = stored.contains(QLatin1Char('\\')) ? stored : m_volumes->path() + '/' + stored;
        const QString now = ClipDisk::relocated(storedPath, label);
        QCOMPARE(now, expected.isEmpty() ? storedPath : root + '/' + expected);
    }

    // Two mounted volumes share a label and both hold run.avi. A clip found at its stored path is
    // not moved to the other copy.
    void aClipThatIsThereStaysWhereItIs()
    {
        const QString root = m_volumes->mount(QStringLiteral("media/RUN_DVD"), QStringLiteral("RUN_DVD"));
        const QString copy = m_volumes->mount(QStringLiteral("media/RUN_DVD1"), QStringLiteral("RUN_DVD"));
        const QString clip = placeFile(root + QStringLiteral("/run.avi"));
        placeFile(copy + QStringLiteral("/run.avi"));
        QCOMPARE(ClipDisk::relocated(clip, QStringLiteral("RUN_DVD")), clip);
    }

    // Zero bytes, text and a JPEG all give NotAVideo. A truncated MP4 and an unknown-codec AVI
    // give Undecodable, and "missing" places nothing.
    void whyAClipDoesNotPlay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("fault");
        QTest::newRow("missing") << "missing" << int(ClipFault::Missing);
        QTest::newRow("zero bytes") << "empty" << int(ClipFault::NotAVideo);
        QTest::newRow("text named .avi") << "text" << int(ClipFault::NotAVideo);
        QTest::newRow("picture named .mp4") << "picture" << int(ClipFault::NotAVideo);
        QTest::newRow("truncated MP4") << "truncated" << int(ClipFault::Undecodable);
        QTest::newRow("unknown codec") << "codec" << int(ClipFault::Undecodable);
    }
    void whyAClipDoesNotPlay()
    {
        QFETCH(QString, kind);
        QFETCH(int, fault);
        const QString path = m_volumes->path() + QStringLiteral("/clip.avi");
        if (kind == QLatin1String("empty")) {
            placeFile(path, QByteArray());
        } else if (kind == QLatin1String("text")) {
            placeFile(path, "Run notes: clean round, 32.5 s\n");
        } else if (kind == QLatin1String("picture")) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(path, "JPG"));
        } else if (kind == QLatin1String("truncated")) {
            QVERIFY(TestClips::placeTruncatedClip(TestClips::Kind::Mp4, path));
        } else if (kind == QLatin1String("codec")) {
            QVERIFY(TestClips::placeClip(TestClips::Kind::UnknownCodecAvi, path));
        }
        // Compared as int because the data column holds the fault as int.
        QCOMPARE(int(clipFault(path)), fault);
    }

    // The machine's own mounts, as the program sees them.
    void theMachinesVolumesAreItsMounts()
    {
        // With the fake volumes gone, ClipDisk and MachineVolumes work from the machine's real
        // mounts.
        m_volumes.reset();
        const QList<QPair<QString, QString>> mounts = mountsOfThisMachine();
        QVERIFY(!mounts.isEmpty());
        const QMap<QString, QString> labels = labelsByDevice();

        // Every listed volume must be a mount point in mountinfo, one must be "/", and each label
        // must match its device's by-label name. A device with no label maps to an empty string.
        const QList<Volume> volumes = MachineVolumes().mountedVolumes();
        QVERIFY(std::any_of(volumes.begin(), volumes.end(), [](const Volume& v) { return v.root == "/"; }));
        for (const Volume& volume : volumes) {
            auto mount = std::find_if(mounts.begin(), mounts.end(),
                                      [&](const auto& m) { return m.first == volume.root; });
            QVERIFY2(mount != mounts.end(), qPrintable(volume.root));
            QCOMPARE(volume.label, labels.value(QFileInfo(mount->second).canonicalFilePath()));
        }

        // A file of ours lies on the volume mounted deepest along its path.
        QTemporaryDir folder;
        const QString file = placeFile(folder.filePath(QStringLiteral("run.avi")));
        QString expectedRoot;
        // Canonicalised because the temporary folder may be reached through a link.
        const QString canonical = QFileInfo(file).canonicalFilePath();
        // The expected root is the longest listed mount point that is "/" or a prefix ending at a
        // "/". With "/" and "/tmp" mounted, "/tmp/x/run.avi" gives "/tmp", while "/tmpx/run.avi"
        // would give "/".
        for (const auto& [root, device] : mounts) {
            const bool holds = root == "/" || canonical.startsWith(root + '/');
            if (holds && root.length() > expectedRoot.length()
                && std::any_of(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.root == root; }))
                expectedRoot = root;
        }
        const Volume drive = ClipDisk::driveOf(file);
        QCOMPARE(drive.root, expectedRoot);
        QCOMPARE(ClipDisk::volumeName(drive), drive.label.isEmpty() ? QStringLiteral("Local Disk") : drive.label);
        // An existing clip returns its file name alone, not its path.
        QCOMPARE(ClipDisk::existingFileName(file, ClipDisk::volumeName(drive)), QStringLiteral("run.avi"));
        // A missing clip on Local Disk returns an empty name rather than failing.
        QCOMPARE(ClipDisk::existingFileName(folder.filePath(QStringLiteral("gone.avi")), ClipDisk::localDisk),
                 QString());
        // A label no disk of this machine carries: its clip's disk is not in.
        QCOMPARE(failureOf([&] {
                     ClipDisk::existingFileName(QStringLiteral("/media/nobody/KESTROVA_NO_SUCH_DISK/run.avi"),
                                                QStringLiteral("KESTROVA_NO_SUCH_DISK"));
                 }),
                 ClipDisk::noDisk);
    }
};

QTEST_GUILESS_MAIN(TestClipDisk)
#include "TestClipDisk.moc"
