/*
 * Runs the results window: a grid bound through m_model to the record set adoDogRS, a command bar
 * that switches between browsing (Add, Edit, Delete, Refresh, Close) and editing (Update, Cancel),
 * and a navigation bar with the record number. onLoad opens the set from shared.CurrentSQL and
 * binds the model, and from then on the set's moves and the grid's current row follow each other
 * through signals. Every write of the set passes through writeWithHistory, which records an
 * undoable history entry under the window's title; undoOrRedo steps that history and reads the set
 * again. A row started by Add and left as it was started is dropped before a move, refresh, export
 * or close, so it is never stored.
 */
#include "performance/PerformanceWindow.h"

#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/StatementProgress.h"
#include "courses/SqliteConnection.h"
#include "csv/CsvCommands.h"
#include "dogs/DogsWindow.h"
#include "history/HistoryChange.h"
#include "history/HistoryUndo.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>

#include <memory>

namespace {

// The window's inside size and place, in twips.
constexpr QRect windowPlace(1110, 1845, 11610, 4245);

// Design sizes in twips, turned into pixels by twips() when placed: both bars are 300 high,
// command buttons 1095 wide and arrow buttons 345.
constexpr int barHeight = 300;
constexpr int buttonWidth = 1095;
constexpr int arrowWidth = 345;
constexpr int statusLeft = 690;
constexpr QSize statusSize(3360, 285);
// Where Next and Last sit at design size; resizeEvent moves them to follow the status label's
// width.
constexpr int nextLeftAtDesign = 4200;
constexpr int lastLeftAtDesign = 4545;

// Resize keeps these distances, in twips.
constexpr int gridClearance = 30;
// The status label is 1500 twips narrower than the window's frame, Next starts 700 on from that
// width, and Last starts 340 after Next.
constexpr int statusShorterThanWindow = 1500;
constexpr int nextAfterStatus = 700;
constexpr int lastAfterNext = 340;

// Columns of the results that the window reads by name: the row's dog and its course file.
const QString dogNameColumn = QStringLiteral("Dog_name");
const QString filenameColumn = QStringLiteral("Filename");

}

