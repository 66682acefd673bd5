#pragma once

class CoursesWindow;
class QString;

// The course design program, a program of its own that Kestrova only starts: on a course's design
// file, or on a design file the user picks, whose drawing then comes back through "Accept Paste".
// It is started directly, never through a shell.
namespace CourseDesignProgram {

// Starts CrunPath on the design file and does not wait for it. CrunPath names the program, or the
// program and arguments of its own written as on a command line (wine "/opt/Designer/design.exe");
// the design file is one more argument, whole whatever its path holds. AppError 53 when the
// program cannot be started.
void start(const QString& designFile);

// The red "Edit": the current course's design file, CdPath followed by its Filename.
void editCurrentCourse(CoursesWindow& courses);

// The toolbar's "Load Course": the user picks a design file; it opens in the program, and the
// Courses window offers "Accept Paste" for the drawing the user copies there.
void openDesignFile(CoursesWindow& courses);

}
