#pragma once

// After courses were written from another window (an import, new paths for moved files), an open
// Courses window reads its query again, unless the handler is in the middle of a change there.
void rereadCoursesWindow();