// Derived windows differ only in form name and where each pair of buttons sits; the parts are
// built before the window is sized, since resizeEvent places all of them.
PerformanceWindow::PerformanceWindow(const QString& formName, const ButtonPlaces& places)
    : RecordsWindow(formName)
{
    setWindowTitle(QStringLiteral("DogData"));
    // Placed at its design position, in twips turned into pixels.
    move(twips(windowPlace.left()), twips(windowPlace.top()));

    buildGrid();
    buildButtons(places);
    connectCommands();
    resize(twips(windowPlace.width()), twips(windowPlace.height()));

    // The window sees every key before the control that has the focus.
    installEventFilter(this);
    // Only the children that exist now are filtered; cell editors made later get the filter in
    // eventFilter when they join the grid's viewport.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

PerformanceWindow::~PerformanceWindow()
{
    // The grid outlives the members; it must not read a model that is gone.
    grdDataGrid->setModel(nullptr);
}

void PerformanceWindow::buildGrid()
{
    grdDataGrid = new QTableView(this);
    grdDataGrid->setObjectName(QStringLiteral("grdDataGrid"));
    grdDataGrid->setAccessibleName(QStringLiteral("Results"));
    grdDataGrid->setModel(&m_model);
    grdDataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are selected whole, one at a time, to match the set's single current row.
    grdDataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click leads to the row's course, so cells are edited by typing, F2 or a second click.
    grdDataGrid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    // Rows of one height: the grid never measures the rows of a long result.
    grdDataGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The last column takes the spare width, so the columns span the whole grid.
    grdDataGrid->horizontalHeader()->setStretchLastSection(true);
}

// The commands go in picButtons, and the arrows and status label go in picStatBox; resizeEvent
// sizes and places both bars, while the buttons inside keep their design places apart from Next
// and Last.
void PerformanceWindow::buildButtons(const ButtonPlaces& places)
{
    auto bar = [this](const char* name, const QString& accessibleName) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QString::fromUtf8(name));
        frame->setAccessibleName(accessibleName);
        frame->setFrameShape(QFrame::NoFrame);
        return frame;
    };
    picButtons = bar("picButtons", QStringLiteral("Commands"));
    picStatBox = bar("picStatBox", QStringLiteral("Navigation"));

    // Auto-default is off so that no command becomes a default button that Enter would press.
    auto button = [](QWidget* parent, const char* name, const QString& caption, int left, int width) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromUtf8(name));
        b->setGeometry(twipsRect(left, 0, width, barHeight));
        // The accessible name drops the & marker, so &Add is read as Add.
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        b->setAutoDefault(false);
        return b;
    };
    // Each entry names the member it fills through a pointer to member, so one loop builds and
    // stores all seven buttons.
    struct Command
    {
        QPushButton* PerformanceWindow::*member;
        const char* name;
        const char* caption;
        int left;
    };
    // Add and Update share a place, as do Edit and Cancel: browsing shows the first of each pair
    // and editing the second.
    const Command commands[] = {
        {&PerformanceWindow::cmdAdd, "cmdAdd", "&Add", places.addAndUpdate},
        {&PerformanceWindow::cmdUpdate, "cmdUpdate", "&Update", places.addAndUpdate},
        {&PerformanceWindow::cmdEdit, "cmdEdit", "&Edit", places.editAndCancel},
        {&PerformanceWindow::cmdCancel, "cmdCancel", "&Cancel", places.editAndCancel},
        {&PerformanceWindow::cmdDelete, "cmdDelete", "&Delete", places.remove},
        {&PerformanceWindow::cmdRefresh, "cmdRefresh", "&Refresh", places.refresh},
        {&PerformanceWindow::cmdClose, "cmdClose", "&Close", places.close},
    };
    for (const Command& command : commands)
        this->*command.member =
            button(picButtons, command.name, QString::fromUtf8(command.caption), command.left, buttonWidth);
    // The window starts out browsing, so the editing pair is hidden.
    cmdUpdate->hide();
    cmdCancel->hide();

    // Arrow buttons have a standard icon and no caption, so the accessible name set here replaces
    // the empty one button() gave.
    auto arrow = [&](const char* name, const QString& action, QStyle::StandardPixmap icon, int left) {
        QPushButton* b = button(picStatBox, name, QString(), left, arrowWidth);
        b->setIcon(style()->standardIcon(icon));
        b->setAccessibleName(action);
        return b;
    };
    cmdFirst = arrow("cmdFirst", QStringLiteral("First"), QStyle::SP_MediaSkipBackward, 0);
    cmdPrevious = arrow("cmdPrevious", QStringLiteral("Previous"), QStyle::SP_MediaSeekBackward, arrowWidth);
    // Next and Last start at their design positions; resizeEvent then moves them with the label's
    // width.
    cmdNext = arrow("cmdNext", QStringLiteral("Next"), QStyle::SP_MediaSeekForward, nextLeftAtDesign);
    cmdLast = arrow("cmdLast", QStringLiteral("Last"), QStyle::SP_MediaSkipForward, lastLeftAtDesign);

    lblStatus = new QLabel(picStatBox);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFrameShape(QFrame::Box);
    lblStatus->setAutoFillBackground(true);
    // A white box with black text, whatever the style's palette.
    QPalette white = lblStatus->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    lblStatus->setPalette(white);
    // The label starts where Previous ends: Previous sits at 345 and is 345 wide, ending at 690.
    lblStatus->setGeometry(twipsRect(statusLeft, 0, statusSize.width(), statusSize.height()));
}

