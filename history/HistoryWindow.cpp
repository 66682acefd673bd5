/*
 * Shows the library's history entries in a list and lets the user undo back to a chosen entry or
 * redo the oldest undone one. The constructor builds and wires the widgets, and onLoad opens the
 * database and calls fill. fill checks the history schema first and leaves both action buttons
 * disabled while it reports a problem. Undo and redo each first have an open Courses window settle
 * its pending edit, then call HistoryUndo, refill the list, put the outcome in the status label
 * and point the Courses window at the affected course. AppError failures are shown in a message
 * box or the status label and never propagate.
 */
#include "history/HistoryWindow.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "courses/SqliteConnection.h"
#include "history/HistoryEntries.h"
#include "history/HistorySchema.h"
#include "history/HistoryUndo.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each item stores its entry id on column 0 under this role, so the chosen row maps back to its
// history entry whatever its position in the list.
constexpr int entryRole = Qt::UserRole;

// The Courses window shows the library as the undo left it, after any edit of its was settled.
bool settleCourses()
{
    auto* courses = WindowRegistry::instance().find<CoursesWindow>();
    // With no Courses window open there is nothing to settle and the undo may go ahead; otherwise
    // its answer decides, and false stops the undo or redo before the database is touched.
    return !courses || courses->settleForUndo();
}

// Only an already open Courses window is told; none is opened for this.
void showInCourses(qint64 courseId)
{
    if (auto* courses = WindowRegistry::instance().find<CoursesWindow>())
        courses->showAfterUndo(courseId);
}

}

HistoryWindow::HistoryWindow()
    : FormWindow(QStringLiteral("frmHistory"))
{
    setWindowTitle(QStringLiteral("History"));
    resize(720, 420);

    // The ampersand makes C the mnemonic, and setBuddy below sends that shortcut to the list.
    auto* label = new QLabel(QStringLiteral("&Changes, newest first:"), this);
    lstChanges = new QTreeWidget(this);
    lstChanges->setObjectName(QStringLiteral("lstChanges"));
    lstChanges->setRootIsDecorated(false);
    lstChanges->setUniformRowHeights(true);
    lstChanges->setHeaderLabels({QStringLiteral("Change"), QStringLiteral("Made"), QStringLiteral("Rows"),
                                 QStringLiteral("Undone")});
    // The description column takes the spare width, and the last section no longer stretches, so
    // Made, Rows and Undone keep their own widths.
    lstChanges->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstChanges->header()->setStretchLastSection(false);
    label->setBuddy(lstChanges);
    lstChanges->setAccessibleName(QStringLiteral("Changes, newest first"));

    cmdUndoBack = new QPushButton(QStringLiteral("&Undo Back to Here"), this);
    cmdUndoBack->setObjectName(QStringLiteral("cmdUndoBack"));
    cmdRedo = new QPushButton(QStringLiteral("&Redo"), this);
    cmdRedo->setObjectName(QStringLiteral("cmdRedo"));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdUndoBack);
    buttons->addWidget(cmdRedo);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstChanges);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);

    connect(cmdUndoBack, &QPushButton::clicked, this, &HistoryWindow::undoBackToChosen);
    connect(cmdRedo, &QPushButton::clicked, this, &HistoryWindow::redoOldestUndone);
    connect(cmdClose, &QPushButton::clicked, this, &HistoryWindow::unload);
    // Activating a row (double-click or Enter) does what the Undo Back button does, using the
    // current item.
    connect(lstChanges, &QTreeWidget::itemActivated, this, &HistoryWindow::undoBackToChosen);
}

void HistoryWindow::onLoad()
{
    // A failed open is only reported; fill still runs, so the list and status label always show
    // where things stand.
    try {
        m_database.open();
    } catch (const AppError& error) {
        Prompts::message(this, error.description());
    }
    fill();
}

void HistoryWindow::fill()
{
    // Cleared first so that an early return on a schema or read problem leaves an empty list
    // rather than stale rows.
    lstChanges->clear();
    sqlite3* connection = sqliteConnection(m_database.database());
    const QString problem = HistorySchema::problem(connection);
    // Both buttons follow the problem text: an empty text means the history can be used, and
    // setting it then also clears the status label.
    cmdUndoBack->setEnabled(problem.isEmpty());
    cmdRedo->setEnabled(problem.isEmpty());
    lblStatus->setText(problem);
    if (!problem.isEmpty())
        return;
    QVector<HistoryEntries::Entry> entries;
    try {
        entries = HistoryEntries::list(connection);
    } catch (const AppError& error) {
        lblStatus->setText(error.description());
        return;
    }
    // A default QLocale formats the time and the row count by the user's locale settings; madeAt
    // is turned into local time first.
    const QLocale locale;
    QList<QTreeWidgetItem*> items;
    items.reserve(entries.size());
    for (const HistoryEntries::Entry& entry : std::as_const(entries)) {
        auto* item = new QTreeWidgetItem({entry.description,
                                          locale.toString(entry.madeAt.toLocalTime(), QLocale::ShortFormat),
                                          locale.toString(entry.rows), entry.undone ? QStringLiteral("Undone") : QString()});
        item->setData(0, entryRole, entry.id);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    // Items keep the order the list call returned; the first becomes current, so Undo Back works
    // without a click first.
    lstChanges->addTopLevelItems(items);
    if (!items.isEmpty())
        lstChanges->setCurrentItem(items.first());
    // An empty history replaces the cleared status with a hint.
    if (entries.isEmpty())
        lblStatus->setText(QStringLiteral("No changes yet."));
}

void HistoryWindow::undoBackToChosen()
{
    // With no current item, as in an empty list, nothing happens.
    QTreeWidgetItem* chosen = lstChanges->currentItem();
    if (!chosen)
        return;
    if (!settleCourses())
        return;
    try {
        // The id comes back from the entryRole data of column 0.
        const HistoryUndo::Outcome outcome
            = HistoryUndo::undoBackTo(m_database.database(), chosen->data(0, entryRole).toLongLong());
        // fill runs before the status is set because fill rewrites lblStatus; setting it
        // afterwards keeps the outcome visible.
        fill();
        QString status = QStringLiteral("Undone back to: ") + outcome.description;
        // Only the first gone picture is named, with the platform's separators, even when several
        // are listed.
        if (!outcome.picturesGone.isEmpty())
            status += QStringLiteral(". The picture %1 was removed meanwhile, so it is not back")
                          .arg(QDir::toNativeSeparators(outcome.picturesGone.first()));
        lblStatus->setText(status);
        showInCourses(outcome.courseId);
    } catch (const AppError& error) {
        Prompts::message(this, error.description());
    }
}

void HistoryWindow::redoOldestUndone()
{
    if (!settleCourses())
        return;
    try {
        // An id of 0 is taken as nothing to redo: the user hears a beep and the database is left
        // alone.
        const qint64 entry = HistoryEntries::oldestUndone(sqliteConnection(m_database.database()));
        if (entry == 0) {
            Prompts::beep();
            lblStatus->setText(QStringLiteral("Nothing to redo"));
            return;
        }
        const HistoryUndo::Outcome outcome = HistoryUndo::redo(m_database.database(), entry);
        // Refilled before the status is written, for the same reason as in the undo.
        fill();
        lblStatus->setText(QStringLiteral("Redone: ") + outcome.description);
        showInCourses(outcome.courseId);
    } catch (const AppError& error) {
        Prompts::message(this, error.description());
    }
}
