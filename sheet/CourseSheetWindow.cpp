/*
 * Shows the current query's courses as a wrapping grid of equal cells drawn by CourseCellDelegate
 * from a CourseSheetModel. onLoad opens the database and the model on shared.CurrentSQL, falling
 * back to DefaultCourseSQL when the query gives no CourseId, and reports the outcome in lblNotice.
 * Every scroll or range change restarts a zero-interval single-shot timer, whose one timeout works
 * out the visible rows and passes them to the model. Activating a cell shows that course in the
 * Courses window, reloading it on the sheet's query when needed.
 */
#include "sheet/CourseSheetWindow.h"

#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "courses/StatementProgress.h"
#include "sheet/CourseCellDelegate.h"
#include "sheet/CourseSheetModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int thumbnailSide = 128; // the desktop's "normal" thumbnails
constexpr int cellSpacing = 8;
}

CourseSheetWindow::CourseSheetWindow()
    : FormWindow(QStringLiteral("frmSheet")),
      m_model(std::make_unique<CourseSheetModel>(ThumbnailCache::SizeClass::Normal))
{
    setWindowTitle(QStringLiteral("Course Sheet"));
    resize(1040, 720);

    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);

    auto* coursesLabel = new QLabel(QStringLiteral("C&ourses:"), this);
    lstCourses = new QListView(this);
    lstCourses->setObjectName(QStringLiteral("lstCourses"));
    lstCourses->setAccessibleName(QStringLiteral("Courses"));
    coursesLabel->setBuddy(lstCourses);
    // Parented to the view, so it is freed with it.
    auto* delegate = new CourseCellDelegate(thumbnailSide, lstCourses);
    lstCourses->setItemDelegate(delegate);
    // A grid filled row by row: every cell the same size, so laying out 50,000 takes no reading.
    lstCourses->setViewMode(QListView::ListMode);
    lstCourses->setFlow(QListView::LeftToRight);
    lstCourses->setWrapping(true);
    lstCourses->setResizeMode(QListView::Adjust);
    lstCourses->setUniformItemSizes(true);
    lstCourses->setMovement(QListView::Static);
    lstCourses->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCourses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCourses->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QStyleOptionViewItem option;
    option.initFrom(lstCourses);
    // The grid is worked out once, from an option carrying the list's font. With 16-pixel lines
    // the cell is 140x210 and the grid 148x218, and a scroll step is a quarter cell, 52 pixels.
    const QSize cell = delegate->sizeHint(option, QModelIndex());
    lstCourses->setGridSize(cell + QSize(cellSpacing, cellSpacing));
    lstCourses->verticalScrollBar()->setSingleStep(cell.height() / 4);
    lstCourses->setModel(m_model.get());

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNotice);
    layout->addWidget(coursesLabel);
    layout->addWidget(lstCourses, 1);
    layout->addLayout(buttons);

    // Which cells are in view is worked out once the view has settled after a scroll or a resize.
    m_viewChanged.setSingleShot(true);
    // With interval 0 the timeout comes once pending events are handled, so a burst of scroll
    // signals ends in one call.
    m_viewChanged.setInterval(0);
    connect(&m_viewChanged, &QTimer::timeout, this, &CourseSheetWindow::noteRowsInView);
    connect(lstCourses->verticalScrollBar(), &QScrollBar::valueChanged, &m_viewChanged, qOverload<>(&QTimer::start));
    connect(lstCourses->verticalScrollBar(), &QScrollBar::rangeChanged, &m_viewChanged, qOverload<>(&QTimer::start));
    connect(lstCourses, &QListView::activated, this, &CourseSheetWindow::showInCoursesWindow);
    connect(cmdClose, &QPushButton::clicked, this, &FormWindow::unload);
}

CourseSheetWindow::~CourseSheetWindow()
{
    // The view lets go of the model before the model goes.
    lstCourses->setModel(nullptr);
}

void CourseSheetWindow::onLoad()
{
    openCourses();
}

