#pragma once

#include "app/FormWindow.h"

#include <chrono>

class QPushButton;

// The small borderless pop-up under the toolbar: a backup of the database, the version, the
// register of dogs, importing another library, finding moved files, the course sheet and the
// history of changes. It closes itself once a button has done its work.
class UtilitiesWindow : public FormWindow
{
    Q_OBJECT

public:
    UtilitiesWindow();

    QPushButton* cmdBackup = nullptr;
    QPushButton* cmdKestrova = nullptr;
    QPushButton* cmdDogs = nullptr;
    QPushButton* cmdSheet = nullptr;
    QPushButton* cmdFindMoved = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdHistory = nullptr;

    // A backup that runs longer than this shows a progress bar.
    std::chrono::milliseconds progressDelay{1000};
    // How long a change in progress may keep the database from being read before the backup gives up.
    std::chrono::milliseconds lockWait{10000};

private:
    void backUpDatabase();
    void showVersion();
    void showDogs();
    void showSheet();
    void showFindMoved();
    void importOtherLibrary();
    void showHistory();
};
