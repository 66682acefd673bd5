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

// The file name a stored path ends in, after its last "/" or "\" (or a drive's ":").
QStringView fileNameIn(QStringView storedPath)
{
    qsizetype start = storedPath.size();
    while (start > 0 && storedPath[start - 1] != QLatin1Char('/') && storedPath[start - 1] != QLatin1Char('\\'))
        --start;
    // "D:course.jpg": a drive letter without a folder.
    if (start < 2 && storedPath.size() > 2 && storedPath[1] == QLatin1Char(':'))
        start = 2;
    return storedPath.mid(start).trimmed();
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
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView folder = slash == 0 ? QStringView(u"/") : QStringView(path).left(slash);
        // A library's paths come folder by folder: the last folder asked is the likeliest.
        if (folder != m_lastFolder) {
            m_lastFolder = folder.toString();
            auto known = m_folders.constFind(m_lastFolder);
            if (known == m_folders.constEnd())
                known = m_folders.insert(m_lastFolder, isFolder(m_lastFolder));
            m_lastIsFolder = *known;
        }
        if (!m_lastIsFolder)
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
    QString m_lastFolder;
    bool m_lastIsFolder = false;
};

// Files as the walk meets them, put under their names folded to one case.
class Indexer : public FolderWalk::Visitor
{
public:
    explicit Indexer(FileIndex& index) : m_index(index) {}

    void enter(const QByteArray& folder) override
    {
        m_index.names->enterFolder(folder.constData(), std::size_t(folder.size()));
    }

    void take(const char* name, std::size_t length) override
    {
        if (!m_index.names->add(name, length))
            ++m_index.oddNames;
    }

private:
    FileIndex& m_index;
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
    // As UTF-8, the form SQLite keeps them in: turning them into UTF-16 is quicker done by Qt.
    const auto text = [&](int column) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return value ? QString::fromUtf8(value, sqlite3_column_bytes(statement, column)) : QString();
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
            if (QStringView(*path).trimmed().isEmpty() || presence.isHere(*path))
                continue;
            MovedFile file{course.courseId, course.filename, what, *path, QString(), {}, false};
            if (what == StoredFile::Clip) {
                file.storedVolume = course.videoVolume;
                // A labelled disc mounted at another folder than before: the video window finds it there.
                const QString onDisc = ClipDisk::relocated(*path, course.videoVolume, volumes);
                if (onDisc != *path)
                    file.candidates = FoundFiles(QStringList{onDisc});
            }
            missing.append(std::move(file));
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
    index.names->finish();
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
    // The files not found yet, looked up all at once.
    std::vector<MovedFile*> looked;
    std::vector<QStringView> names;
    for (MovedFile& file : outcome.moved) {
        const QStringView name = fileNameIn(file.storedPath);
        if (file.candidates.isEmpty() && !name.isEmpty()) {
            looked.push_back(&file);
            names.push_back(name);
        }
    }
    const std::shared_ptr<const FileNameIndex> files = index.names;
    const std::vector<FileNameIndex::FileId> found = files->filesNamed(names);
    for (std::size_t i = 0; i < looked.size(); ++i)
        looked[i]->candidates = FoundFiles::named(files, found[i]);
    for (MovedFile& file : outcome.moved) {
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
