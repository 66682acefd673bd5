#pragma once

#include "app/FormWindow.h"
#include "courses/CourseDatabase.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// "History": every change made to the library, newest first, with what it did, when and how many
// rows it touched; a chosen change and every one after it can be undone together, and the
// changes undone last redone.
class HistoryWindow : public FormWindow
{
    Q_OBJECT

    CourseDatabase m_database;

public:
    HistoryWindow();

    QTreeWidget* lstChanges = nullptr;
    QPushButton* cmdUndoBack = nullptr;
    QPushButton* cmdRedo = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblStatus = nullptr;

    // Reads the entries again.
    void fill();

protected:
    void onLoad() override;

private:
    void undoBackToChosen();
    void redoOldestUndone();
};
