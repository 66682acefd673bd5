#include "relink/MovedFileSearch.h"

#include "dogs/SqlFailure.h"
#include "video/ClipDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <sys/stat.h>

namespace MovedFileSearch {

namespace {

// Names are compared as Windows compares them: without regard to case.
QByteArray keyOf(const QString& name)
{
    return name.toCaseFolded().toUtf8();
}

bool isLabel(const QString& volume)
{
    return !volume.isEmpty() && volume != ClipDisk::localDisk;
}

// Whether stored paths are where the library says, asking each folder once: a library moved
// away names thousands of files in a few folders that are gone.
class PresenceCheck
{
public:
    bool isHere(const QString& path)
    {
        if (!path.startsWith(QLatin1Char('/')))
            return false; // a Windows path, or one relative to nothing
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
        auto known = m_folders.constFind(folder);
        if (known == m_folders.constEnd())
            known = m_folders.insert(folder, isFolder(folder));
        if (!*known)
            return false;
        struct stat status;
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
    }

private:
    static bool isFolder(const QString& path)
    {
        struct stat status;
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    QHash<QString, bool> m_folders;
};

// Takes, of the files walked, those whose names the missing files bear.
class NameIndex : public FolderWalk::Visitor
{
public:
    void want(const QString& name) { m_found.insert(keyOf(name), QStringList()); }

    bool wants(const char* name, std::size_t length) override
    {
        // Most names are ASCII: folded in place without making a string of them.
        const bool ascii = std::all_of(name, name + length, [](char c) { return (unsigned char)c < 0x80; });
        if (ascii) {
            m_key.resize(qsizetype(length));
            std::transform(name, name + length, m_key.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; });
        } else {
            m_key = keyOf(QFile::decodeName(QByteArray(name, qsizetype(length))));
        }
        m_wanted = m_found.find(m_key);
        return m_wanted != m_found.end();
    }

    void take(const QByteArray& folder, const char* name, std::size_t length) override
    {
        QByteArray bytes = folder;
        if (!bytes.endsWith('/'))
            bytes += '/';
        bytes.append(name, qsizetype(length));
        const QString path = QFile::decodeName(bytes);
        // A name that is no text would come back from the library as another name.
        if (QFile::encodeName(path) != bytes) {
            ++oddNames;
            return;
        }
        m_wanted->append(path);
    }

    QStringList candidatesFor(const QString& name) const
    {
        QStringList paths = m_found.value(keyOf(name));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    int oddNames = 0;

private:
    QHash<QByteArray, QStringList> m_found;
    QHash<QByteArray, QStringList>::iterator m_wanted;
    QByteArray m_key;
};

// The folders to walk, each once: a folder inside another is walked with it.
QStringList distinctRoots(const QStringList& folders, QStringList& unreadable)
{
    QStringList roots;
    for (const QString& folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty() || !QFileInfo(root).isDir())
            unreadable << folder;
        else
            roots << root;
    }
    std::sort(roots.begin(), roots.end());
    QStringList distinct;
    for (const QString& root : roots) {
        const bool covered = std::any_of(distinct.cbegin(), distinct.cend(), [&](const QString& outer) {
            return root == outer || outer == QLatin1String("/") || root.startsWith(outer + QLatin1Char('/'));
        });
        if (!covered)
            distinct << root;
    }
    return distinct;
}

}

QString columnOf(StoredFile what)
{
    switch (what) {
    case StoredFile::Picture: return QStringLiteral("ImagePath");
    case StoredFile::SourceFile: return QStringLiteral("FilePath");
    case StoredFile::Clip: return QStringLiteral("VideoPath");
    }
    return QString();
}

QString fileNameOf(const QString& storedPath)
{
    const int separator = std::max(storedPath.lastIndexOf(QLatin1Char('/')), storedPath.lastIndexOf(QLatin1Char('\\')));
    // "D:course.jpg": a drive letter without a folder.
    const int drive = storedPath.size() > 2 && storedPath.at(1) == QLatin1Char(':') ? 1 : -1;
    return storedPath.mid(std::max(separator, drive) + 1).trimmed();
}

QVector<CoursePaths> readCourses(const QSqlDatabase& db)
{
    const QString doing = QStringLiteral("The courses could not be read");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    execOrThrow(query,
                QStringLiteral("SELECT CourseId, Filename, ImagePath, FilePath, VideoPath, VideoVolume FROM Courses "
                               "ORDER BY Filename, CourseId"),
                doing);
    QVector<CoursePaths> courses;
    while (query.next()) {
        courses.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toString(), query.value(5).toString()});
    }
    if (query.lastError().isValid())
        throw sqlFailure(query.lastError(), doing);
    return courses;
}

QVector<MovedFile> missingFiles(const QVector<CoursePaths>& courses, const QList<Volume>& volumes)
{
    PresenceCheck presence;
    QVector<MovedFile> missing;
    for (const CoursePaths& course : courses) {
        const std::pair<StoredFile, const QString*> stored[] = {{StoredFile::Picture, &course.imagePath},
                                                                {StoredFile::SourceFile, &course.filePath},
                                                                {StoredFile::Clip, &course.videoPath}};
        for (const auto& [what, path] : stored) {
            if (path->trimmed().isEmpty() || presence.isHere(*path))
                continue;
            MovedFile file{course.courseId, course.filename, what, *path, QString(), {}, false};
            if (what == StoredFile::Clip) {
                file.storedVolume = course.videoVolume;
                // A labelled disc mounted at another folder than before: the video window finds it there.
                const QString onDisc = ClipDisk::relocated(*path, course.videoVolume, volumes);
                if (onDisc != *path)
                    file.candidates << onDisc;
            }
            missing.append(file);
        }
    }
    return missing;
}

MovedFileOutcome search(const QVector<CoursePaths>& courses, const QStringList& folders,
                        const QList<Volume>& volumes, FolderWalk::Control& control)
{
    MovedFileOutcome outcome;
    outcome.moved = missingFiles(courses, volumes);
    NameIndex index;
    for (const MovedFile& file : outcome.moved) {
        if (file.candidates.isEmpty() && !fileNameOf(file.storedPath).isEmpty())
            index.want(fileNameOf(file.storedPath));
    }
    for (const QString& root : distinctRoots(folders, outcome.unreadableFolders)) {
        outcome.unreadableFolders << FolderWalk::walk(root, index, control);
        if (control.stop.load()) {
            outcome.stopped = true;
            return outcome;
        }
    }
    outcome.oddNames = index.oddNames;
    for (MovedFile& file : outcome.moved) {
        if (!file.candidates.isEmpty())
            continue;
        const QString name = fileNameOf(file.storedPath);
        if (!name.isEmpty())
            file.candidates = index.candidatesFor(name);
        if (file.what == StoredFile::Clip && file.candidates.isEmpty() && isLabel(file.storedVolume)) {
            file.volumeAbsent = std::none_of(volumes.cbegin(), volumes.cend(),
                                             [&](const Volume& volume) { return volume.label == file.storedVolume; });
        }
    }
    return outcome;
}

}
