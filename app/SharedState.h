#pragma once

#include <QString>

// The process-wide values through which the windows hand data to each other.
// Numbers are 16-bit as the windows expect; a value nothing has set is empty or 0.
struct SharedState
{
    // From the settings file, in its line order.
    QString AppPath;
    QString ImagePath;
    QString FilePath;
    QString CrunPath;
    QString CdPath;
    QString CdExt;
    QString VideoPath;
    QString ClipExt;
    QString CourseDB;
    QString PerfmDB;

    // Run-time values.
    QString CurrentSQL;
    QString DefaultCourseSQL;
    qint16 RecordCount = 0;
    QString SelectedFilename;
    QString VersionText;
    QString CopyrightText;
    qint16 ImageSource = 0;
    QString PendingImagePath;
    QString PendingFilePath;
    QString PendingFilename;
    qint16 ScaleDivisor = 0;
    qint16 CoursesOnPage = 0;
    QString BrowserAddress;
    qint16 VideoClipMode = 0;
};

extern SharedState shared;

// How the picture of the course being stored was obtained.
namespace ImageSourceCode {
constexpr qint16 None = 0;
constexpr qint16 ImageFile = 1;
constexpr qint16 Scanner = 2;
constexpr qint16 CourseDesign = 3;
constexpr qint16 Clipboard = 4;
}
