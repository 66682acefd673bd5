#pragma once

#include "app/FormWindow.h"
#include "courses/CourseDatabase.h"
#include "dogs/DogStatistics.h"
#include "dogs/StatisticsCharts.h"

#include <QList>

#include <chrono>
#include <memory>

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;

// A dog's statistics, or several dogs' side by side: tables by level and event, by month and by
// run, the runs left out of each figure, and four charts. Changing a filter redraws them from the
// runs already read.
class StatisticsWindow : public FormWindow
{
    Q_OBJECT

public:
    StatisticsWindow();
    ~StatisticsWindow() override;

    // Reads the runs of these dogs and shows their figures.
    void showDogs(const QList<Dog>& dogs);

    QLabel* lblDogs = nullptr;
    QLineEdit* txtFrom = nullptr;
    QLineEdit* txtTo = nullptr;
    QComboBox* cboSanction = nullptr;
    QComboBox* cboLevel = nullptr;
    QComboBox* cboEvent = nullptr;
    QComboBox* cboJudge = nullptr;
    // What could not be done or read, and how many runs each figure leaves out.
    QLabel* lblNotice = nullptr;
    QTabWidget* tabFigures = nullptr;
    QTableView* tblLevels = nullptr;
    QTableView* tblMonths = nullptr;
    QTableView* tblSpeeds = nullptr;
    QTableView* tblLeftOut = nullptr;
    QChartView* chtByMonth = nullptr;
    QChartView* chtSpeed = nullptr;
    QChartView* chtByLevel = nullptr;
    QChartView* chtPlacements = nullptr;
    QPushButton* cmdSaveTable = nullptr;
    QPushButton* cmdClose = nullptr;

    // A reading that runs longer than this shows a progress bar with Stop.
    std::chrono::milliseconds progressDelay{1000};

    const DogStatistics::RunsOfDogs& runs() const { return m_read; }
    const DogStatistics::Statistics& statistics() const { return m_statistics; }

protected:
    void onLoad() override;

private:
    QWidget* buildFilters();
    QWidget* buildCharts();
    void fillFilterChoices(); // from the runs read
    // Summarises the runs read under the filters and redraws tables and charts.
    void redraw();
    void drawCharts();
    void saveTable();
    void saveChart(QChartView* view);
    void openCourse(qint64 courseId);
    void openLeftOut(int row);

    std::unique_ptr<CourseDatabase> m_library;
    DogStatistics::RunsOfDogs m_read;
    DogStatistics::Statistics m_statistics;
    StatisticsCharts m_charts;
    QString m_problem; // why the library or the runs could not be read
};
