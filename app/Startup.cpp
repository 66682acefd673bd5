#include "app/Startup.h"

#include "app/FirstSetupWindow.h"
#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/SplashWindow.h"
#include "app/Version.h"
#include "app/WindowRegistry.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>

void Main()
{
    shared.ScaleDivisor = 20;
    shared.VersionText = programVersionText();
    shared.CopyrightText = copyrightText();
    // The desktop matches the windows to Kestrova's menu entry by its file name; they carry its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KESTROVA_DESKTOP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/" KESTROVA_DESKTOP_ID ".svg")));
    // Relative paths (a course picture named without its folder) resolve in the program folder.
    QDir::setCurrent(programFolder());
    ReadSettings();
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    // A first start has no settings file yet: the handler is walked through the folders, and the
    // first-use window then leads on to the splash window.
    if (QFileInfo::exists(settingsFilePath()))
        WindowRegistry::instance().show<SplashWindow>();
    else
        WindowRegistry::instance().show<FirstSetupWindow>();
}

void afterWindowUnloaded()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::any_of(windows.begin(), windows.end(), [](const QWidget* window) { return window->isVisible(); }))
        return;
    WindowRegistry& registry = WindowRegistry::instance();
    if (registry.find<CoursesWindow>()) {
        registry.show<CoursesWindow>();
        return;
    }
    registry.unloadAll();
    QApplication::quit();
}
