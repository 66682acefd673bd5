/*
 * Lets the user list folders, walks them off the UI thread to index every file name, and matches
 * each course file missing from its recorded path against that index. Each missing file is shown
 * with its candidates, and the chosen paths are written back to the library. search starts the
 * folder walk on a pool thread, reads the courses on the UI thread, then queues a second task that
 * waits for the index and matches. m_watcher's finished signal brings the outcome back to
 * onSearchDone, which fills the model. m_control is shared with the walk: Stop sets its flag, and
 * a 100 ms timer shows its running count of files.
 */
#include "relink/FindMovedFilesWindow.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/RereadCourses.h"
#include "relink/MovedFilesModel.h"
#include "relink/NewPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// Used as the window's title and as the title of every message it shows.
const QString title = QStringLiteral("Find Moved Files");

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    // Parented to parent, so the window owns and deletes it.
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// A label read out with the control it stands above.
QLabel* labelFor(QWidget* parent, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption, parent);
    // The buddy makes the label's '&' shortcut move focus to the control. The accessible name
    // drops '&' and ':', so "&Look in these folders:" is read as "Look in these folders".
    label->setBuddy(control);
    control->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    return label;
}

// The folders the settings name, where a moved library's files most likely are now.
QStringList settingsFolders()
{
    QStringList folders;
    // Each path is a copy, so chopping it leaves the settings unchanged. Trailing '/' or '\' are
    // removed but one character is always kept: "/media/pics//" becomes "/media/pics", and "/"
    // stays "/".
    for (QString folder : {shared.ImagePath, shared.FilePath, shared.VideoPath}) {
        while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
            folder.chop(1);
        // Only folders that exist here are offered, in cleaned form.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            folders << QDir::cleanPath(folder);
    }
    // Two settings naming the same folder list it once.
    folders.removeDuplicates();
    return folders;
}

QString filesText(qsizetype count)
{
    // %L adds the locale's grouping, so in an English locale 1234 gives "1,234 files".
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%L1 files").arg(count);
}

QString summaryOf(const MovedFilesModel& model)
{
    // Rows are sorted by candidate count: 0 is not found, 1 is found, more is several. Rows with
    // 0, 1 and 4 candidates give 1 found, 1 several and 1 not found.
    int found = 0;
    int several = 0;
    int notFound = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const int candidates = int(model.file(row).candidates.size());
        (candidates == 0 ? notFound : candidates == 1 ? found : several) += 1;
    }
    if (model.rowCount() == 0)
        return QStringLiteral("Every file of every course is where the library says: there is nothing to do.");
    // Each arg fills the lowest remaining placeholder, so the file count goes to %1 and the three
    // tallies to %L2 to %L4 in order.
    return QStringLiteral("%1 of courses not where the library says: %L2 found, %L3 with several "
                          "candidates to pick from, %L4 not found. Press Apply to save the new paths.")
        .arg(filesText(model.rowCount()))
        .arg(found)
        .arg(several)
        .arg(notFound);
}

}

