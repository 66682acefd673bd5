/*
 * Shows the statistics of a chosen set of dogs in four tables and four charts, with filters by
 * date, sanction, level, event and judge. onLoad opens the course library, showDogs then reads the
 * dogs' runs once, and redraw summarises them again with the current filters whenever one changes,
 * refilling the tables and replacing the charts. A failure to open or read is kept in m_problem
 * and shown above empty tables. Choosing a run on the speed chart or a row of Left out opens the
 * window where that value is kept, passing a query through shared.CurrentSQL; the buttons save the
 * first table as CSV or a chart as PNG or SVG.
 */
#include "dogs/StatisticsWindow.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SafeFile.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "dogs/DogsWindow.h"
#include "dogs/FreeText.h"
#include "dogs/RowsModel.h"
#include "dogs/RunDots.h"
#include "dogs/StatisticsTables.h"
#include "performance/PerformanceDisplayWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QMap>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace DogStatistics;

namespace {

// The window's title, also used for its progress dialog and messages.
const QString title = QStringLiteral("Dog Statistics");

// Each table shows a RowsModel owned by the view; heard is the name read out for it.
QTableView* table(QWidget* parent, const char* name, const QString& heard)
{
    auto* made = new QTableView(parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setAccessibleName(heard);
    made->setModel(new RowsModel(made));
    made->setEditTriggers(QAbstractItemView::NoEditTriggers);
    made->setSelectionBehavior(QAbstractItemView::SelectRows);
    made->verticalHeader()->hide();
    // Columns fitted to their first rows, not to every one of a dog's thousands of runs.
    made->horizontalHeader()->setResizeContentsPrecision(50);
    return made;
}

// The model must be the RowsModel set by table(), as the cast assumes.
void fill(QTableView* table, StatisticsTables::Rows rows)
{
    static_cast<RowsModel*>(table->model())->setRows(std::move(rows));
    // Columns are fitted again on each fill, since the filters change what the cells hold.
    table->resizeColumnsToContents();
}

QComboBox* filterBox(QWidget* parent, const char* name, const QString& heard)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Typed text is never added as an item; the choices come only from fillFilterChoices.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(14);
    // What was typed is what filters: the values found are offered in a list, never filled in
    // behind the cursor, where Tab would take "Judge 10" for a typed "Judge 1".
    box->completer()->setCompletionMode(QCompleter::PopupCompletion);
    box->lineEdit()->setAccessibleName(heard);
    box->view()->setAccessibleName(heard + QStringLiteral(" found in the courses"));
    box->completer()->popup()->setAccessibleName(heard + QStringLiteral(" found in the courses"));
    return box;
}

// A chart save as a person picks it: the format follows the type chosen in the dialog.
QByteArray pictureOf(QChartView* view, bool asSvg)
{
    // The picture is made in memory and written to its file afterwards through SafeFile.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (asSvg) {
        // Size and view box are both the view's size in pixels, so the drawing keeps the view's
        // proportions.
        QSvgGenerator drawing;
        drawing.setOutputDevice(&buffer);
        drawing.setSize(view->size());
        drawing.setViewBox(QRect(QPoint(0, 0), view->size()));
        drawing.setTitle(view->chart()->title());
        drawing.setDescription(view->accessibleDescription());
        QPainter painter(&drawing);
        // The whole view is drawn, as it is shown on screen.
        view->render(&painter);
    } else {
        // A PNG is taken from the view's pixels as they are shown.
        view->grab().save(&buffer, "PNG");
    }
    return buffer.data();
}

}

