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
    }

    ~WindowTestFolder()
    {
        WindowRegistry::instance().unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
