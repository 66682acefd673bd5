#pragma once

class CoursesWindow;

// "Paste": the picture on the clipboard becomes a new course, saved under a name the user
// chooses, waiting in the Courses window for its particulars and Update.
void pasteCoursePicture(CoursesWindow& courses);