// Only builds the widgets; nothing is read until onLoad and showDogs.
StatisticsWindow::StatisticsWindow()
    : FormWindow(QStringLiteral("frmDogStatistics"))
{
    setWindowTitle(title);
    resize(1000, 700);

    lblDogs = new QLabel(this);
    lblDogs->setObjectName(QStringLiteral("lblDogs"));
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);

    tabFigures = new QTabWidget(this);
    tabFigures->setObjectName(QStringLiteral("tabFigures"));
    tblLevels = table(this, "tblLevels", QStringLiteral("By level and event"));
    tblMonths = table(this, "tblMonths", QStringLiteral("By month"));
    tblSpeeds = table(this, "tblSpeeds", QStringLiteral("Speed by run"));
    tblLeftOut = table(this, "tblLeftOut", QStringLiteral("Left out"));
    tabFigures->addTab(tblLevels, QStringLiteral("By level and event"));
    tabFigures->addTab(tblMonths, QStringLiteral("By month"));
    tabFigures->addTab(tblSpeeds, QStringLiteral("Speed by run"));
    tabFigures->addTab(tblLeftOut, QStringLiteral("Left out"));
    // The charts take the fifth tab, after the four tables.
    tabFigures->addTab(buildCharts(), QStringLiteral("Charts"));

    cmdSaveTable = new QPushButton(QStringLiteral("Save Table as CSV..."), this);
    cmdSaveTable->setObjectName(QStringLiteral("cmdSaveTable"));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSaveTable);
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDogs);
    layout->addWidget(buildFilters());
    layout->addWidget(lblNotice);
    layout->addWidget(tabFigures, 1);
    layout->addLayout(buttons);

    // Only the first table can be saved, whatever tab is open.
    connect(cmdSaveTable, &QPushButton::clicked, this, &StatisticsWindow::saveTable);
    connect(cmdClose, &QPushButton::clicked, this, &FormWindow::unload);
    // A row of Left out, when activated, opens the place where its value can be mended.
    connect(tblLeftOut, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { openLeftOut(index.row()); });
}

StatisticsWindow::~StatisticsWindow() = default;

QWidget* StatisticsWindow::buildFilters()
{
    auto* filters = new QWidget(this);
    txtFrom = new QLineEdit(filters);
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    txtTo = new QLineEdit(filters);
    txtTo->setObjectName(QStringLiteral("txtTo"));
    cboSanction = filterBox(filters, "cboSanction", QStringLiteral("Sanction"));
    cboLevel = filterBox(filters, "cboLevel", QStringLiteral("Level"));
    cboEvent = filterBox(filters, "cboEvent", QStringLiteral("Event"));
    cboJudge = filterBox(filters, "cboJudge", QStringLiteral("Judge"));
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("&From:"), txtFrom);
    left->addRow(QStringLiteral("&To:"), txtTo);
    auto* middle = new QFormLayout;
    middle->addRow(QStringLiteral("&Sanction:"), cboSanction);
    middle->addRow(QStringLiteral("&Level:"), cboLevel);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("&Event:"), cboEvent);
    right->addRow(QStringLiteral("&Judge:"), cboJudge);
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(left, 1);
    row->addLayout(middle, 1);
    row->addLayout(right, 1);

    for (QLineEdit* date : {txtFrom, txtTo}) {
        date->setPlaceholderText(QStringLiteral("any day"));
        // A date filters only when its field is left or Enter is pressed, so a half-typed date is
        // not read on each key.
        connect(date, &QLineEdit::editingFinished, this, &StatisticsWindow::redraw);
    }
    // The boxes redraw on every change of text, each key typed included, since they are editable.
    for (QComboBox* box : {cboSanction, cboLevel, cboEvent, cboJudge})
        connect(box, &QComboBox::currentTextChanged, this, &StatisticsWindow::redraw);
    return filters;
}

// The views stay without statistics until drawCharts gives them their charts.
QWidget* StatisticsWindow::buildCharts()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // Pointers to members let one loop make all four views and set the member for each.
    const struct
    {
        QChartView* StatisticsWindow::*view;
        const char* name;
        const char* saveName;
    } charts[] = {{&StatisticsWindow::chtByMonth, "chtByMonth", "cmdSaveByMonth"},
                  {&StatisticsWindow::chtSpeed, "chtSpeed", "cmdSaveSpeed"},
                  {&StatisticsWindow::chtByLevel, "chtByLevel", "cmdSaveByLevel"},
                  {&StatisticsWindow::chtPlacements, "chtPlacements", "cmdSavePlacements"}};
    int at = 0;
    for (const auto& chart : charts) {
        auto* view = new QChartView(page);
        view->setObjectName(QString::fromLatin1(chart.name));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(360, 240);
        this->*chart.view = view;
        auto* save = new QPushButton(QStringLiteral("Save Chart..."), page);
        save->setObjectName(QString::fromLatin1(chart.saveName));
        // The lambda holds its own view, so each button saves the chart above it.
        connect(save, &QPushButton::clicked, this, [this, view] { saveChart(view); });
        auto* cell = new QVBoxLayout;
        cell->addWidget(view, 1);
        cell->addWidget(save, 0, Qt::AlignLeft);
        // Two charts to a row: at 0 to 3 fill cells (0,0), (0,1), (1,0) and (1,1).
        grid->addLayout(cell, at / 2, at % 2);
        ++at;
    }
    return page;
}