void CourseSheetWindow::openCourses()
{
    QStringList notices;
    try {
        m_database.open();
        m_sql = shared.CurrentSQL;
        // The same progress display serves the first attempt and the fallback.
        StatementProgress progress(QStringLiteral("Reading Courses"));
        try {
            m_model->open(m_sql, m_database.database(), progress.callback());
        } catch (const AppError& error) {
            // A query of results, or one typed without the courses' key: the whole library instead.
            if (error.number() != CourseSheetModel::NoCourseColumn || m_sql == shared.DefaultCourseSQL)
                throw;
            notices << QStringLiteral("The current query lists no courses, so every course is shown.");
            // m_sql follows the fallback, so activating a cell later reloads the Courses window on
            // the query actually shown.
            m_sql = shared.DefaultCourseSQL;
            m_model->open(m_sql, m_database.database(), progress.callback());
        }
    } catch (const AppError& error) {
        notices << error.description();
    }
    // After a failure the model is empty, so the notice ends with "0 courses.".
    const int count = m_model->rowCount();
    notices << (count == 1 ? QStringLiteral("1 course.") : QStringLiteral("%1 courses.").arg(count));
    lblNotice->setText(notices.join(QLatin1Char(' ')));
    if (count > 0)
        lstCourses->setCurrentIndex(m_model->index(0));
    lstCourses->setFocus();
    // Started here because opening may emit no scroll signal, and the visible rows must still be
    // noted.
    m_viewChanged.start();
}

void CourseSheetWindow::noteRowsInView()
{
    if (m_model->rowCount() == 0)
        return;
    const QRect inView = lstCourses->viewport()->rect();
    // Kept at least 1x1 so the divisions below never divide by zero.
    const QSize grid = lstCourses->gridSize().expandedTo(QSize(1, 1));
    // The cell under the first grid place, and as many rows after it as the view holds; a row more
    // on either side, so that what is about to come into view is kept too.
    const QModelIndex first = lstCourses->indexAt(QPoint(grid.width() / 2, grid.height() / 2));
    const int perRow = qMax(1, inView.width() / grid.width());
    const int rowsInView = inView.height() / grid.height() + 2;
    // With a 600x436 viewport and a 148x218 grid, perRow is 4 and rowsInView is 2 + 2 = 4. If the
    // first shown cell is row 20, the model is told rows 16 to 16 + 6 * 4 = 40.
    const int firstRow = (first.isValid() ? first.row() : 0) - perRow;
    m_model->setRowsInView(firstRow, firstRow + (rowsInView + 2) * perRow);
}

void CourseSheetWindow::showInCoursesWindow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const qint64 courseId = m_model->courseIdAt(index.row());
    // The position handed over counts from 1.
    const int position = index.row() + 1;
    WindowRegistry& registry = WindowRegistry::instance();
    CoursesWindow* courses = registry.find<CoursesWindow>();
    // A Courses window that is adding or editing is not disturbed; the user is asked to finish
    // there first.
    if (courses && (courses->EditFlag || courses->AddFlag)) {
        Prompts::message(this, QStringLiteral("The Courses window is adding or editing a course. Update or cancel it "
                                              "there first, then choose this course again."));
        return;
    }
    // The open Courses window is tried first. Only when there is none, or it cannot show the
    // course, is it reloaded on the sheet's query.
    if (!courses || !courses->showCourse(courseId, position)) {
        // Not among the Courses window's courses: it opens on the sheet's query.
        shared.CurrentSQL = m_sql;
        // When the reload reports false, nothing more is done here.
        if (!CoursesWindow::reloadWithCurrentSql(this))
            return;
        courses = registry.find<CoursesWindow>();
        if (!courses || !courses->showCourse(courseId, position)) {
            Prompts::message(this, QStringLiteral("This course is no longer in the library."));
            return;
        }
    }
    // The window is shown through the registry, then raised and activated to come to the front.
    registry.show<CoursesWindow>();
    courses->raise();
    courses->activateWindow();
}
