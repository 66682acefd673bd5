#pragma once

#include "app/FormWindow.h"
#include "courses/CourseDatabase.h"

#include <QTimer>

#include <memory>

class CourseSheetModel;
class QLabel;
class QListView;
class QPushButton;

// The current query's courses as a sheet of thumbnails with their date, event, level and judge.
// Enter or a double-click on a course shows it in the Courses window.
class CourseSheetWindow : public FormWindow
{
    Q_OBJECT

public:
    CourseSheetWindow();
    ~CourseSheetWindow() override;

    QLabel* lblNotice = nullptr; // how many courses, and what opening found
    QListView* lstCourses = nullptr;
    QPushButton* cmdClose = nullptr;

    CourseSheetModel* model() const { return m_model.get(); }
    // The query whose courses are shown.
    QString shownSql() const { return m_sql; }

protected:
    void onLoad() override;

private:
    void openCourses();
    void showInCoursesWindow(const QModelIndex& index);
    void noteRowsInView();

    // First, so that the connection outlives the model that reads through it.
    CourseDatabase m_database;
    std::unique_ptr<CourseSheetModel> m_model;
    QString m_sql;
    QTimer m_viewChanged;
};