void StatisticsWindow::onLoad()
{
    // A new library each time the window loads; a failure to open it is not thrown further.
    m_library = std::make_unique<CourseDatabase>();
    try {
        m_library->open();
    } catch (const AppError& error) {
        // m_library stays, but not open, and showDogs checks that before reading.
        m_problem = error.description();
    }
    // Tables, charts and the problem, if any, are drawn once the dogs are given (showDogs).
}

void StatisticsWindow::fillFilterChoices()
{
    // The values of the courses these dogs ran, each once whatever its case.
    const struct
    {
        QComboBox* box;
        QString Run::*value;
    } filters[] = {{cboSanction, &Run::sanction}, {cboLevel, &Run::level}, {cboEvent, &Run::event},
                   {cboJudge, &Run::judge}};
    for (const auto& filter : filters) {
        // Values are keyed by their case-folded form, so "Novice" and "novice" become one choice,
        // written as the last run that had it; the map also gives them sorted.
        QMap<QString, QString> values;
        for (const Run& run : m_read.runs)
            if (!(run.*filter.value).isEmpty())
                values.insert((run.*filter.value).toCaseFolded(), run.*filter.value);
        // Signals are blocked so clearing and filling the box fire no redraw part way; showDogs
        // redraws once afterwards.
        const QSignalBlocker quiet(filter.box);
        const QString typed = filter.box->currentText();
        filter.box->clear();
        // The empty first choice stands for no filter.
        filter.box->addItem(QString()); // any
        filter.box->addItems(values.values());
        // What was typed stays, even when no run read now has that value.
        filter.box->setCurrentText(typed);
    }
}

void StatisticsWindow::showDogs(const QList<Dog>& dogs)
{
    QStringList names;
    for (const Dog& dog : dogs)
        names << dog.name;
    lblDogs->setText(QStringLiteral("Dogs: ") + names.join(QStringLiteral(", ")));
    // Without an open library the tables are drawn empty, under m_problem.
    if (!m_library || !m_library->isOpen()) {
        redraw(); // empty, under the reason
        return;
    }

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> bar;
    // readRuns calls keepGoing as it reads. The dialog appears only once reading has lasted
    // progressDelay; events are processed only while it is shown, and false is returned once Stop
    // is pressed.
    auto keepGoing = [&] {
        if (!bar && clock.elapsed() >= progressDelay.count()) {
            bar = std::make_unique<QProgressDialog>(QStringLiteral("Reading the results..."), QStringLiteral("Stop"), 0,
                                                    0, this);
            bar->setObjectName(QStringLiteral("prgReading"));
            bar->setWindowTitle(title);
            bar->setWindowModality(Qt::WindowModal);
            bar->setMinimumDuration(0);
            bar->show();
        }
        if (bar)
            QApplication::processEvents();
        return !bar || !bar->wasCanceled();
    };
    try {
        m_read = readRuns(m_library->database(), dogs, keepGoing);
        m_problem.clear();
    } catch (const AppError& error) {
        // Stopped or failed, the runs are dropped entirely, so nothing partial is shown.
        m_read = RunsOfDogs{};
        m_problem = error.number() == Stopped ? QStringLiteral("Reading the results was stopped; nothing is shown.")
                                              : error.description();
    }
    // The choices are taken from the runs just read, before redraw filters them.
    fillFilterChoices();
    redraw();
}