// Builds the widgets and layout and wires the signals. It ends in the idle state, with Stop
// disabled and the progress bar hidden.
FindMovedFilesWindow::FindMovedFilesWindow()
    : FormWindow(QStringLiteral("frmFindMovedFiles"))
{
    setWindowTitle(title);
    resize(900, 600);

    lstFolders = new QListWidget(this);
    lstFolders->setObjectName(QStringLiteral("lstFolders"));
    auto* foldersLabel = labelFor(this, QStringLiteral("&Look in these folders:"), lstFolders);
    cmdAddFolder = button(this, "cmdAddFolder", QStringLiteral("&Add Folder..."));
    cmdRemoveFolder = button(this, "cmdRemoveFolder", QStringLiteral("&Remove Folder"));
    cmdSearch = button(this, "cmdSearch", QStringLiteral("&Search"));
    cmdStop = button(this, "cmdStop", QStringLiteral("S&top"));
    prgSearch = new QProgressBar(this);
    prgSearch->setObjectName(QStringLiteral("prgSearch"));
    prgSearch->setRange(0, 0); // how many files the folders hold is not known until they are walked
    prgSearch->setAccessibleName(QStringLiteral("Searching"));
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);

    m_model = new MovedFilesModel(this);
    grdMoved = new QTableView(this);
    grdMoved->setObjectName(QStringLiteral("grdMoved"));
    grdMoved->setModel(m_model);
    grdMoved->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMoved->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMoved->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMoved->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for a course's name, a path and what was found, whatever the table holds.
    const int letter = grdMoved->fontMetrics().averageCharWidth();
    const std::pair<int, int> lettersWide[] = {{MovedFilesModel::CourseColumn, 18},
                                               {MovedFilesModel::WhatColumn, 12},
                                               {MovedFilesModel::StoredColumn, 40},
                                               {MovedFilesModel::FoundColumn, 26}};
    for (const auto& [column, letters] : lettersWide)
        grdMoved->setColumnWidth(column, letters * letter);
    grdMoved->verticalHeader()->setDefaultSectionSize(grdMoved->fontMetrics().height() + 6);
    auto* movedLabel = labelFor(this, QStringLiteral("&Files not where the library says:"), grdMoved);
    lstCandidates = new QListWidget(this);
    lstCandidates->setObjectName(QStringLiteral("lstCandidates"));
    auto* candidatesLabel = labelFor(this, QStringLiteral("Files of the &same name:"), lstCandidates);
    cmdApply = button(this, "cmdApply", QStringLiteral("A&pply"));
    cmdClose = button(this, "cmdClose", QStringLiteral("&Close"));

    auto* folderButtons = new QVBoxLayout;
    folderButtons->addWidget(cmdAddFolder);
    folderButtons->addWidget(cmdRemoveFolder);
    folderButtons->addStretch();
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(lstFolders, 1);
    folderRow->addLayout(folderButtons);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(cmdSearch);
    searchRow->addWidget(cmdStop);
    searchRow->addWidget(prgSearch, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdApply);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    // The stretch factors give the table four shares of spare height, against one each for the
    // folder list and the candidate list.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(foldersLabel);
    layout->addLayout(folderRow, 1);
    layout->addLayout(searchRow);
    layout->addWidget(lblNotice);
    layout->addWidget(movedLabel);
    layout->addWidget(grdMoved, 4);
    layout->addWidget(candidatesLabel);
    layout->addWidget(lstCandidates, 1);
    layout->addLayout(buttons);

    m_progressTimer = new QTimer(this);
    // Started and stopped by setSearching, so it ticks only while a search runs.
    m_progressTimer->setInterval(100);

    connect(cmdAddFolder, &QPushButton::clicked, this, &FindMovedFilesWindow::onAddFolder);
    connect(cmdRemoveFolder, &QPushButton::clicked, this, &FindMovedFilesWindow::onRemoveFolder);
    connect(cmdSearch, &QPushButton::clicked, this, &FindMovedFilesWindow::search);
    connect(cmdStop, &QPushButton::clicked, this, &FindMovedFilesWindow::onStop);
    connect(cmdApply, &QPushButton::clicked, this, &FindMovedFilesWindow::onApply);
    connect(cmdClose, &QPushButton::clicked, this, &FormWindow::unload);
    connect(m_progressTimer, &QTimer::timeout, this, &FindMovedFilesWindow::showProgress);
    connect(&m_watcher, &QFutureWatcher<MovedFileOutcome>::finished, this, &FindMovedFilesWindow::onSearchDone);
    connect(grdMoved->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &FindMovedFilesWindow::showCandidates);
    // A reset replaces every row, so the candidate list is refreshed then as well as when the
    // current row changes.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FindMovedFilesWindow::showCandidates);
    connect(lstCandidates, &QListWidget::currentRowChanged, this, &FindMovedFilesWindow::onCandidateChosen);
    setSearching(false);
}

FindMovedFilesWindow::~FindMovedFilesWindow()
{
    // Stops any walk and waits, so that m_watcher is not destroyed while its search still runs.
    stopSearch();
}

void FindMovedFilesWindow::onLoad()
{
    // Folders named by the settings are listed first. The user can add more, or remove them,
    // before searching.
    for (const QString& folder : settingsFolders())
        lstFolders->addItem(folder);
    lblNotice->setText(QStringLiteral("Name the folders where the files are now, then press Search."));
    m_library = std::make_unique<CourseDatabase>();
    try {
        // When opening fails, the error is shown and Search stays disabled, since search needs an
        // open library.
        m_library->open();
    } catch (const AppError& error) {
        lblNotice->setText(error.description());
        cmdSearch->setEnabled(false);
    }
}

void FindMovedFilesWindow::onUnload()
{
    stopSearch();
}

