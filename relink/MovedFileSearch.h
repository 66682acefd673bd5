#pragma once

#include "relink/FileNameIndex.h"
#include "relink/FolderWalk.h"
#include "relink/FoundFiles.h"
#include "video/VolumeSource.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// The files a course names by path: its picture, its source file and its clip.
enum class StoredFile { Picture, SourceFile, Clip };

// A course's paths as the library holds them.
struct CoursePaths
{
    qint64 courseId = 0;
    QString filename; // the course's own name, to tell the handler which course it is
    QString imagePath;
    QString filePath;
    QString videoPath;
    QString videoVolume;
};

// A file a course names that is not where the library says, and where files of its name are now.
struct MovedFile
{
    qint64 courseId = 0;
    QString course;
    StoredFile what = StoredFile::Picture;
    QString storedPath;
    QString storedVolume;    // a clip's volume as stored
    FoundFiles candidates;   // in order of their paths
    bool volumeAbsent = false; // a clip whose labelled disc is in no drive, and not found elsewhere
};

struct MovedFileOutcome
{
    QVector<MovedFile> moved; // in the order of the courses, then picture, source file, clip
    QStringList unreadableFolders;
    int oddNames = 0; // files whose names are not text and so cannot be stored in the library
    bool stopped = false;
};

// The files under the folders looked in, by their names folded to one case.
struct FileIndex
{
    // Shared: the files found once are kept in the search's table as their places in it.
    std::shared_ptr<FileNameIndex> names = std::make_shared<FileNameIndex>();
    QStringList unreadableFolders;
    int oddNames = 0; // files whose names are not text and so cannot be stored in the library
    bool stopped = false;
};

// Finding the files of courses that were moved: by the stored path's last part, which may be a
// Windows path ("C:\Program Files\...\course12.jpg"), matched by name without regard to case as
// Windows did; a clip also on the volume that carries its label, as the video window finds it.
namespace MovedFileSearch {

// The column of Courses that holds the path.
QString columnOf(StoredFile what);

// The file name a stored path ends in, after its last "/" or "\"; empty when it ends in neither.
QString fileNameOf(const QString& storedPath);

// Every course's paths, in the order of their names. Throws AppError when the library cannot be read.
QVector<CoursePaths> readCourses(const QSqlDatabase& db);

// The files of these courses that are not where the library says; a path that is empty holds none.
QVector<MovedFile> missingFiles(const QVector<CoursePaths>& courses, const QList<Volume>& volumes);

// Lists the files under the folders. Runs on any thread; stops soon after control asks.
FileIndex indexFolders(const QStringList& folders, FolderWalk::Control& control);

// Where the missing files are now, among the files listed.
MovedFileOutcome match(QVector<MovedFile> missing, const FileIndex& index, const QList<Volume>& volumes);

// Both at once: the files of these courses that are not where the library says, and where they are now.
MovedFileOutcome search(const QVector<CoursePaths>& courses, const QStringList& folders,
                        const QList<Volume>& volumes, FolderWalk::Control& control);

}