// Connects the buttons to their handlers, keeps the status label and the grid's current row in
// step with the set's position, and routes the set's writes through writeWithHistory. It uses the
// widgets and the grid's selection model, so buildGrid and buildButtons must run first.
void PerformanceWindow::connectCommands()
{
    connect(cmdFirst, &QPushButton::clicked, this, &PerformanceWindow::onFirst);
    connect(cmdPrevious, &QPushButton::clicked, this, &PerformanceWindow::onPrevious);
    connect(cmdNext, &QPushButton::clicked, this, &PerformanceWindow::onNext);
    connect(cmdLast, &QPushButton::clicked, this, &PerformanceWindow::onLast);
    connect(cmdAdd, &QPushButton::clicked, this, &PerformanceWindow::onAdd);
    connect(cmdEdit, &QPushButton::clicked, this, &PerformanceWindow::onEdit);
    connect(cmdUpdate, &QPushButton::clicked, this, &PerformanceWindow::onUpdate);
    connect(cmdCancel, &QPushButton::clicked, this, &PerformanceWindow::onCancel);
    connect(cmdDelete, &QPushButton::clicked, this, &PerformanceWindow::onDelete);
    connect(cmdRefresh, &QPushButton::clicked, this, &PerformanceWindow::onRefresh);
    connect(cmdClose, &QPushButton::clicked, this, &FormWindow::unload);

    // Any move of the set updates the record number, and a changed row in the model moves the
    // grid's current cell to it.
    connect(&adoDogRS, &Recordset::moveComplete, this, &PerformanceWindow::showPosition);
    connect(&m_model, &RecordsetTableModel::recordsetRowChanged, this, &PerformanceWindow::showRowInGrid);
    connect(&m_model, &RecordsetTableModel::failed, this, &PerformanceWindow::showSaveFailure);
    // Grid rows count from 0 and set positions from 1, so row r is position r + 1; the model moves
    // the set to the row in either case.
    connect(grdDataGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid())
                    return;
                // A click elsewhere, not the grid following a move of the set.
                if (adoDogRS.isOpen() && current.row() + 1 != adoDogRS.absolutePosition())
                    dropUntouchedStartedRow();
                m_model.moveToRow(current.row());
            });
    connect(grdDataGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A move the set refused was reported already; the course shown is always the current row's.
        if (m_model.moveToRow(index.row()))
            showCourseOfCurrentRow();
    });
    // The row's dog in the register of dogs, from the grid's menu: the buttons stay as they are.
    auto* dogRecord = new QAction(QStringLiteral("Dog's Record"), grdDataGrid);
    dogRecord->setObjectName(QStringLiteral("actDogRecord"));
    grdDataGrid->addAction(dogRecord);
    grdDataGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(dogRecord, &QAction::triggered, this, &PerformanceWindow::showDogOfCurrentRow);
    // Export and import join the grid's menu and are handled by exportRows and importRows.
    connect(CsvCommands::addExportAction(grdDataGrid), &QAction::triggered, this, &PerformanceWindow::exportRows);
    connect(CsvCommands::addImportAction(grdDataGrid), &QAction::triggered, this, &PerformanceWindow::importRows);
    // Every add, change or delete the set makes is handed to writeWithHistory with the write
    // itself as doWrite.
    adoDogRS.setWriteWrapper([this](const Recordset::Write& write, const std::function<void()>& doWrite) {
        writeWithHistory(write, doWrite);
    });
    // A slip of the finger taken back, from the keys or the grid's menu.
    for (const bool redo : {false, true}) {
        auto* action = new QAction(redo ? QStringLiteral("Redo") : QStringLiteral("Undo"), grdDataGrid);
        action->setObjectName(redo ? QStringLiteral("actRedo") : QStringLiteral("actUndo"));
        action->setShortcut(redo ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) : QKeySequence(Qt::CTRL | Qt::Key_Z));
        // WindowShortcut makes the keys work from any control of this window, not only from the
        // grid that holds the actions.
        action->setShortcutContext(Qt::WindowShortcut);
        grdDataGrid->addAction(action);
        connect(action, &QAction::triggered, this, [this, redo] { undoOrRedo(redo); });
    }
}