// Uses a library of its own, opened only for this check. Any AppError, or a library with no
// missing file, returns false without showing the window.
bool FindMovedFilesWindow::offerFor(const QStringList& lookIn)
{
    QVector<CoursePaths> courses;
    try {
        CourseDatabase library;
        library.open();
        courses = MovedFileSearch::readCourses(library.database());
    } catch (const AppError&) {
        return false; // the window would say no more than the conversion has said
    }
    if (MovedFileSearch::missingFiles(courses, volumeSource().mountedVolumes()).isEmpty())
        return false;
    auto* window = WindowRegistry::instance().show<FindMovedFilesWindow>();
    // Folders are checked before addFolder, so a folder that is not here is passed over silently
    // rather than with a message. addFolder skips folders already listed.
    for (const QString& folder : lookIn) {
        if (QFileInfo(folder).isDir())
            window->addFolder(folder);
    }
    // An existing window that is already searching keeps that search. The added folders are used
    // by the next one.
    if (!window->isSearching())
        window->search();
    return true;
}

QStringList FindMovedFilesWindow::folders() const
{
    QStringList listed;
    for (int row = 0; row < lstFolders->count(); ++row)
        listed << lstFolders->item(row)->text();
    return listed;
}

bool FindMovedFilesWindow::addFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) {
        Prompts::message(this, QStringLiteral("\"%1\" is not a folder here, so it cannot be looked in.").arg(folder),
                         title);
        return false;
    }
    // Stored absolute and cleaned, so one folder given two ways, such as "a/../b" and "b", is
    // listed once.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!folders().contains(clean))
        lstFolders->addItem(clean);
    // Selects the folder whether it was just added or was listed before.
    lstFolders->setCurrentRow(folders().indexOf(clean));
    return true;
}

void FindMovedFilesWindow::onAddFolder()
{
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Folder to Look In");
    // The dialog opens at the selected folder, or at the home folder when none is selected.
    dialog.folder = lstFolders->currentItem() ? lstFolders->currentItem()->text() : QDir::homePath();
    try {
        addFolder(Prompts::folderName(this, dialog));
    } catch (const AppError&) {
        // Cancelled: nothing to add.
    }
}

void FindMovedFilesWindow::onRemoveFolder()
{
    // Deleting an item removes it from the list. With no current item this deletes a null pointer,
    // which does nothing.
    delete lstFolders->currentItem();
}

void FindMovedFilesWindow::search()
{
    // Does nothing while a search runs or when the library did not open.
    if (m_searching || !m_library || !m_library->isOpen())
        return;
    const QStringList lookIn = folders();
    if (lookIn.isEmpty()) {
        Prompts::message(this, QStringLiteral("Name at least one folder to look in: press \"Add Folder...\"."),
                         title);
        return;
    }
    // A new Control for each search starts with stop false and a count of 0, so an earlier Stop
    // does not carry over.
    m_control = std::make_shared<FolderWalk::Control>();
    // Off this thread, so that the window keeps answering (and Stop works) while folders are
    // walked; the walk begins at once, and the last search's table is let go of and the library
    // read meanwhile.
    QFuture<FileIndex> indexing = QtConcurrent::run(
        [lookIn, control = m_control] { return MovedFileSearch::indexFolders(lookIn, *control); });
    m_model->setFiles({});
    QVector<CoursePaths> courses;
    try {
        courses = MovedFileSearch::readCourses(m_library->database());
    } catch (const AppError& error) {
        // The walk checks stop between folders. Waiting for it here means no task is left running
        // when this search is abandoned.
        m_control->stop = true;
        indexing.waitForFinished();
        Prompts::message(this, error.description(), title);
        return;
    }
    // Read here and copied into the task, which uses the volumes both to find missing files and to
    // match them.
    const QList<Volume> volumes = volumeSource().mountedVolumes();
    // mutable lets the task clear its copy of the courses and take the index out of the future.
    // Once the missing files are known, only they and the index are held while matching.
    m_watcher.setFuture(QtConcurrent::run([courses = std::move(courses), volumes, indexing]() mutable {
        QVector<MovedFile> missing = MovedFileSearch::missingFiles(courses, volumes);
        courses = {};
        // Waiting here cannot hold up the walk: a walk not yet begun is run by this thread.
        return MovedFileSearch::match(std::move(missing), indexing.takeResult(), volumes);
    }));
    setSearching(true);
    // Shows "0 files so far" at once, rather than after the timer's first 100 ms.
    showProgress();
}

void FindMovedFilesWindow::onStop()
{
    // m_control is null until the first search. Setting stop then asks the walk, if one is
    // running, to end after its current folder.
    if (m_control)
        m_control->stop = true;
}

