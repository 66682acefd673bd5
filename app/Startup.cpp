#include "app/Startup.h"

#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/SplashWindow.h"
#include "app/Version.h"
#include "app/WindowRegistry.h"
#include "courses/CourseSql.h"

#include <QDir>

void Main()
{
    shared.ScaleDivisor = 20;
    shared.VersionText = programVersionText();
    shared.CopyrightText = copyrightText();
    // Relative paths (a course picture named without its folder) resolve in the program folder.
    QDir::setCurrent(programFolder());
    ReadSettings();
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    WindowRegistry::instance().show<SplashWindow>();
}
