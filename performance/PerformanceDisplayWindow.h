#pragma once

#include "performance/PerformanceWindow.h"

// Results as a query left them: one course's ("Display"), every dog's ("Track"), or a dog search's.
class PerformanceDisplayWindow : public PerformanceWindow
{
    Q_OBJECT

public:
    PerformanceDisplayWindow();
};
