#pragma once

#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseSql.h"
#include "support/TempProgramFolder.h"

#include <QCoreApplication>
#include <QFile>

// A program folder for a window test: the default course query handed over, the image folder
// inside it with the fallback picture, and prompts answered by the test. Every window is unloaded
// and destroyed before the folder goes.
class WindowTestFolder : public TempProgramFolder
{
public:
    WindowTestFolder()
    {
        shared.CurrentSQL = CourseSql::defaultCourseQuery();
        shared.DefaultCourseSQL = shared.CurrentSQL;
        shared.ImagePath = path();
        QFile::copy(QStringLiteral(":/blank.jpg"), filePath(QStringLiteral("blank.jpg")));
        Prompts::startAnswering();
        Prompts::clearRecord();
        // Thumbnails the windows make go to a cache of the test's own, never the user's.
        m_cacheHomeBefore = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(filePath(QStringLiteral("cache"))));
    }

    ~WindowTestFolder()
    {
        WindowRegistry::instance().unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_cacheHomeBefore.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_cacheHomeBefore);
    }

    // The desktop's thumbnail cache as the windows see it.
    QString thumbnailCacheRoot() const { return filePath(QStringLiteral("cache/thumbnails")); }

private:
    QByteArray m_cacheHomeBefore;
};
