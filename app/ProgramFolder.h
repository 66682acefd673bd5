#pragma once

#include <QString>

// The folder of the running executable: home of Courses1.mdb and Kestrova.cfg.
QString programFolder();

// Tests run against a temporary program folder of their own; an empty path restores the real one.
void setProgramFolderForTesting(const QString& folder);
