#pragma once

#include "app/SharedState.h"

#include <QStringList>

// The shared values kept in the settings file, in line order (line 7 is not one of them).
inline QString SharedState::*const settingMembers[] = {
    &SharedState::AppPath, &SharedState::ImagePath, &SharedState::FilePath, &SharedState::CrunPath,
    &SharedState::CdPath,  &SharedState::CdExt,     &SharedState::VideoPath, &SharedState::ClipExt,
    &SharedState::CourseDB, &SharedState::PerfmDB,
};

inline QStringList settingValues()
{
    QStringList values;
    for (auto member : settingMembers)
        values << shared.*member;
    return values;
}
