/*
 * Builds a frameless tool window of seven grey buttons from one table and wires each to an action
 * that does its work and then unloads the window. Each table row holds a pointer to the field that
 * receives its button, so the creating loop fills cmdBackup and the rest before the connects use
 * them. The backup action disables every button, copies the open database to a file beside it and
 * shows a progress dialog only once the copy outlasts progressDelay.
 */
#include "help/UtilitiesWindow.h"

#include "app/AppError.h"
#include "app/Fonts.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/StopProgress.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/DatabaseBackup.h"
#include "dogs/DogsWindow.h"
#include "history/HistoryWindow.h"
#include "sheet/CourseSheetWindow.h"
#include "relink/FindMovedFilesWindow.h"
#include "legacy/LibraryImport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

namespace {

struct ButtonSpec
{
    // Pointer to the window field that receives the created button.
    QPushButton* UtilitiesWindow::*button;
    const char* name;
    const char* caption;
    QRect place; // twips
};

const ButtonSpec buttons[] = {
    {&UtilitiesWindow::cmdBackup, "cmdBackup", "Backup Database", {0, 0, 1335, 495}},
    {&UtilitiesWindow::cmdKestrova, "cmdKestrova", "Kestrova", {1320, 0, 1335, 495}},
    // Beyond the first two keys, which keep their places.
    {&UtilitiesWindow::cmdDogs, "cmdDogs", "Dogs", {2640, 0, 1335, 495}},
    {&UtilitiesWindow::cmdImport, "cmdImport", "Import Library...", {0, 495, 1335, 495}},
    {&UtilitiesWindow::cmdFindMoved, "cmdFindMoved", "Find Moved Files", {1320, 495, 1335, 495}},
    {&UtilitiesWindow::cmdSheet, "cmdSheet", "Course Sheet", {2640, 495, 1335, 495}},
    {&UtilitiesWindow::cmdHistory, "cmdHistory", "History", {0, 990, 1335, 495}},
};

const QColor buttonGrey(0x80, 0x80, 0x80);
const QString backupTitle = QStringLiteral("Backup Database");

}

UtilitiesWindow::UtilitiesWindow()
    : FormWindow(QStringLiteral("frmUtilities"))
{
    // No title bar, border or task-bar entry; the caption is what a screen reader says.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Version and Utilities Menu"));
    setGeometry(twipsRect(12795, 1305, 3960, 1530));
    setAutoFillBackground(true);
    QPalette background = palette();
    // The background takes the palette's Base colour, the one used behind text fields, instead of
    // the usual window colour.
    background.setColor(QPalette::Window, background.color(QPalette::Base));
    setPalette(background);

    const QFont bold = fontOf(8.25, true);
    for (const ButtonSpec& spec : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(spec.caption), this);
        button->setObjectName(QString::fromUtf8(spec.name));
        button->setGeometry(twipsRect(spec.place));
        button->setFont(fittingFont(bold, button->text(), buttonRoom(button->size())));
        QPalette grey = button->palette();
        grey.setColor(QPalette::Button, buttonGrey);
        button->setPalette(grey);
        // Stores the button in the field its row names; until this line runs that field is null.
        this->*spec.button = button;
    }
    connect(cmdBackup, &QPushButton::clicked, this, &UtilitiesWindow::backUpDatabase);
    connect(cmdKestrova, &QPushButton::clicked, this, &UtilitiesWindow::showVersion);
    connect(cmdDogs, &QPushButton::clicked, this, &UtilitiesWindow::showDogs);
    connect(cmdSheet, &QPushButton::clicked, this, &UtilitiesWindow::showSheet);
    connect(cmdFindMoved, &QPushButton::clicked, this, &UtilitiesWindow::showFindMoved);
    connect(cmdImport, &QPushButton::clicked, this, &UtilitiesWindow::importOtherLibrary);
    connect(cmdHistory, &QPushButton::clicked, this, &UtilitiesWindow::showHistory);
}

void UtilitiesWindow::backUpDatabase()
{
    // The library Kestrova has open, beside which its backup lies: the program folder of the
    // settings is only shown and edited, so a wrong one cannot make the backup copy another file.
    const QString source = CourseDatabase::filePath();
    // The target name is fixed whatever the source is called: /data/library.mdb is backed up to
    // /data/Courses1_bak.mdb.
    const QString target = QFileInfo(source).absolutePath() + QStringLiteral("/Courses1_bak.mdb");

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> bar;
    DatabaseBackup::Options options;
    options.lockWait = lockWait;
    // The copy reports each stage with done and total counts. The return says whether to go on: it
    // stays true until the bar exists and its Cancel has been pressed.
    options.progress = [&](DatabaseBackup::Stage stage, int done, int total) {
        // The bar is made at the first report after progressDelay, so with the default 1000 ms a
        // copy finishing in 400 ms never shows one.
        if (!bar && clock.elapsed() >= progressDelay.count())
            bar = makeStopProgress(this, backupTitle, QStringLiteral("Backing up the database..."),
                                   QStringLiteral("prgBackup"));
        if (!bar)
            return true;
        if (stage == DatabaseBackup::Stage::Checking) {
            bar->setLabelText(QStringLiteral("Checking the backup..."));
            // A 0..0 range makes the bar a busy indicator while checking, which gives no counts.
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, total);
            bar->setValue(done);
        }
        // Events are handled here so the bar paints and its Cancel button answers while the copy
        // runs on this thread.
        QApplication::processEvents();
        return !bar->wasCanceled();
    };

    // Disabled so that no button starts a second action from the events handled during the copy.
    cmdBackup->setEnabled(false);
    cmdKestrova->setEnabled(false);
    cmdDogs->setEnabled(false);
    cmdSheet->setEnabled(false);
    cmdFindMoved->setEnabled(false);
    cmdImport->setEnabled(false);
    cmdHistory->setEnabled(false);
    try {
        DatabaseBackup::copy(source, target, options);
    } catch (const AppError& error) {
        // The bar is closed before any message appears.
        bar.reset();
        // A copy stopped from the bar gives no message.
        if (error.number() != DatabaseBackup::Stopped)
            Prompts::message(this, error.description(), backupTitle);
    }
    // Runs after a finished copy and after one that ended in an AppError.
    unload();
}

void UtilitiesWindow::showVersion()
{
    Prompts::message(this, QStringLiteral("Kestrova Version") + shared.VersionText + QStringLiteral(" - ")
                               + shared.CopyrightText);
    unload();
}

void UtilitiesWindow::showDogs()
{
    WindowRegistry::instance().show<DogsWindow>();
    unload();
}

void UtilitiesWindow::showSheet()
{
    WindowRegistry::instance().show<CourseSheetWindow>();
    unload();
}

void UtilitiesWindow::showHistory()
{
    WindowRegistry::instance().show<HistoryWindow>();
    unload();
}

void UtilitiesWindow::showFindMoved()
{
    WindowRegistry::instance().show<FindMovedFilesWindow>();
    unload();
}

void UtilitiesWindow::importOtherLibrary()
{
    importLibrary(this);
    unload();
}
