#pragma once

#include "courses/CourseDatabase.h"
#include "courses/RecordsWindow.h"
#include "courses/Recordset.h"
#include "performance/RecordsetTableModel.h"

#include <QVariantMap>
#include <QVector>

class AppError;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;

// The dogs' results of the query left in CurrentSQL, in an editable grid, with the commands that
// move through them, add, edit, delete and reload them, and lead from a row back to its course.
// The add/modify and display windows are this one design with their own button places.
class PerformanceWindow : public RecordsWindow
{
    Q_OBJECT

    // First, so that the connection outlives the record set that reads through it.
    CourseDatabase m_database;

public:
    // Left edges, in twips, of the buttons in the lower button bar.
    struct ButtonPlaces
    {
        int addAndUpdate;
        int editAndCancel;
        int remove;
        int refresh;
        int close;
    };

    PerformanceWindow(const QString& formName, const ButtonPlaces& places);
    ~PerformanceWindow() override;

    bool isEditing() const { return m_editing; }

    Recordset adoDogRS;

    QTableView* grdDataGrid = nullptr;
    QFrame* picButtons = nullptr;
    QFrame* picStatBox = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    QLabel* lblStatus = nullptr;

protected:
    void onLoad() override;
    void onUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Appends a row holding only the presets, makes it current and shows it ready for typing.
    void startNewRow(const QVariantMap& presets = {});
    void showFailure(const AppError& error);
    // A result that could not be saved; one refused only because another program holds the
    // library stays in the window, to be saved by Update.
    void showSaveFailure(const AppError& error);

private:
    void buildGrid();
    void buildButtons(const ButtonPlaces& places);
    void connectCommands();

    void ShowBrowseButtons(bool browsing);
    void showPosition();
    void showRowInGrid(int row);
    // Runs the steps of a command; the first that fails stops it and is reported.
    template <typename Steps>
    void attempt(Steps&& steps);

    // A cell being typed in belongs to the row it was opened on: settle it before the set moves.
    enum class TypedText { Keep, Discard };
    void closeCellEditor(TypedText typed);
    // The grid's menu with the cell editor's own items, where a right-click on that editor lands.
    void showCellEditorMenu(QWidget* editor, const QPoint& globalPlace);

    void onFirst() override;
    void onPrevious() override;
    void onNext() override;
    void onLast() override;
    bool isAddingOrEditing() const override { return m_editing; }
    void onAdd();
    void onEdit();
    void onUpdate();
    void onCancel();
    void onDelete();
    void onRefresh();
    void showCourseOfCurrentRow();
    void showDogOfCurrentRow();
    void exportRows();
    // Adds results from a CSV file, then shows the window's query again with them.
    void importRows();

    // A row the window started, not yet stored, that still holds only what the window put in it.
    bool isUntouchedStartedRow() const;
    // Such a row is no result: moving off it drops it rather than storing it.
    void dropUntouchedStartedRow();
    QVector<QVariant> currentValues() const;
    void keepPendingEdit();
    // Each write of a result goes into the library with its history entry; Ctrl+Z and
    // Ctrl+Shift+Z undo the window's latest change and redo its oldest undone one.
    void writeWithHistory(const Recordset::Write& write, const std::function<void()>& doWrite);
    void undoOrRedo(bool redo);
    // Makes the result of that rowid the current row, when the grid shows it.
    void showResult(qint64 rowid);

    RecordsetTableModel m_model{adoDogRS};
    bool m_editing = false;
    qint64 m_startedRowBookmark = 0;
    QVector<QVariant> m_startedRowValues;
};
