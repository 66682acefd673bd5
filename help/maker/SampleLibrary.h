#pragma once

#include <QString>

// A small library of courses and results in a program folder of its own, for the manual's
// pictures: the windows show what a handler's library looks like, never anyone's real one.
namespace SampleLibrary {

// Makes the folder the program folder and fills it: Courses1.mdb with courses and results,
// their course maps, the fallback picture, and the settings and shared values the windows read.
void make(const QString& folder);

// The course map picture of the first course, for the windows that edit a picture.
QString firstCourseMap();

}
