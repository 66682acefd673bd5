#pragma once

#include "app/FormWindow.h"
#include "courses/CourseDatabase.h"
#include "relink/FolderWalk.h"
#include "relink/MovedFileSearch.h"

#include <QFutureWatcher>

#include <memory>

class MovedFilesModel;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

// Finds the pictures, source files and clips of courses that are no longer where the library
// says, in folders the handler names, and writes the new paths of all of them at once.
class FindMovedFilesWindow : public FormWindow
{
    Q_OBJECT

public:
    FindMovedFilesWindow();
    ~FindMovedFilesWindow() override;

    // Opens this window for the library when any course's file is not where the library says (as
    // after taking in a library from another computer), with these folders to look in besides the
    // settings' own, and starts looking. Returns whether it opened.
    static bool offerFor(const QStringList& lookIn);

    QListWidget* lstFolders = nullptr;
    QPushButton* cmdAddFolder = nullptr;
    QPushButton* cmdRemoveFolder = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdStop = nullptr;
    QProgressBar* prgSearch = nullptr;
    QLabel* lblNotice = nullptr;
    QTableView* grdMoved = nullptr;
    QListWidget* lstCandidates = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdClose = nullptr;

    MovedFilesModel* moved() const { return m_model; }
    bool isSearching() const { return m_searching; }
    // Adds a folder to look in, unless it is listed already; false, with a message, when it is no folder.
    bool addFolder(const QString& folder);
    // Starts looking through the listed folders.
    void search();

Q_SIGNALS:
    // The search has ended, found, stopped or failed.
    void searchEnded();

protected:
    void onLoad() override;
    void onUnload() override;

private:
    void onAddFolder();
    void onRemoveFolder();
    void onStop();
    void onSearchDone();
    void onApply();
    void showCandidates();
    void onCandidateChosen(int index);
    void showProgress();
    void setSearching(bool searching);
    void stopSearch();
    QStringList folders() const;

    std::unique_ptr<CourseDatabase> m_library;
    MovedFilesModel* m_model = nullptr;
    QFutureWatcher<MovedFileOutcome> m_watcher;
    std::shared_ptr<FolderWalk::Control> m_control;
    QTimer* m_progressTimer = nullptr;
    bool m_searching = false;
};
