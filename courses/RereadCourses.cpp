/*
 * Clicks Refresh on the open Courses window, but only while it is neither adding nor editing.
 */
#include "courses/RereadCourses.h"

#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"

#include <QPushButton>

void rereadCoursesWindow()
{
    auto* courses = WindowRegistry::instance().find<CoursesWindow>();
    if (courses && !courses->AddFlag && !courses->EditFlag)
        courses->cmdRefresh->click();
}
