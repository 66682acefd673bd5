#pragma once

#include "performance/PerformanceWindow.h"

// The results of one course, opened by "Add/Modify" with a new row for that course ready to fill in.
class PerformanceAddWindow : public PerformanceWindow
{
    Q_OBJECT

public:
    PerformanceAddWindow();

protected:
    void onLoad() override;
};