// Describes the write from the current row before it is made, then runs doWrite between opening a
// HistoryChange and committing it. If doWrite throws, commit is not reached and the exception
// passes to the caller. Example: a change of Time on Rex's row of field7.crs gives "Changed Time
// of the result of Rex on field7".
void PerformanceWindow::writeWithHistory(const Recordset::Write& write, const std::function<void()>& doWrite)
{
    QString dog;
    QString course;
    // Reading the row may fail; the description then falls back to "a result" instead of stopping
    // the write.
    skipOnError([&] {
        if (adoDogRS.hasField(dogNameColumn))
            dog = adoDogRS.field(dogNameColumn).toString();
        if (adoDogRS.hasField(QStringLiteral("Filename")))
            course = QFileInfo(adoDogRS.field(QStringLiteral("Filename")).toString()).completeBaseName();
    });
    QString result = dog.isEmpty() ? QStringLiteral("a result") : QStringLiteral("the result of %1").arg(dog);
    if (!course.isEmpty())
        result += QStringLiteral(" on %1").arg(course);
    QString description;
    switch (write.kind) {
    case Recordset::Write::Kind::Add:
        description = QStringLiteral("Added ") + result;
        break;
    case Recordset::Write::Kind::Delete:
        description = QStringLiteral("Deleted ") + result;
        break;
    case Recordset::Write::Kind::Change:
        description = QStringLiteral("Changed %1 of %2").arg(write.columns.join(QStringLiteral(", ")), result);
        break;
    }
    // The entry is labelled with the window's title, which undoOrRedo passes to HistoryUndo to
    // find this window's steps.
    HistoryChange change(m_database.database(), windowTitle(), description);
    doWrite();
    change.commit();
}

// Steps this window's history back (redo false) or forward, then reads the set again and moves to
// the result the step touched.
void PerformanceWindow::undoOrRedo(bool redo)
{
    if (!adoDogRS.isOpen())
        return;
    // A pending edit is settled first, as a move would settle it: it becomes the latest change.
    closeCellEditor(TypedText::Keep);
    // onUpdate saves the pending changes. If they are still pending afterwards, the save failed
    // and no step is taken, so an unsaved edit is never undone over.
    if (adoDogRS.hasPendingChanges()) {
        onUpdate();
        if (adoDogRS.hasPendingChanges())
            return; // not saved, and the window said why
    }
    HistoryUndo::Outcome outcome;
    try {
        outcome = HistoryUndo::stepOfWindow(m_database.database(), windowTitle(), redo);
    } catch (const AppError& error) {
        showFailure(error);
        return;
    }
    // Entry 0 means there was no step in that direction: a beep and a word on the status line, and
    // nothing is read again.
    if (outcome.entry == 0) {
        Prompts::beep();
        lblStatus->setText(redo ? QStringLiteral("Nothing to redo") : QStringLiteral("Nothing to undo"));
        return;
    }
    // The step changed the database under the set, so the set is read again, and showResult then
    // finds the touched row in the new rows.
    onRefresh();
    showResult(outcome.resultKey);
    lblStatus->setText((redo ? QStringLiteral("Redone: ") : QStringLiteral("Undone: ")) + outcome.description);
}

// Finds a result's row by its rowid. It reads the result's dog, course and time from DogData, then
// walks the set from position 1 to the first row whose values match, and makes that row current. A
// column the set lacks counts as matching, so a set showing only Dog_name matches on the name
// alone. A rowid of 0 names no result and does nothing.
void PerformanceWindow::showResult(qint64 rowid)
{
    if (!rowid || !adoDogRS.isOpen())
        return;
    // The grid's rows are told apart by what they show: the first showing the result's dog, course and time.
    const QStringList columns{dogNameColumn, QStringLiteral("Filename"), QStringLiteral("Time")};
    QSqlQuery query(m_database.database());
    query.prepare(QStringLiteral("SELECT Dog_name, Filename, Time FROM DogData WHERE rowid = ?"));
    query.addBindValue(rowid);
    if (!query.exec() || !query.next())
        return; // the undo took it away
    skipOnError([&] {
        const int count = adoDogRS.recordCount();
        for (int position = 1; position <= count; ++position) {
            bool same = true;
            for (int i = 0; i < columns.size() && same; ++i)
                same = !adoDogRS.hasField(columns.at(i))
                    || adoDogRS.fieldAt(position, columns.at(i)).toString() == query.value(i).toString();
            if (same) {
                adoDogRS.setAbsolutePosition(position);
                return;
            }
        }
    });
}