void FindMovedFilesWindow::stopSearch()
{
    onStop();
    // Blocks until the matching task ends. The walk stops at its next folder, so the wait is
    // short.
    m_watcher.waitForFinished();
}

void FindMovedFilesWindow::showProgress()
{
    // filesSeen grows once per folder listed, so the count jumps a folder at a time.
    if (m_control)
        lblNotice->setText(QStringLiteral("Looking through the folders: %L1 files so far...")
                               .arg(m_control->filesSeen.load()));
}

void FindMovedFilesWindow::setSearching(bool searching)
{
    m_searching = searching;
    cmdSearch->setEnabled(!searching);
    cmdStop->setEnabled(searching);
    // Apply and the folder buttons are disabled while searching, so nothing is written or changed
    // halfway through a search.
    cmdApply->setEnabled(!searching);
    cmdAddFolder->setEnabled(!searching);
    cmdRemoveFolder->setEnabled(!searching);
    prgSearch->setVisible(searching);
    if (searching)
        m_progressTimer->start();
    else
        m_progressTimer->stop();
}

void FindMovedFilesWindow::onSearchDone()
{
    setSearching(false);
    MovedFileOutcome outcome = m_watcher.result();
    // The table was emptied when the search began, so a stopped search shows no rows.
    if (outcome.stopped) {
        lblNotice->setText(QStringLiteral("The search was stopped. Nothing was changed."));
        Q_EMIT searchEnded();
        return;
    }
    m_model->setFiles(std::move(outcome.moved));
    QString notice = summaryOf(*m_model);
    if (outcome.oddNames > 0)
        notice += QStringLiteral(" Passed over: %1 whose names are not text the library can hold.")
                      .arg(filesText(outcome.oddNames));
    lblNotice->setText(notice);
    if (m_model->rowCount() > 0)
        grdMoved->selectRow(0);
    // This message comes after the table is filled, so the results are visible behind it.
    if (!outcome.unreadableFolders.isEmpty()) {
        Prompts::message(this,
                         QStringLiteral("These folders could not be read, so no file was looked for in them:\n%1")
                             .arg(outcome.unreadableFolders.join(QLatin1Char('\n'))),
                         title);
    }
    Q_EMIT searchEnded();
}

void FindMovedFilesWindow::showCandidates()
{
    // Blocks lstCandidates' signals. Otherwise clearing and refilling the list would emit row
    // changes that onCandidateChosen would write into the model as picks.
    const QSignalBlocker quiet(lstCandidates);
    lstCandidates->clear();
    const int row = grdMoved->currentIndex().row();
    // A row with no candidates leaves the list empty, with no "Leave as it is" either.
    if (row < 0 || row >= m_model->rowCount() || m_model->file(row).candidates.isEmpty())
        return;
    lstCandidates->addItems(m_model->file(row).candidates.toList());
    // This item sits at the index equal to the number of candidates: with 3 candidates, items 0 to
    // 2 are files and item 3 leaves the path as it is.
    lstCandidates->addItem(QStringLiteral("Leave as it is"));
    const int pick = m_model->pick(row);
    // A row never picked selects "Leave as it is".
    lstCandidates->setCurrentRow(pick == MovedFilesModel::NotPicked ? lstCandidates->count() - 1 : pick);
}

void FindMovedFilesWindow::onCandidateChosen(int index)
{
    const int row = grdMoved->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount() || index < 0)
        return;
    // Any index at or past the candidate count, which is the "Leave as it is" item, becomes
    // NotPicked.
    m_model->setPick(row, index < m_model->file(row).candidates.size() ? index : MovedFilesModel::NotPicked);
}

void FindMovedFilesWindow::onApply()
{
    const QVector<NewPath> paths = m_model->newPaths();
    if (paths.isEmpty()) {
        Prompts::message(this, QStringLiteral("No new path is chosen: search first, and pick a file for each course "
                                              "with several candidates."),
                         title);
        return;
    }
    try {
        QSqlDatabase db = m_library->database();
        // When writing throws, the model is left as it was, so the picks survive and Apply can be
        // pressed again.
        NewPaths::write(db, paths);
    } catch (const AppError& error) {
        Prompts::message(this, error.description(), title);
        return;
    }
    // Rows are removed only after the write succeeded.
    m_model->removeWritten();
    lblNotice->setText(QStringLiteral("New paths saved: %1.").arg(filesText(paths.size())));
    rereadCoursesWindow();
}
