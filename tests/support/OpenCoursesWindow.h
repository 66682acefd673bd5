#pragma once

#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"

#include <QApplication>
#include <QWidget>

// The Courses window opened and made active as a person finds it: the first box has the focus,
// where keys typed go.
inline CoursesWindow* openCoursesWindow()
{
    auto* window = WindowRegistry::instance().show<CoursesWindow>();
    QApplication::setActiveWindow(window);
    window->fieldBox(0)->setFocus();
    return window;
}
