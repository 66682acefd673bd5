#include "relink/MovedFileSearch.h"

#include "app/AppError.h"
#include "courses/SqliteConnection.h"
#include "video/ClipDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <sqlite3.h>
#include <vector>
#include <sys/stat.h>

namespace MovedFileSearch {

namespace {

// Names are compared as Windows compares them: without regard to case. Most names are ASCII,
// folded here without a string made on the way.
QByteArray keyOf(QStringView name)
{
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return name.toString().toCaseFolded().toUtf8();
    QByteArray key(name.size(), Qt::Uninitialized);
    std::transform(name.cbegin(), name.cend(), key.begin(), [](QChar c) {
        const char letter = char(c.unicode());
        return letter >= 'A' && letter <= 'Z' ? char(letter + ('a' - 'A')) : letter;
    });
    return key;
}

// The file name a stored path ends in, after its last "/" or "\" (or a drive's ":").
QStringView fileNameIn(QStringView storedPath)
{
    const qsizetype separator = std::max(storedPath.lastIndexOf(QLatin1Char('/')), storedPath.lastIndexOf(QLatin1Char('\\')));
    // "D:course.jpg": a drive letter without a folder.
    const qsizetype drive = storedPath.size() > 2 && storedPath.at(1) == QLatin1Char(':') ? 1 : -1;
    return storedPath.mid(std::max(separator, drive) + 1).trimmed();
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

// Files as the walk meets them, put under their names folded to one case.
class Indexer : public FolderWalk::Visitor
{
public:
    explicit Indexer(FileIndex& index) : m_index(index) {}

    bool wants(const char* name, std::size_t length) override
    {
        // Most names are ASCII: folded in place without making a string of them.
        const bool ascii = std::all_of(name, name + length, [](char c) { return (unsigned char)c < 0x80; });
        if (ascii) {
            m_key.resize(qsizetype(length));
            std::transform(name, name + length, m_key.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; });
        } else {
            m_key = keyOf(QString::fromUtf8(name, qsizetype(length)));
        }
        return true;
    }

    void take(const QByteArray& folder, const char* name, std::size_t length) override
    {
        // The files of one folder come together: its name is made text once.
        if (folder != m_folder) {
            m_folder = folder;
            m_folderText = QFile::decodeName(folder);
            if (!m_folderText.endsWith(QLatin1Char('/')))
                m_folderText += QLatin1Char('/');
        }
        const QString path = m_folderText + QString::fromUtf8(name, qsizetype(length));
        // A name that is no text (not UTF-8) would come back from the library as another name.
        if (path.contains(QChar::ReplacementCharacter)) {
            ++m_index.oddNames;
            return;
        }
        m_index.byName[m_key].append(path);
    }

private:
    FileIndex& m_index;
    QByteArray m_key;
    QByteArray m_folder;
    QString m_folderText;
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
    return fileNameIn(storedPath).toString();
}

QVector<CoursePaths> readCourses(const QSqlDatabase& db)
{
    const QString doing = QStringLiteral("The courses could not be read");
    // Straight from SQLite: a large library's paths are read several times faster than through
    // Qt's values, and the search waits for them.
    sqlite3* connection = sqliteConnection(db);
    if (!connection)
        throw AppError(3709, doing + QStringLiteral(" (the library is not open)."));
    sqlite3_stmt* statement = nullptr;
    const char* sql = "SELECT CourseId, Filename, ImagePath, FilePath, VideoPath, VideoVolume FROM Courses "
                      "ORDER BY Filename, CourseId";
    int result = sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    QVector<CoursePaths> courses;
    const auto text = [&](int column) {
        const void* value = sqlite3_column_text16(statement, column);
        return value ? QString(static_cast<const QChar*>(value), sqlite3_column_bytes16(statement, column) / 2)
                     : QString();
    };
    while (result == SQLITE_OK || result == SQLITE_ROW) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW)
            courses.append({sqlite3_column_int64(statement, 0), text(1), text(2), text(3), text(4), text(5)});
    }
    if (result != SQLITE_DONE) {
        const AppError failure(result, QStringLiteral("%1 (%2).").arg(doing, QString::fromUtf8(sqlite3_errmsg(connection))));
        sqlite3_finalize(statement);
        throw failure;
    }
    sqlite3_finalize(statement);
    return courses;
}

QVector<MovedFile> missingFiles(const QVector<CoursePaths>& courses, const QList<Volume>& volumes)
{
    PresenceCheck presence;
    QVector<MovedFile> missing;
    missing.reserve(courses.size() * 2);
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

FileIndex indexFolders(const QStringList& folders, FolderWalk::Control& control)
{
    FileIndex index;
    Indexer indexer(index);
    for (const QString& root : distinctRoots(folders, index.unreadableFolders)) {
        index.unreadableFolders << FolderWalk::walk(root, indexer, control);
        if (control.stop.load()) {
            index.stopped = true;
            break;
        }
    }
    for (QStringList& paths : index.byName) {
        if (paths.size() > 1)
            std::sort(paths.begin(), paths.end());
    }
    return index;
}

MovedFileOutcome match(QVector<MovedFile> missing, const FileIndex& index, const QList<Volume>& volumes)
{
    MovedFileOutcome outcome;
    outcome.unreadableFolders = index.unreadableFolders;
    outcome.oddNames = index.oddNames;
    outcome.stopped = index.stopped;
    if (index.stopped)
        return outcome;
    outcome.moved = std::move(missing);
    for (MovedFile& file : outcome.moved) {
        if (!file.candidates.isEmpty())
            continue;
        const QStringView name = fileNameIn(file.storedPath);
        if (!name.isEmpty())
            file.candidates = index.byName.value(keyOf(name));
        if (file.what == StoredFile::Clip && file.candidates.isEmpty() && isLabel(file.storedVolume)) {
            file.volumeAbsent = std::none_of(volumes.cbegin(), volumes.cend(),
                                             [&](const Volume& volume) { return volume.label == file.storedVolume; });
        }
    }
    return outcome;
}

MovedFileOutcome search(const QVector<CoursePaths>& courses, const QStringList& folders,
                        const QList<Volume>& volumes, FolderWalk::Control& control)
{
    return match(missingFiles(courses, volumes), indexFolders(folders, control), volumes);
}

}
