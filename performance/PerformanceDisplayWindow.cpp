/*
 * A PerformanceWindow under form name frmDogData2, with its own button places.
 */
#include "performance/PerformanceDisplayWindow.h"

PerformanceDisplayWindow::PerformanceDisplayWindow()
    : PerformanceWindow(QStringLiteral("frmDogData2"), {59, 1213, 2367, 3521, 4675})
{
}