// Opens the set from shared.CurrentSQL, then binds the model and shows the position whether or not
// the open succeeded. A stopped reading gives no message, since the user stopped it.
// shared.SelectedFilename is read here for the course query before PerformanceAddWindow, which
// calls this first, clears it.
void PerformanceWindow::onLoad()
{
    try {
        m_database.open();
        StatementProgress progress(QStringLiteral("Reading Results"));
        // The program's own results queries show every result of any library, holding only the
        // rows in use; a search or a typed statement is read whole, within the ceiling.
        adoDogRS.setReadAsNeeded(shared.CurrentSQL == CourseSql::allResultsByDog()
                                 || shared.CurrentSQL == CourseSql::resultsForCourse(shared.SelectedFilename));
        adoDogRS.open(shared.CurrentSQL, m_database.database(), progress.callback());
    } catch (const AppError& error) {
        // The window stays open and empty; its commands say what they cannot do.
        if (error.number() != Recordset::ReadingStopped)
            Prompts::message(this, QStringLiteral("These results could not be read: %1").arg(error.description()));
    }
    m_model.bind();
    showPosition();
}

// The text of an open cell is kept and saved on close as Update would save it, while an untouched
// started row is dropped instead. The loop removes every busy cursor still stacked, however many
// were set.
void PerformanceWindow::onUnload()
{
    closeCellEditor(TypedText::Keep);
    keepPendingEdit();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Nothing is returned, so onUnload carries on after a failed save that was reported here.
void PerformanceWindow::keepPendingEdit()
{
    if (!adoDogRS.isOpen() || !adoDogRS.hasPendingChanges())
        return;
    // A row opened for typing and left blank is no result: closing does not store it.
    if (isUntouchedStartedRow()) {
        skipOnError([this] { adoDogRS.cancelUpdate(); });
        return;
    }
    try {
        adoDogRS.updateBatch();
    } catch (const AppError& error) {
        Prompts::message(this, QStringLiteral("This result could not be saved: %1").arg(error.description()));
    }
}

// Adds a row to the set and fills in the presets (the adding window gives Filename), then records
// the row's bookmark and all its values. isUntouchedStartedRow compares against these later, so a
// row with only its presets filled counts as untouched and is dropped.
void PerformanceWindow::startNewRow(const QVariantMap& presets)
{
    adoDogRS.addNew();
    for (auto preset = presets.cbegin(); preset != presets.cend(); ++preset)
        adoDogRS.setField(preset.key(), preset.value());
    // The model is told of the row only after the presets are set, so the grid shows them.
    m_model.refreshCurrentRow();
    m_startedRowBookmark = adoDogRS.bookmark();
    m_startedRowValues = currentValues();
    grdDataGrid->setFocus();
}

// Values in the set's field order, so two snapshots compare position by position.
QVector<QVariant> PerformanceWindow::currentValues() const
{
    QVector<QVariant> values;
    for (const QString& name : adoDogRS.fieldNames())
        values << adoDogRS.field(name);
    return values;
}

// True only for the row started last, while it is still new, at the same bookmark and with every
// value as started. Any error reading the set gives false, so that row is kept.
bool PerformanceWindow::isUntouchedStartedRow() const
{
    bool untouched = false;
    skipOnError([&] {
        untouched = adoDogRS.currentRowIsNew() && adoDogRS.bookmark() == m_startedRowBookmark
            && currentValues() == m_startedRowValues;
    });
    return untouched;
}

void PerformanceWindow::dropUntouchedStartedRow()
{
    // Never added to the database, so deleting it only takes it out of the set.
    if (adoDogRS.isOpen() && isUntouchedStartedRow())
        skipOnError([this] { adoDogRS.deleteCurrent(); });
}

// Stacks from the bottom: the navigation bar at the foot, the command bar above it, and the grid
// over the rest less a 30-twip gap, with a height never below 0.
void PerformanceWindow::resizeEvent(QResizeEvent* event)
{
    RecordsWindow::resizeEvent(event);
    const int bar = twips(barHeight);
    picStatBox->setGeometry(0, height() - bar, width(), bar);
    picButtons->setGeometry(0, picStatBox->y() - bar, width(), bar);
    grdDataGrid->setGeometry(0, 0, width(),
                             qMax(0, height() - twips(gridClearance) - picButtons->height() - picStatBox->height()));

    // In twips, as the distances are given; a window narrower than the label leaves it at nothing.
    const int statusWidth = qMax(0, frameGeometry().width() * twipsPerPixel - statusShorterThanWindow);
    lblStatus->resize(twips(statusWidth), lblStatus->height());
    // Next lands 10 twips past the label's right edge, since the label starts at 690. A frame
    // 11610 twips wide gives a label 10110 wide, Next at 10810 and Last at 11150.
    const int nextLeft = statusWidth + nextAfterStatus;
    cmdNext->move(twips(nextLeft), cmdNext->y());
    cmdLast->move(twips(nextLeft + lastAfterNext), cmdLast->y());
}

// Serves the window and every filtered child. New cell editors get this filter, a context menu on
// a cell editor gets the grid's commands, and a key press is offered to undo and redo and then to
// handleKey before the control sees it. Anything not taken goes on to RecordsWindow.
bool PerformanceWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Cell editors come and go: the window sees their keys first too.
    if (event->type() == QEvent::ChildAdded && watched == grdDataGrid->viewport())
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);

    if (event->type() == QEvent::ContextMenu && watched != grdDataGrid->viewport()) {
        auto* editor = qobject_cast<QWidget*>(watched);
        if (editor && editor->parentWidget() == grdDataGrid->viewport()) {
            showCellEditorMenu(editor, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }

    if (event->type() == QEvent::KeyPress) {
        // A key the focused control passes up reaches the window again: take it once only.
        QWidget* focused = QApplication::focusWidget();
        if (watched == focused || (watched == this && !focused)) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A cell editor that takes Ctrl+Z for its own typing gets it here: the window's undo comes first.
            if (key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Z)
                || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)) {
                undoOrRedo(key->modifiers().testFlag(Qt::ShiftModifier));
                return true;
            }
            if (handleKey(key->key(), key->modifiers()))
                return true; // the grid must not move a second time
        }
    }
    return RecordsWindow::eventFilter(watched, event);
}