void StatisticsWindow::redraw()
{
    Filter filter;
    QStringList notices;
    if (!m_problem.isEmpty())
        notices << m_problem;
    QStringList unreadable;
    // Each field's reading is stored whatever its state; an unreadable one also adds its text to
    // the notices.
    for (auto [box, day] : {std::pair{txtFrom, &filter.from}, std::pair{txtTo, &filter.to}}) {
        const FreeText::Reading<QDate> date = FreeText::courseDate(box->text());
        if (date.state == FreeText::State::Unreadable)
            unreadable << box->text();
        *day = date.value;
    }
    for (const QString& date : unreadable)
        notices << QStringLiteral("The date \"%1\" cannot be read, so it does not filter. Write it as 2024-03-14, "
                                  "3/14/2024 or 14.03.2024.")
                       .arg(date);
    filter.sanction = cboSanction->currentText();
    filter.level = cboLevel->currentText();
    filter.event = cboEvent->currentText();
    filter.judge = cboJudge->currentText();
    // Kept in m_statistics for the charts, the CSV file and openLeftOut, which all read the rows
    // shown.
    m_statistics = summarise(m_read, filter);

    fill(tblLevels, StatisticsTables::byLevelAndEvent(m_read, m_statistics));
    fill(tblMonths, StatisticsTables::byMonth(m_read, m_statistics));
    fill(tblSpeeds, StatisticsTables::speedsOverTime(m_read, m_statistics));
    fill(tblLeftOut, StatisticsTables::leftOut(m_read, m_statistics));

    // Filters that take no run say so: empty tables alone read as a dog without results.
    int shown = 0;
    // The Dog rows' run counts are added up to learn how many runs the filters let through.
    for (const TableRow& row : m_statistics.table)
        if (row.kind == TableRow::Kind::Dog)
            shown += row.tally.runs;
    // Only when runs were read but none passes: with no runs at all, no filter is to blame.
    if (shown == 0 && !m_read.runs.isEmpty()) {
        const int before = int(notices.size());
        for (auto [box, what] : {std::pair{cboSanction, "sanction"}, std::pair{cboLevel, "level"},
                                 std::pair{cboEvent, "event"}, std::pair{cboJudge, "judge"}}) {
            const QString value = box->currentText().trimmed();
            // MatchFixedString finds a whole choice without regard to case. A typed "Judge 10"
            // when only "Judge 1" exists is named as the filter that takes no run.
            if (!value.isEmpty() && box->findText(value, Qt::MatchFixedString) < 0)
                notices << QStringLiteral("No run has the %1 \"%2\", so none is shown.").arg(QLatin1String(what), value);
        }
        // When every typed value is among the choices, their combination is what takes no run.
        if (notices.size() == before)
            notices << QStringLiteral("No run matches all the filters, so none is shown.");
    }

    QStringList counts;
    // Each figure with runs left out adds its name and count, with "1 run" for one.
    for (Figure figure : everyFigure())
        if (const int runs = m_statistics.leftOutOf(figure))
            counts << QStringLiteral("%1: %2").arg(figureName(figure), runs == 1 ? QStringLiteral("1 run")
                                                                                   : QStringLiteral("%1 runs").arg(runs));
    // A last notice is always given, either that nothing was left out or the counts.
    notices << (counts.isEmpty() ? QStringLiteral("Every run shown could be read in full.")
                                 : QStringLiteral("Left out because a value cannot be read (listed under Left out): ")
                                       + counts.join(QStringLiteral("; ")) + QLatin1Char('.'));
    // One notice to a line.
    lblNotice->setText(notices.join(QLatin1Char('\n')));
    drawCharts();
}

void StatisticsWindow::drawCharts()
{
    m_charts = StatisticsCharts::draw(m_read, m_statistics);
    const struct
    {
        QChartView* view;
        QChart* chart;
        QString description;
    } views[] = {{chtByMonth, m_charts.byMonth, m_charts.byMonthDescription},
                 {chtSpeed, m_charts.speed, m_charts.speedDescription},
                 {chtByLevel, m_charts.byLevel, m_charts.byLevelDescription},
                 {chtPlacements, m_charts.placements, m_charts.placementsDescription}};
    for (const auto& each : views) {
        QChart* old = each.view->chart();
        // setChart passes the new chart to the view and releases the old one without freeing it,
        // so the old chart is deleted here.
        each.view->setChart(each.chart); // the view owns the chart from now on
        delete old;
        each.view->setAccessibleName(each.chart->title());
        each.view->setAccessibleDescription(each.description);
        each.view->setToolTip(each.description);
    }
    // A click on a run's dot opens that run's course; run is an index into m_read.runs.
    for (RunDots* dots : m_charts.runDots)
        connect(dots, &RunDots::runClicked, this, [this](int run) { openCourse(m_read.runs[run].courseId); });
}

