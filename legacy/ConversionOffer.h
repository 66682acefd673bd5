#pragma once

class QWidget;

// At start-up: when the library file (Courses1.mdb in the program folder) is a database of the
// earlier Windows program, says what was found and offers to convert it, with a progress bar and
// Stop. Returns whether the library was converted; otherwise it is as it was.
bool offerLibraryConversion(QWidget* parent);