void PerformanceWindow::showCellEditorMenu(QWidget* editor, const QPoint& globalPlace)
{
    // A cell being typed in lies over its row: the row's commands first, then the text's own.
    auto* text = qobject_cast<QLineEdit*>(editor);
    // A line editor brings its own text menu, and any other editor gets an empty one with only the
    // grid's actions. The unique_ptr deletes the menu once exec returns.
    const std::unique_ptr<QMenu> menu(text ? text->createStandardContextMenu() : new QMenu);
    // With an empty menu the first action is null, so insertActions appends and no separator is
    // added.
    QAction* textsFirst = menu->actions().value(0);
    menu->insertActions(textsFirst, grdDataGrid->actions());
    if (textsFirst)
        menu->insertSeparator(textsFirst);
    menu->exec(globalPlace);
}

// Keep commits each open editor's text to the model before closing it, while Discard closes it
// without committing. Hidden children are skipped.
void PerformanceWindow::closeCellEditor(TypedText typed)
{
    // The grid's cell editors are the visible widgets on its viewport.
    QAbstractItemDelegate* delegate = grdDataGrid->itemDelegate();
    const auto editors = grdDataGrid->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* editor : editors) {
        if (editor->isHidden())
            continue;
        if (typed == TypedText::Keep)
            Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Settles any open cell, runs steps, and shows an AppError instead of passing it on; every
// navigation command and Add go through it.
template <typename Steps>
void PerformanceWindow::attempt(Steps&& steps)
{
    closeCellEditor(TypedText::Keep);
    try {
        steps();
    } catch (const AppError& error) {
        showFailure(error);
    }
}

void PerformanceWindow::showFailure(const AppError& error)
{
    Prompts::message(this, error.description());
}

void PerformanceWindow::showSaveFailure(const AppError& error)
{
    // Any failure other than a lock by another program is only shown, and the caller decides what
    // happens to the edit.
    if (!Recordset::heldByAnotherProgram(error)) {
        showFailure(error);
        return;
    }
    // The result is still pending in the record set. Typed while browsing, it is shown as an edit
    // under way, so that Update and Cancel are there to settle it.
    if (!m_editing)
        cmdEdit->click();
    Prompts::message(this, QStringLiteral("This result is not saved yet: another program is using the library (%1). "
                                          "It is kept here: press Update to save it once that program lets go of "
                                          "the library, or Cancel to drop it.")
                               .arg(error.description()));
}

// Browsing shows Add, Edit, Delete, Close and Refresh and enables the arrows. Editing shows Update
// and Cancel in their places and disables the arrows.
void PerformanceWindow::ShowBrowseButtons(bool browsing)
{
    for (QWidget* w : {cmdAdd, cmdEdit, cmdDelete, cmdClose, cmdRefresh})
        w->setVisible(browsing);
    cmdUpdate->setVisible(!browsing);
    cmdCancel->setVisible(!browsing);
    for (QWidget* w : {cmdFirst, cmdPrevious, cmdNext, cmdLast})
        w->setEnabled(browsing);
}

// The position counts from 1; if it cannot be read, the label keeps its old text.
void PerformanceWindow::showPosition()
{
    skipOnError([this] {
        lblStatus->setText(QStringLiteral("Record: ") + QString::number(adoDogRS.absolutePosition()));
    });
}

void PerformanceWindow::showRowInGrid(int row)
{
    // Without a current row (after a delete) the grid keeps its place until the next move.
    if (row < 0 || row >= m_model.rowCount())
        return;
    // The current column is kept, and with no current cell (column -1) the first column is used.
    const int column = qMax(0, grdDataGrid->currentIndex().column());
    grdDataGrid->setCurrentIndex(m_model.index(row, column));
}

void PerformanceWindow::onFirst()
{
    attempt([this] {
        dropUntouchedStartedRow();
        adoDogRS.moveFirst();
    });
}

// Stepping back from the first row leaves the set before the start (bof); the set then beeps and
// returns to the first row, so it never stays off the rows. An empty set is left as it is.
void PerformanceWindow::onPrevious()
{
    attempt([this] {
        dropUntouchedStartedRow();
        if (!adoDogRS.bof())
            adoDogRS.movePrevious();
        if (adoDogRS.recordCount() > 0 && adoDogRS.bof()) {
            Prompts::beep();
            adoDogRS.moveFirst();
        }
    });
}

// The same at the other end: past the last row comes a beep and a return to the last row.
void PerformanceWindow::onNext()
{
    attempt([this] {
        dropUntouchedStartedRow();
        if (!adoDogRS.eof())
            adoDogRS.moveNext();
        if (adoDogRS.recordCount() > 0 && adoDogRS.eof()) {
            Prompts::beep();
            adoDogRS.moveLast();
        }
    });
}

void PerformanceWindow::onLast()
{
    attempt([this] {
        dropUntouchedStartedRow();
        adoDogRS.moveLast();
    });
}

// The new row is started from the last row. A started row left untouched is dropped first, so
// pressing Add again and again leaves a single blank row.
void PerformanceWindow::onAdd()
{
    attempt([this] {
        dropUntouchedStartedRow();
        adoDogRS.moveLast();
        startNewRow();
    });
}

// Only the buttons and the status change here; the cells are edited by typing in the grid, and
// Update or Cancel settles the changes.
void PerformanceWindow::onEdit()
{
    lblStatus->setText(QStringLiteral("Edit record"));
    m_editing = true;
    ShowBrowseButtons(false);
}

void PerformanceWindow::onUpdate()
{
    // The open cell is committed first so that its text is among the changes saved.
    closeCellEditor(TypedText::Keep);
    try {
        adoDogRS.updateBatch();
    } catch (const AppError& error) {
        // Still editing, with the changes pending, so that they can be corrected.
        showSaveFailure(error);
        return;
    }
    m_editing = false;
    ShowBrowseButtons(true);
    showPosition();
}

// Drops the typed text and all pending changes, then shows the first row. Each step is skipped on
// error, so the later ones still run.
void PerformanceWindow::onCancel()
{
    ShowBrowseButtons(true);
    m_editing = false;
    closeCellEditor(TypedText::Discard);
    skipOnError([this] { adoDogRS.cancelUpdate(); });
    skipOnError([this] { adoDogRS.moveFirst(); });
    showPosition();
}

void PerformanceWindow::onDelete()
{
    closeCellEditor(TypedText::Keep);
    // A result is removed only when the user says so; without a current row the delete says why it cannot.
    if (adoDogRS.isOpen() && adoDogRS.absolutePosition() >= 1) {
        QString dog;
        skipOnError([&] {
            if (adoDogRS.hasField(dogNameColumn))
                dog = adoDogRS.field(dogNameColumn).toString();
        });
        const QString question = dog.isEmpty() ? QStringLiteral("Delete this result?")
                                               : QStringLiteral("Delete the result of %1?").arg(dog);
        if (Prompts::message(this, question, QStringLiteral("Delete Result"), Prompts::Buttons::YesNo)
            != Prompts::Answer::Yes)
            return;
    }
    // After the delete, the next row becomes current, or the last row when the deleted one was at
    // the end.
    attempt([this] {
        adoDogRS.deleteCurrent();
        adoDogRS.moveNext();
        if (adoDogRS.eof() && adoDogRS.recordCount() > 0)
            adoDogRS.moveLast();
    });
}

// The model is unbound while the set is read again, so the grid reads no rows during the reading,
// and it is bound again even if the reading failed.
void PerformanceWindow::onRefresh()
{
    closeCellEditor(TypedText::Keep);
    dropUntouchedStartedRow();
    m_model.unbind();
    try {
        StatementProgress progress(QStringLiteral("Reading Results"));
        adoDogRS.requery(progress.callback());
    } catch (const AppError& error) {
        showFailure(error);
    }
    m_model.bind();
}

void PerformanceWindow::exportRows()
{
    // What the grid shows is what is written: a typed cell counts, a row opened and left blank does not.
    closeCellEditor(TypedText::Keep);
    dropUntouchedStartedRow();
    CsvCommands::exportRows(this, adoDogRS, QStringLiteral("results.csv"));
}

// The set is read again only while browsing, so an import never refreshes away an edit under way.
void PerformanceWindow::importRows()
{
    closeCellEditor(TypedText::Keep);
    if (CsvCommands::importResults(this) && !m_editing)
        onRefresh();
}

// Shows this row's dog in the dogs window; a blank name or a failed read is reported instead.
void PerformanceWindow::showDogOfCurrentRow()
{
    QString dog;
    try {
        if (adoDogRS.hasField(dogNameColumn))
            dog = adoDogRS.field(dogNameColumn).toString();
    } catch (const AppError& error) {
        Prompts::message(this, QStringLiteral("The dog of this result cannot be found: %1").arg(error.description()));
        return;
    }
    if (dog.trimmed().isEmpty()) {
        Prompts::message(this, QStringLiteral("This result has no dog name, so there is no dog to show."));
        return;
    }
    WindowRegistry::instance().show<DogsWindow>()->showDog(dog);
}

// Sets shared.SelectedFilename and shared.CurrentSQL to this result's course, then has the courses
// window read again from that query.
void PerformanceWindow::showCourseOfCurrentRow()
{
    QString filename;
    try {
        filename = adoDogRS.field(filenameColumn).toString();
    } catch (const AppError& error) {
        Prompts::message(this, QStringLiteral("The course of this result cannot be found: %1").arg(error.description()));
        return;
    }
    if (filename.isEmpty()) {
        Prompts::message(this, QStringLiteral("This result has no course file name, so there is no course to show."));
        return;
    }
    shared.SelectedFilename = filename;
    shared.CurrentSQL = CourseSql::courseOfResult(filename);
    CoursesWindow::reloadWithCurrentSql(this);
}
