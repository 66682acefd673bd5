#include "performance/PerformanceAddWindow.h"

#include "app/SharedState.h"

PerformanceAddWindow::PerformanceAddWindow()
    : PerformanceWindow(QStringLiteral("frmDogData1"), {59, 1200, 2280, 3360, 4440})
{
}

void PerformanceAddWindow::onLoad()
{
    PerformanceWindow::onLoad();
    // The course's file name is handed over once: a later window starts from nothing.
    const QString filename = shared.SelectedFilename;
    shared.SelectedFilename.clear();
    if (!adoDogRS.isOpen())
        return; // Load has said why already
    try {
        startNewRow({{QStringLiteral("Filename"), filename}});
    } catch (const AppError& error) {
        showFailure(error);
    }
}