void StatisticsWindow::openCourse(qint64 courseId)
{
    // The Courses window reads this query from shared state when it is reloaded.
    shared.CurrentSQL = QStringLiteral("select * from Courses where CourseId = %1").arg(courseId);
    CoursesWindow::reloadWithCurrentSql(this);
}

void StatisticsWindow::openLeftOut(int row)
{
    // A row outside the Left out list does nothing.
    if (row < 0 || row >= m_statistics.leftOut.size())
        return;
    const LeftOut& entry = m_statistics.leftOut[row];
    const Run& run = m_read.runs[entry.run];
    // Mended where it is kept: a course's figure in the Courses window, a result's in the results
    // window, a height class in the register.
    if (entry.field == QLatin1String("Height class")) {
        // A height class is kept in the register, so its window is shown with the run's dog
        // selected.
        auto* dogs = WindowRegistry::instance().show<DogsWindow>();
        dogs->selectDog(m_read.dogs[run.dog].name);
        return;
    }
    // The date and the SCT_ and Yards_ figures belong to the course; every other field to the
    // dog's result.
    const bool courseField = entry.field == QLatin1String("Date") || entry.field.startsWith(QLatin1String("SCT_"))
                             || entry.field.startsWith(QLatin1String("Yards_"));
    // A run with no course id falls through to the results window.
    if (courseField && run.courseId != 0) {
        openCourse(run.courseId);
        return;
    }
    shared.CurrentSQL = QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time,Qualify from DogData "
                                       "where rowid = %1")
                            .arg(run.resultRow);
    WindowRegistry& registry = WindowRegistry::instance();
    // A results window already loaded is unloaded first, so the one shown reads the new query.
    if (auto* loaded = registry.find<PerformanceDisplayWindow>())
        registry.unload(loaded);
    registry.show<PerformanceDisplayWindow>();
}

void StatisticsWindow::saveTable()
{
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Save Table as CSV");
    dialog.folder = shared.AppPath;
    dialog.filter = QStringLiteral("CSV (*.csv)|*.csv");
    dialog.defaultSuffix = QStringLiteral("csv");
    dialog.proposedName = QStringLiteral("statistics.csv");
    QString path;
    try {
        // Cancelling the dialog is reported as an AppError, and nothing is saved.
        path = Prompts::saveFileName(this, dialog);
    } catch (const AppError&) {
        return; // cancelled
    }
    // Open, write and commit are tried in turn, stopping at the first that fails, and its error is
    // shown.
    SafeFile file(path, SafeFile::Existing::Replace);
    if (!file.open() || !file.write(StatisticsTables::csv(StatisticsTables::byLevelAndEvent(m_read, m_statistics)))
        || !file.commit())
        Prompts::message(this, QStringLiteral("The table was not saved in %1: %2").arg(path, file.errorString()), title);
}

void StatisticsWindow::saveChart(QChartView* view)
{
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Save Chart");
    dialog.folder = shared.AppPath;
    dialog.filter = QStringLiteral("PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg");
    dialog.defaultSuffix = QStringLiteral("png");
    // The proposed name is the chart's title with .png.
    dialog.proposedName = view->chart()->title() + QStringLiteral(".png");
    QString path;
    try {
        path = Prompts::saveFileName(this, dialog);
    } catch (const AppError&) {
        return;
    }
    // SVG when the second entry of the filter list was chosen or the name ends in .svg, in any
    // case; otherwise PNG.
    const bool asSvg = dialog.filterIndex == 2 || path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    SafeFile file(path, SafeFile::Existing::Replace);
    if (!file.open() || !file.write(pictureOf(view, asSvg)) || !file.commit())
        Prompts::message(this, QStringLiteral("The chart was not saved in %1: %2").arg(path, file.errorString()), title);
}
