#include "courses/CoursesWindow.h"

#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDesignLaunch.h"
#include "courses/CourseMapWindow.h"
#include "courses/CourseSql.h"
#include "courses/SqliteConnection.h"
#include "courses/StatementProgress.h"
#include "courses/Toolbar.h"
#include "csv/CsvCommands.h"
#include "history/HistoryChange.h"
#include "history/HistoryUndo.h"
#include "imaging/ClipboardPaste.h"
#include "imaging/HandedFile.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/PictureFit.h"
#include "imaging/PictureReader.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfOpening.h"
#include "particulars/LibraryVocabulary.h"
#include "particulars/ParticularsProposals.h"
#include "particulars/ReadingLanguages.h"
#include "performance/PerformanceAddWindow.h"
#include "performance/PerformanceDisplayWindow.h"
#include "sheet/CourseSheetWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

enum class Shown { Always, Never, JudgesData };

struct FieldBoxSpec
{
    const char* column;
    const char* labelName; // nullptr: no label
    const char* caption;
    QRect place;           // twips
    Shown shown;
};

// txtFields(0) to txtFields(24), in index order.
const FieldBoxSpec fieldBoxes[CoursesWindow::fieldCount] = {
    {"Club", "lblLabels_0", "Club:", {5400, 9480, 1455, 285}, Shown::Always},
    {"CourseId", nullptr, nullptr, {14640, 8160, 615, 285}, Shown::Never},
    {"Date", "lblLabels_2", "Date:", {6960, 9480, 1215, 285}, Shown::Always},
    {"Event", "lblLabels_3", "Event:", {2520, 9480, 1335, 285}, Shown::Always},
    {"Facility", "lblLabels_4", "Facility:", {8280, 9480, 1935, 285}, Shown::Always},
    {"Filename", "lblFname", "Course Filename", {12600, 2520, 2655, 405}, Shown::Always},
    {"FilePath", nullptr, nullptr, {1320, 8640, 5535, 285}, Shown::Never},
    {"ImagePath", nullptr, nullptr, {7560, 8640, 5535, 285}, Shown::Never},
    {"Judge", "lblLabels_8", "Judge:", {3960, 9480, 1335, 285}, Shown::Always},
    {"Lvl", "lblLabels_9", "Level:", {1200, 9480, 1215, 285}, Shown::Always},
    {"Notes", "lblLabels_10", "Notes:", {12480, 4800, 2895, 3285}, Shown::Always},
    {"Qualify_large", "lblLabels_11", "Qualify_large:", {120, 2880, 1335, 285}, Shown::JudgesData},
    {"Qualify_midi", "lblLabels_12", "Qualify_midi:", {120, 5280, 1335, 285}, Shown::JudgesData},
    {"Qualify_mini", "lblLabels_13", "Qualify_mini:", {120, 7680, 1455, 285}, Shown::JudgesData},
    {"Ring_size", "lblLabels_14", "Ring_size:", {10320, 9480, 1575, 285}, Shown::Always},
    {"Sanction", "lblLabels_15", "Sanction:", {120, 9480, 975, 285}, Shown::Always},
    {"SCT_large", "lblLabels_16", "SCT_large:", {120, 1440, 1335, 285}, Shown::JudgesData},
    {"SCT_midi", "lblLabels_17", "SCT_midi:", {120, 3720, 1335, 285}, Shown::JudgesData},
    {"SCT_mini", "lblLabels_18", "SCT_mini:", {120, 6120, 1335, 285}, Shown::JudgesData},
    {"Surface", "lblLabels_19", "Surface:", {12000, 9480, 1455, 285}, Shown::Always},
    {"Yards_large", "lblLabels_20", "Yards_large:", {120, 2160, 1335, 285}, Shown::JudgesData},
    {"Yards_midi", "lblLabels_21", "Yards_midi:", {120, 4560, 1335, 285}, Shown::JudgesData},
    {"Yards_mini", "lblLabels_22", "Yards_mini:", {120, 6840, 1335, 285}, Shown::JudgesData},
    {"VideoVolume", "lblLabels_1", "Video Volume", {13080, 9000, 2775, 285}, Shown::Always},
    {"VideoPath", nullptr, nullptr, {7680, 9840, 5895, 285}, Shown::Never},
};

constexpr int notesIndex = 10;
constexpr int imagePathIndex = 7;
constexpr int filenameIndex = 5;
constexpr int labelHeight = 255;
constexpr int labelAboveBox = 360;

// The window's inside size, restored whenever a picture is shown.
constexpr int windowWidth = 16140;
constexpr int windowHeight = 10245;

constexpr QRect pictureBox(1800, 960, 10215, 7935);

// While a key repeats a move, each course shows its thumbnail; the full picture follows when the
// moves pause this long.
constexpr std::chrono::milliseconds movesPausedAfter{250};
// A picture of no more pixels than this decodes in a few milliseconds: it is shown whole at once.
constexpr qint64 decodedAtOncePixels = 2000 * 1000;

// The boxes a course map's particulars are proposed for.
const QStringList proposedColumns{
    QStringLiteral("Judge"),       QStringLiteral("Date"),       QStringLiteral("Lvl"),       QStringLiteral("Event"),
    QStringLiteral("Sanction"),    QStringLiteral("Club"),       QStringLiteral("Facility"),  QStringLiteral("Ring_size"),
    QStringLiteral("Surface"),     QStringLiteral("Yards_large"), QStringLiteral("Yards_midi"), QStringLiteral("Yards_mini"),
    QStringLiteral("SCT_large"),   QStringLiteral("SCT_midi"),   QStringLiteral("SCT_mini")};

// The largest count a 16-bit RecordCount can hold.
constexpr int largestRecordCount = 32767;

QFont fontOf(double points, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QRect labelPlace(const FieldBoxSpec& spec)
{
    if (qstrcmp(spec.labelName, "lblFname") == 0)
        return twipsRect(spec.place.left(), 2300, spec.place.width(), 220);
    const int left = qstrcmp(spec.labelName, "lblLabels_18") == 0 ? 240 : spec.place.left();
    // The notes label stops short of the Close button beside it.
    const int width = qstrcmp(spec.labelName, "lblLabels_10") == 0 ? 900 : spec.place.width();
    return twipsRect(left, spec.place.top() - labelAboveBox, width, labelHeight);
}

QString accessibleCaption(const char* caption)
{
    QString text = QString::fromUtf8(caption);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

}

CoursesWindow::CoursesWindow()
    : RecordsWindow(QStringLiteral("frmCourses")), m_binder(adoPrimaryRS)
{
    setWindowTitle(QStringLiteral("Courses"));
    move(twips(255), twips(450));
    resize(twips(windowWidth), twips(windowHeight));

    buildFieldBoxes();
    buildCommands();
    QHash<QString, QLineEdit*> proposable;
    for (int i = 0; i < fieldCount; ++i) {
        const QString column = QString::fromUtf8(fieldBoxes[i].column);
        if (proposedColumns.contains(column))
            proposable.insert(column, qobject_cast<QLineEdit*>(txtFields.at(i)));
    }
    m_proposals = new ParticularsProposals(proposable, lblParticulars, this);
    connectCommands();
    setAcceptDrops(true);

    connect(&m_fullPictures, &PictureInBackground::decoded, this, &CoursesWindow::onPictureDecoded);
    connect(&m_thumbnails, &ThumbnailPool::ready, this,
            [this](const QString& path, const QImage& thumbnail) { onThumbnailReady(path, thumbnail); });
    m_movesPaused.setSingleShot(true);
    m_movesPaused.setInterval(movesPausedAfter);
    connect(&m_movesPaused, &QTimer::timeout, this, &CoursesWindow::settlePicture);

    m_readingOn.setSingleShot(true);
    m_readingOn.setInterval(0);
    connect(&m_readingOn, &QTimer::timeout, this, &CoursesWindow::readOn);
    connect(&adoPrimaryRS, &Recordset::readingFinished, this, &CoursesWindow::storeRecordCount);
    connect(&adoPrimaryRS, &Recordset::readingCutShort, this,
            [this](const QString& why) { Prompts::message(this, why); });

    // The first course's picture is decoded while the other courses are still being read.
    adoPrimaryRS.setFirstRowHandler([this](const QSqlRecord& row) {
        if (row.contains(QStringLiteral("ImagePath")))
            preloadPicture(row.value(QStringLiteral("ImagePath")).toString());
    });

    adoPrimaryRS.setWriteWrapper([this](const Recordset::Write& write, const std::function<void()>& doWrite) {
        writeWithHistory(write, doWrite);
    });

    // The window sees every key before the control that has the focus.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

CoursesWindow::~CoursesWindow() = default;

void CoursesWindow::buildFieldBoxes()
{
    for (int i = 0; i < fieldCount; ++i) {
        const FieldBoxSpec& spec = fieldBoxes[i];
        QWidget* box = i == notesIndex ? static_cast<QWidget*>(new QPlainTextEdit(this))
                                       : static_cast<QWidget*>(new QLineEdit(this));
        box->setObjectName(QStringLiteral("txtFields_%1").arg(i));
        box->setGeometry(twipsRect(spec.place));
        box->setAccessibleName(spec.caption ? accessibleCaption(spec.caption) : QString::fromUtf8(spec.column));
        box->setVisible(spec.shown != Shown::Never);
        txtFields.append(box);

        if (spec.labelName) {
            auto* label = new QLabel(QString::fromUtf8(spec.caption), this);
            label->setObjectName(QString::fromUtf8(spec.labelName));
            label->setGeometry(labelPlace(spec));
            label->setBuddy(box);
            if (i == filenameIndex) {
                label->setFont(fontOf(12, true));
                label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            }
            if (spec.shown == Shown::JudgesData)
                m_judgesData << label;
        }
        if (spec.shown == Shown::JudgesData)
            m_judgesData << box;
    }
    txtFields.at(notesIndex)->setToolTip(QStringLiteral("Course Particulars and Comments"));
    txtFields.at(videoVolumeField)->setToolTip(QStringLiteral("Disk Volume/DVD Label"));
    FieldBinder::setText(txtFields.at(videoVolumeField), QStringLiteral("Local Disk"));
}

void CoursesWindow::buildCommands()
{
    auto button = [this](const char* name, const QString& caption, const QRect& place, const QString& toolTip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromUtf8(name));
        b->setGeometry(twipsRect(place));
        b->setToolTip(toolTip);
        b->setAutoDefault(false);
        return b;
    };

    Toolbar1 = new Toolbar(*this);

    imgCourse = new QLabel(this);
    imgCourse->setObjectName(QStringLiteral("imgCourse"));
    imgCourse->setAccessibleName(QStringLiteral("Course map"));
    imgCourse->setAccessibleDescription(
        QStringLiteral("Double-click it, or press Ctrl+Shift+M, to open it in the Course Map window"));
    imgCourse->setFrameShape(QFrame::Box);
    imgCourse->setScaledContents(true);
    imgCourse->setGeometry(twipsRect(pictureBox));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(QStringLiteral("Pasted picture"));
    Picture1->move(twips(4560), twips(2880));
    Picture1->hide();

    cmdDisplayPrf = button("cmdDisplayPrf", QStringLiteral("Display"), {12600, 960, 1335, 375}, QString());
    cmdDisplayPrf->setFont(fontOf(8.25, true));
    cmdAdd_Modify = button("cmdAdd_Modify", QStringLiteral("Add/Modify"), {13920, 960, 1335, 375}, QString());
    cmdAdd_Modify->setFont(fontOf(8.25, true));
    cmdPerformance = button("cmdPerformance", QStringLiteral("Performance Data"), {12600, 960, 2655, 375},
                            QStringLiteral("Show/Modify Performance Data"));
    cmdPerformance->setFont(fontOf(12, true));

    cmdJudgeFields = button("cmdJudgeFields", QStringLiteral("Judge's Data"), {12600, 1440, 2655, 375},
                            QStringLiteral("Display Judging Stats"));
    cmdJudgeFields->setFont(fontOf(12, true));
    cmdHideJudgesData = button("cmdHideJudgesData", QStringLiteral("Hide Judge's Data"), {12600, 1440, 2655, 375},
                               QString());
    cmdHideJudgesData->setFont(fontOf(9.75, true));

    cmdRefreshData = button("cmdRefreshData", QStringLiteral("Refresh"), {12600, 1920, 2655, 375},
                            QStringLiteral("Reload Database"));
    cmdRefreshData->setFont(fontOf(12, true));

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFrameShape(QFrame::Box);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setAutoFillBackground(true);
    QPalette white = lblStatus->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    lblStatus->setPalette(white);
    lblStatus->setGeometry(twipsRect(12480, 3480, 2760, 285));

    auto arrow = [&](const char* name, const QString& action, QStyle::StandardPixmap icon, int left, int width) {
        QPushButton* b = button(name, QString(), {left, 3480, width, 300}, QString());
        b->setIcon(style()->standardIcon(icon));
        b->setAccessibleName(action);
        return b;
    };
    // The arrows lie over both ends of the status label; the record number shows between them.
    cmdFirst = arrow("cmdFirst", QStringLiteral("First"), QStyle::SP_MediaSkipBackward, 12480, 345);
    cmdPrevious = arrow("cmdPrevious", QStringLiteral("Previous"), QStyle::SP_MediaSeekBackward, 12720, 345);
    cmdNext = arrow("cmdNext", QStringLiteral("Next"), QStyle::SP_MediaSeekForward, 14640, 345);
    cmdLast = arrow("cmdLast", QStringLiteral("Last"), QStyle::SP_MediaSkipForward, 15000, 315);

    cmdAdd = button("cmdAdd", QStringLiteral("&Add"), {12480, 3960, 975, 300}, QStringLiteral("Add New Course Record"));
    cmdUpdate = button("cmdUpdate", QStringLiteral("&Update"), {12480, 3960, 975, 300}, QString());
    cmdEdit = button("cmdEdit", QStringLiteral("&Edit"), {13440, 3960, 855, 300}, QStringLiteral("Edit Current Record"));

    shpUpdate = new QFrame(this);
    shpUpdate->setObjectName(QStringLiteral("shpUpdate"));
    shpUpdate->setAccessibleName(QStringLiteral("Changes pending"));
    shpUpdate->setAutoFillBackground(true);
    QPalette red = shpUpdate->palette();
    red.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
    shpUpdate->setPalette(red);
    shpUpdate->setGeometry(twipsRect(13560, 3960, 615, 255));

    cmdRefresh = button("cmdRefresh", QStringLiteral("&Refresh"), {14400, 3960, 855, 300}, QString());
    // Delete is the one seen; Refresh stays reachable through its access key.
    cmdDelete = button("cmdDelete", QStringLiteral("&Delete"), {14400, 3960, 855, 300},
                       QStringLiteral("Delete Current Course Record"));
    cmdCancel = button("cmdCancel", QStringLiteral("&Cancel"), {12480, 4320, 975, 300},
                       QStringLiteral("Cancel Changes to current record"));
    cmdClose = button("cmdClose", QStringLiteral("&Close"), {13560, 4320, 735, 300},
                      QStringLiteral("Close Database and Exit."));

    cmdCrun = button("cmdCrun", QStringLiteral("Edit"), {14280, 4200, 975, 375},
                     QStringLiteral("Run Course Design Application"));
    cmdCrun->setAccessibleName(QStringLiteral("Edit in course design application"));
    cmdCrun->setStyleSheet(QStringLiteral("background-color: #ff0000;"));
    cmdCrun->hide();

    cmdPasteImage = button("cmdPasteImage", QStringLiteral("Paste"), {12720, 8160, 855, 375},
                           QStringLiteral("Paste Image Copied to Clipboard"));
    cmdPasteImage->setStyleSheet(QStringLiteral("background-color: #00ff00;"));

    cmdAccept = button("cmdAccept", QStringLiteral("Accept Paste"), {5760, 5880, 2655, 615},
                       QStringLiteral("Paste Course Image into database"));
    cmdAccept->setFont(fontOf(9.75, true));
    cmdAccept->hide();

    // In the free room right of Delete, so that no other control moves.
    cmdSheet = button("cmdSheet", QStringLiteral("S&heet"), {15360, 3960, 720, 300},
                      QStringLiteral("Show the courses as a sheet of pictures"));
    cmdSheet->setAccessibleName(QStringLiteral("Sheet"));

    // In the free room right of Paste: what the reading of the course map's particulars is doing.
    lblParticulars = new QLabel(this);
    lblParticulars->setObjectName(QStringLiteral("lblParticulars"));
    lblParticulars->setGeometry(twipsRect(13680, 8160, 1800, 375));
    lblParticulars->setWordWrap(true);
    lblParticulars->setFont(fontOf(8, false));
    lblParticulars->setAccessibleName(QStringLiteral("Reading of the particulars"));
    lblParticulars->hide();
    cmdStopReading = button("cmdStopReading", QStringLiteral("Stop"), {15480, 8160, 600, 375},
                            QStringLiteral("Stop reading the particulars off the course map"));
    cmdStopReading->setAccessibleName(QStringLiteral("Stop reading particulars"));
    cmdStopReading->hide();

    // Browsing at first: the editing commands and the red marker wait for Add or Edit.
    cmdUpdate->hide();
    cmdCancel->hide();
    shpUpdate->hide();

    for (QPushButton* b : {cmdPerformance, cmdDisplayPrf, cmdAdd_Modify, cmdJudgeFields, cmdHideJudgesData,
                           cmdRefreshData, cmdAdd, cmdUpdate, cmdEdit, cmdDelete, cmdRefresh, cmdCancel, cmdClose,
                           cmdPasteImage, cmdAccept}) {
        if (b->accessibleName().isEmpty())
            b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    }
}

void CoursesWindow::connectCommands()
{
    connect(cmdFirst, &QPushButton::clicked, this, &CoursesWindow::onFirst);
    connect(cmdPrevious, &QPushButton::clicked, this, &CoursesWindow::onPrevious);
    connect(cmdNext, &QPushButton::clicked, this, &CoursesWindow::onNext);
    connect(cmdLast, &QPushButton::clicked, this, &CoursesWindow::onLast);
    connect(cmdAdd, &QPushButton::clicked, this, &CoursesWindow::onAdd);
    connect(cmdEdit, &QPushButton::clicked, this, &CoursesWindow::onEdit);
    connect(cmdUpdate, &QPushButton::clicked, this, &CoursesWindow::onUpdate);
    connect(cmdCancel, &QPushButton::clicked, this, &CoursesWindow::onCancel);
    connect(cmdDelete, &QPushButton::clicked, this, &CoursesWindow::onDelete);
    connect(cmdRefresh, &QPushButton::clicked, this, &CoursesWindow::onRefresh);
    connect(cmdRefreshData, &QPushButton::clicked, this, &CoursesWindow::onRefreshData);
    connect(cmdClose, &QPushButton::clicked, this, &FormWindow::unload);
    connect(cmdJudgeFields, &QPushButton::clicked, this, [this] { showJudgesData(true); });
    connect(cmdHideJudgesData, &QPushButton::clicked, this, [this] { showJudgesData(false); });
    connect(cmdPerformance, &QPushButton::clicked, this, &CoursesWindow::onPerformance);
    connect(cmdDisplayPrf, &QPushButton::clicked, this, &CoursesWindow::onShowPerformance);
    connect(cmdAdd_Modify, &QPushButton::clicked, this, &CoursesWindow::onShowPerformance);
    connect(cmdPasteImage, &QPushButton::clicked, this, [this] { pasteCoursePicture(*this); });
    connect(cmdAccept, &QPushButton::clicked, this, &CoursesWindow::acceptPaste);
    connect(cmdCrun, &QPushButton::clicked, this, &CoursesWindow::onCrun);
    connect(cmdSheet, &QPushButton::clicked, this, [] { WindowRegistry::instance().show<CourseSheetWindow>(); });
    connect(&adoPrimaryRS, &Recordset::moveComplete, this, &CoursesWindow::showStatus);
    // On the window's menu (a right click beside the boxes, or the menu key on a button).
    connect(CsvCommands::addExportAction(this), &QAction::triggered, this, &CoursesWindow::onExportCsv);
    // The picture looked at closely, as a double-click on it does, for those at the keyboard.
    auto* courseMap = new QAction(QStringLiteral("Course Map..."), this);
    courseMap->setObjectName(QStringLiteral("actCourseMap"));
    courseMap->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    courseMap->setShortcutContext(Qt::WindowShortcut);
    addAction(courseMap);
    connect(courseMap, &QAction::triggered, this, &CoursesWindow::openCourseMap);

    auto* readParticulars = new QAction(QStringLiteral("Read Particulars"), this);
    readParticulars->setObjectName(QStringLiteral("actReadParticulars"));
    readParticulars->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    readParticulars->setShortcutContext(Qt::WindowShortcut);
    addAction(readParticulars);
    connect(readParticulars, &QAction::triggered, this, &CoursesWindow::readParticulars);
    connect(cmdStopReading, &QPushButton::clicked, m_proposals, &ParticularsProposals::stop);
    connect(m_proposals, &ParticularsProposals::readingChanged, cmdStopReading, &QWidget::setVisible);
    connect(m_proposals, &ParticularsProposals::proposed, this, &CoursesWindow::onProposed);
    // Proposals belong to the course they were read for: a move to another puts them away.
    connect(&adoPrimaryRS, &Recordset::moveComplete, this, [this] {
        qint64 here = 0;
        skipOnError([&] { here = adoPrimaryRS.bookmark(); });
        if (m_proposals->course() != 0 && quint64(here) != m_proposals->course())
            m_proposals->discard();
    });
    // A slip of the finger taken back; the boxes' own undo of typing gives way to it (eventFilter).
    auto* undo = new QAction(QStringLiteral("Undo"), this);
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setShortcutContext(Qt::WindowShortcut);
    addAction(undo);
    connect(undo, &QAction::triggered, this, &CoursesWindow::onUndo);
    auto* redo = new QAction(QStringLiteral("Redo"), this);
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setShortcutContext(Qt::WindowShortcut);
    addAction(redo);
    connect(redo, &QAction::triggered, this, &CoursesWindow::onRedo);
}

namespace {

// A course as a handler knows it: its picture's name.
QString courseName(const QString& filename)
{
    const QString name = QFileInfo(filename).completeBaseName();
    return name.isEmpty() ? QStringLiteral("a course without a name") : name;
}

// "Judge changed on Jumpers 3 (saved on moving to the next course)".
QString describeWrite(const Recordset::Write& write, const QString& course, const QString& reason)
{
    const QString why = reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
    switch (write.kind) {
    case Recordset::Write::Kind::Add:
        return QStringLiteral("Added %1%2").arg(course, why);
    case Recordset::Write::Kind::Delete:
        return QStringLiteral("Deleted %1").arg(course);
    case Recordset::Write::Kind::Change:
        break;
    }
    const QString fields = write.columns.size() <= 3 ? write.columns.join(QStringLiteral(", "))
                                                     : QStringLiteral("%1 fields").arg(write.columns.size());
    return QStringLiteral("%1 changed on %2%3").arg(fields, course, why);
}

}

void CoursesWindow::writeWithHistory(const Recordset::Write& write, const std::function<void()>& doWrite)
{
    QString filename;
    skipOnError([&] { filename = adoPrimaryRS.field(QStringLiteral("Filename")).toString(); });
    HistoryChange change(m_database.database(), windowTitle(), describeWrite(write, courseName(filename), m_writeReason),
                         shared.ImagePath);
    doWrite();
    change.commit();
}

void CoursesWindow::onUndo()
{
    undoOrRedo(false);
}

void CoursesWindow::onRedo()
{
    undoOrRedo(true);
}

bool CoursesWindow::settleForUndo()
{
    if (!adoPrimaryRS.isOpen())
        return true;
    // A pending edit becomes the latest change, which the undo then takes back.
    if (AddFlag || EditFlag) {
        if (!adoPrimaryRS.hasPendingChanges()) {
            onCancel();
            return true;
        }
        onUpdate();
        return !(AddFlag || EditFlag); // not saved, and the window said why
    }
    if (!adoPrimaryRS.hasPendingChanges())
        return true;
    try {
        m_writeReason = QStringLiteral("saved before an undo");
        adoPrimaryRS.updateBatch();
        m_writeReason.clear();
    } catch (const AppError& error) {
        m_writeReason.clear();
        showSaveFailure(error);
        return false;
    }
    return true;
}

void CoursesWindow::showAfterUndo(qint64 courseId)
{
    onRefresh();
    if (courseId)
        showCourse(courseId);
}

void CoursesWindow::undoOrRedo(bool redo)
{
    // What was read off the map is not a change of the library: it is put away, not undone.
    if (m_proposals->isReading() || m_proposals->hasProposals())
        leaveProposals();
    if (!adoPrimaryRS.isOpen() || !settleForUndo())
        return;
    HistoryUndo::Outcome outcome;
    try {
        outcome = HistoryUndo::stepOfWindow(m_database.database(), windowTitle(), redo);
    } catch (const AppError& error) {
        showFailure(error);
        return;
    }
    if (outcome.entry == 0) {
        Prompts::beep();
        lblStatus->setText(redo ? QStringLiteral("Nothing to redo") : QStringLiteral("Nothing to undo"));
        return;
    }
    // The course the change touched is shown as it is now; a course the undo took away is not.
    showAfterUndo(outcome.courseId);
    QString status = (redo ? QStringLiteral("Redone: ") : QStringLiteral("Undone: ")) + outcome.description;
    if (!outcome.picturesGone.isEmpty())
        status += QStringLiteral(". The picture %1 was removed meanwhile, so it is not back")
                      .arg(outcome.picturesGone.first());
    lblStatus->setText(status);
    lblStatus->setAccessibleDescription(status);
}

void CoursesWindow::readParticulars()
{
    // A course being added is not stored yet: its picture may still change.
    if (AddFlag || !adoPrimaryRS.isOpen())
        return;
    qint64 course = 0;
    skipOnError([&] {
        if (!adoPrimaryRS.bof() && !adoPrimaryRS.eof())
            course = adoPrimaryRS.bookmark();
    });
    const QString picture = fieldText(imagePathIndex).trimmed();
    if (course <= 0 || picture.isEmpty())
        return;
    TextReader::Options options;
    options.languages = ReadingLanguages::read();
    m_proposals->read(quint64(course), picture, LibraryVocabulary::fromDatabase(m_database.database()), options);
}

void CoursesWindow::onProposed()
{
    // Proposals are saved by Update alone, which browsing does not offer.
    if (EditFlag || AddFlag)
        return;
    cmdEdit->click();
    m_editingForProposals = true;
}

void CoursesWindow::leaveProposals()
{
    m_proposals->discard();
    if (m_editingForProposals && EditFlag && !adoPrimaryRS.hasPendingChanges()) {
        EditFlag = false;
        ShowBrowseButtons(true);
        shpUpdate->hide();
        showStatus();
    }
    m_editingForProposals = false;
}

void CoursesWindow::openCourseMap()
{
    CourseMapWindow::open(this, fieldText(imagePathIndex));
}

void CoursesWindow::onExportCsv()
{
    // The file holds the courses as stored: a course being added or edited is settled first.
    if (settleAddOrEdit(this))
        CsvCommands::exportRows(this, adoPrimaryRS, QStringLiteral("courses.csv"));
}

QString CoursesWindow::fieldText(int index) const
{
    return FieldBinder::text(txtFields.at(index));
}

void CoursesWindow::setFieldText(int index, const QString& text)
{
    FieldBinder::setText(txtFields.at(index), text);
}

void CoursesWindow::writePendingChange(const QList<QPair<int, QString>>& fields)
{
    bool onCourse = false;
    skipOnError([&] { onCourse = !adoPrimaryRS.bof() && !adoPrimaryRS.eof(); });
    if (onCourse && !EditFlag && !AddFlag)
        cmdEdit->click();
    for (const auto& [index, text] : fields)
        setFieldText(index, text);
}

void CoursesWindow::onLoad()
{
    try {
        m_database.open();
    } catch (const AppError& error) {
        // The file itself cannot be used: say so, nothing else will.
        showFailure(error);
    }
    showJudgesData(false);
    openRecords();
    // A large scan's picture follows the first course's particulars and thumbnail, as it does
    // after a move.
    showPicture();
}

void CoursesWindow::openRecords()
{
    m_openFailure = 0;
    m_countingLoad = true;
    // The library's own query shows its first courses at once; the others are read after, a few at
    // a time, between whatever the user does. Any other statement (a search, one typed by the
    // user) is read whole first, so that a reading stopped or grown past the ceiling shows none
    // of its rows and the window that handed it over can say why.
    // The library's own query holds only the courses in use, so it shows every course of a library
    // of any size; Refresh reads it again the same way.
    const bool ownQuery = shared.CurrentSQL == shared.DefaultCourseSQL;
    adoPrimaryRS.setRowsReadAtOnce(ownQuery ? rowsReadAtOnce : 0);
    adoPrimaryRS.setReadAsNeeded(ownQuery);
    try {
        StatementProgress progress(QStringLiteral("Reading Courses"));
        adoPrimaryRS.open(shared.CurrentSQL, m_database.database(), progress.callback());
    } catch (const AppError& error) {
        m_openFailure = error.number();
        m_openFailureText = error.description();
        // Windows that hand over a query judge RecordCount themselves; the start-up query
        // has nobody else to explain why the window is empty, unless the user stopped it.
        if (m_database.isOpen() && shared.CurrentSQL == shared.DefaultCourseSQL
            && error.number() != Recordset::ReadingStopped)
            showFailure(error);
    }
    // Until every row is read, the count is of those read so far: at least one when the query
    // found any. It is made whole when the reading ends (storeRecordCount).
    if (adoPrimaryRS.isOpen()) {
        storeRecordCount();
        if (!adoPrimaryRS.allRowsRead())
            m_readingOn.start();
    }

    QVector<QPair<QWidget*, QString>> boxes;
    for (int i = 0; i < fieldCount; ++i)
        boxes.append({txtFields.at(i), QString::fromUtf8(fieldBoxes[i].column)});
    m_binder.bind(boxes);
    showStatus();
}

void CoursesWindow::storeRecordCount()
{
    if (!m_countingLoad)
        return;
    // A count too large for 16 bits is stored as full, never left at an earlier query's.
    skipOnError([this] { shared.RecordCount = qint16(qMin(adoPrimaryRS.rowsRead(), largestRecordCount)); });
    m_countingLoad = !adoPrimaryRS.allRowsRead();
}

void CoursesWindow::readOn()
{
    StatementProgress progress(QStringLiteral("Reading Courses"));
    adoPrimaryRS.readMoreRows(rowsReadAtOnce, progress.callback());
    if (!adoPrimaryRS.allRowsRead())
        m_readingOn.start();
}

void CoursesWindow::onUnload()
{
    // An edit typed while browsing is kept, as leaving the row would keep it. A course being added
    // or edited was settled with the user before a reload or the close box; an unload for any
    // other reason (the program ending) drops it, as Cancel would.
    if (!EditFlag && !AddFlag && adoPrimaryRS.isOpen() && adoPrimaryRS.hasPendingChanges()) {
        try {
            m_writeReason = QStringLiteral("saved on closing the window");
            adoPrimaryRS.updateBatch();
        } catch (const AppError& error) {
            showFailure(error);
        }
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool CoursesWindow::settleAddOrEdit(QWidget* asker)
{
    if (!(AddFlag || EditFlag) || !adoPrimaryRS.isOpen() || !adoPrimaryRS.hasPendingChanges())
        return true;
    const QString question = AddFlag
        ? QStringLiteral("The new course has not been saved. Save it now?")
        : QStringLiteral("The changes to this course have not been saved. Save them now?");
    switch (Prompts::message(asker, question, QString(), Prompts::Buttons::YesNoCancel)) {
    case Prompts::Answer::Yes:
        onUpdate();
        return !(AddFlag || EditFlag);
    case Prompts::Answer::No:
        onCancel();
        return true;
    default:
        return false;
    }
}

void CoursesWindow::closeEvent(QCloseEvent* event)
{
    if (!settleAddOrEdit(this)) {
        event->ignore();
        return;
    }
    RecordsWindow::closeEvent(event);
}

void CoursesWindow::validateImage()
{
    showCourse(false);
}

void CoursesWindow::showCourse(bool quickly)
{
    if (!(adoPrimaryRS.bof() && adoPrimaryRS.eof())) {
        // Without a current row this fails, and the picture shown stays as it is.
        const QString imagePath = adoPrimaryRS.field(QStringLiteral("ImagePath")).toString();
        // Whatever was asked for the course shown before is no longer wanted.
        forgetPictureRequest();
        setFieldText(imagePathIndex, imagePath);
        imgCourse->hide();

        const CoursePicture picture = pictureFor(imagePath);
        const bool wholeAtOnce = !picture.isReadable() || m_lookAhead.isReady(picture.path, picture.decodeSize)
            || (!quickly && picture.decodesAtOnce);
        if (wholeAtOnce) {
            const QImage image =
                picture.isReadable() ? m_lookAhead.take(picture.path, picture.decodeSize) : QImage();
            setPicture(image, picture.naturalSize);
            FitCourseImage();
            imgCourse->setVisible(!image.isNull());
            m_fullPictureShown = !image.isNull();
            // While a key repeats, no course stays long enough to be worth decoding ahead for.
            if (!quickly)
                lookAheadAround(picture.path);
        } else {
            // The courses around one shown earlier are passed by now: their decodes give way.
            m_lookAhead.keepOnly({picture.path});
            m_pictureRequest = {++m_lastPictureTag, adoPrimaryRS.bookmark(), picture.path, picture.naturalSize,
                                picture.decodeSize};
            showThumbnail();
            // A key held down moves on before a full picture could come: it is asked once the key is
            // let go or the moves pause. A single move asks it at once.
            if (quickly)
                m_movesPaused.start();
            else
                settlePicture();
        }
    } else {
        forgetPictureRequest();
        imgCourse->show();
    }
    resize(twips(windowWidth), twips(windowHeight));

    cmdCrun->hide();
    const QVariant filename = adoPrimaryRS.field(QStringLiteral("Filename"));
    if (!filename.isNull() && !filename.toString().isEmpty()
        && filename.toString().contains(shared.CdExt, Qt::CaseInsensitive))
        cmdCrun->show();
}

void CoursesWindow::showThumbnail()
{
    // Read from the desktop's cache on this thread: a small PNG, a millisecond or two.
    const QImage thumbnail = m_thumbnails.cache().cachedThumbnail(m_pictureRequest.path, thumbnailSize);
    // Only the requested course's thumbnail is still wanted.
    m_thumbnails.keepOnly({m_pictureRequest.path});
    if (thumbnail.isNull()) {
        // Blank until it is made: never the course before's.
        setPicture(QImage(), QSize());
        m_thumbnails.request(m_pictureRequest.path);
        return;
    }
    onThumbnailReady(m_pictureRequest.path, thumbnail);
}

void CoursesWindow::onThumbnailReady(const QString& path, const QImage& thumbnail)
{
    // A thumbnail made for a course passed by, or after the full picture came, is not shown.
    if (m_pictureRequest.tag == 0 || path != m_pictureRequest.path || m_fullPictureShown || thumbnail.isNull())
        return;
    setPicture(thumbnail, m_pictureRequest.naturalSize);
    FitCourseImage();
    m_thumbnailShown = true;
}

void CoursesWindow::forgetPictureRequest()
{
    m_pictureRequest = PictureRequest();
    m_fullPictureShown = false;
    m_fullPictures.stop();
    m_movesPaused.stop();
}

void CoursesWindow::settlePicture()
{
    m_movesPaused.stop();
    // The release reaches the window through each control it passes: the full picture is asked once.
    if (m_pictureRequest.tag == 0 || m_pictureRequest.fullAsked)
        return;
    m_pictureRequest.fullAsked = true;
    if (m_lookAhead.isReady(m_pictureRequest.path, m_pictureRequest.decodeSize)) {
        onPictureDecoded(m_pictureRequest.tag, m_lookAhead.take(m_pictureRequest.path, m_pictureRequest.decodeSize));
        return;
    }
    m_fullPictures.request(m_pictureRequest.tag, m_pictureRequest.path, m_pictureRequest.decodeSize);
}

void CoursesWindow::onPictureDecoded(quint64 tag, const QImage& picture)
{
    if (tag == 0 || tag != m_pictureRequest.tag)
        return;
    // The tag alone would do while every move asks anew; the row is checked as well, so that a
    // move made past this window's commands never shows another course's picture.
    bool sameCourse = false;
    skipOnError([&] { sameCourse = adoPrimaryRS.bookmark() == m_pictureRequest.bookmark; });
    if (!sameCourse) {
        forgetPictureRequest();
        return;
    }
    const QString path = m_pictureRequest.path;
    setPicture(picture, m_pictureRequest.naturalSize);
    FitCourseImage();
    imgCourse->setVisible(!picture.isNull());
    m_pictureRequest = PictureRequest();
    m_fullPictureShown = !picture.isNull();
    lookAheadAround(path);
}

void CoursesWindow::setPicture(const QImage& picture, const QSize& naturalSize)
{
    m_thumbnailShown = false;
    if (picture.isNull()) {
        imgCourse->clear();
        m_pictureSize = QSize();
        return;
    }
    imgCourse->setPixmap(QPixmap::fromImage(picture));
    m_pictureSize = naturalSize;
    imgCourse->resize(naturalSize);
}

void CoursesWindow::showUnfittedPicture(const QImage& picture)
{
    forgetPictureRequest();
    const QSize decodeSize = shownSize(picture.size()) * devicePixelRatioF();
    const bool larger = picture.width() > decodeSize.width() || picture.height() > decodeSize.height();
    setPicture(larger ? picture.scaled(decodeSize, Qt::KeepAspectRatio, Qt::SmoothTransformation) : picture,
               picture.size());
}

void CoursesWindow::showUnfittedPictureFile(const QString& path)
{
    forgetPictureRequest();
    const QSize naturalSize = PictureReader::naturalSize(path);
    setPicture(naturalSize.isValid() ? PictureReader::read(path, shownSize(naturalSize) * devicePixelRatioF())
                                     : QImage(),
               naturalSize);
}

void CoursesWindow::clearPicture()
{
    forgetPictureRequest();
    setPicture(QImage(), QSize());
}

void CoursesWindow::FitCourseImage()
{
    if (m_pictureSize.isEmpty())
        return;
    imgCourse->setGeometry(QRect(imgCourse->pos(), shownSize(m_pictureSize)));
    imgCourse->show();
    resize(twips(windowWidth), twips(windowHeight));
}

QSize CoursesWindow::shownSize(const QSize& naturalSize)
{
    const QSizeF fitted = fitCourseImage(QSizeF(naturalSize));
    return QSize(twips(fitted.width()), twips(fitted.height()));
}

CoursesWindow::CoursePicture CoursesWindow::pictureFor(const QString& imagePath) const
{
    const QString path = imagePath.trimmed();
    const QString fallback = shared.ImagePath + QStringLiteral("/blank.jpg");
    CoursePicture picture;
    picture.path = QFileInfo(path).isFile() ? path : fallback;
    QSize natural = PictureReader::naturalSize(picture.path);
    // A picture that cannot be read shows the fallback too, rather than the last course's.
    if (!natural.isValid() && picture.path != fallback) {
        picture.path = fallback;
        natural = PictureReader::naturalSize(fallback);
    }
    picture.naturalSize = natural;
    picture.shownSize = shownSize(natural);
    picture.decodeSize = picture.shownSize * devicePixelRatioF();
    picture.decodesAtOnce = qint64(natural.width()) * natural.height() <= decodedAtOncePixels;
    return picture;
}

void CoursesWindow::preloadPicture(const QString& imagePath)
{
    const CoursePicture picture = pictureFor(imagePath);
    // A large scan is decoded once Load shows its course, and not twice.
    if (picture.isReadable() && picture.decodesAtOnce)
        m_lookAhead.preload(picture.path, picture.decodeSize);
}

void CoursesWindow::lookAheadAround(const QString& shownPath)
{
    QStringList kept{shownPath};
    int position = 0;
    skipOnError([&] { position = adoPrimaryRS.absolutePosition(); });
    for (int neighbour : {position + 1, position - 1}) {
        // Past either end there is no row to read.
        skipOnError([&] {
            if (neighbour < 1)
                return;
            const CoursePicture picture =
                pictureFor(adoPrimaryRS.fieldAt(neighbour, QStringLiteral("ImagePath")).toString());
            if (picture.isReadable()) {
                m_lookAhead.preload(picture.path, picture.decodeSize);
                kept << picture.path;
            }
        });
    }
    m_lookAhead.keepOnly(kept);
}

void CoursesWindow::showPicture()
{
    skipOnError([this] { showCourse(m_keyRepeating); });
}

void CoursesWindow::ShowBrowseButtons(bool browsing)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cmdAdd, cmdEdit, cmdDelete, cmdClose, cmdRefresh})
        w->setVisible(browsing);
    cmdUpdate->setVisible(!browsing);
    cmdCancel->setVisible(!browsing);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdFirst, cmdPrevious, cmdNext, cmdLast})
        w->setEnabled(browsing);
}

void CoursesWindow::showJudgesData(bool shown)
{
    for (QWidget* w : std::as_const(m_judgesData))
        w->setVisible(shown);
    cmdHideJudgesData->setVisible(shown);
    cmdJudgeFields->setVisible(!shown);
}

void CoursesWindow::showStatus()
{
    skipOnError([this] {
        lblStatus->setText(QStringLiteral("Record: ") + QString::number(adoPrimaryRS.absolutePosition()));
    });
    // A note left by saving a course belongs to that moment.
    lblStatus->setToolTip(QString());
    lblStatus->setAccessibleDescription(QString());
}

void CoursesWindow::showFailure(const AppError& error)
{
    Prompts::message(this, error.description());
}

void CoursesWindow::showSaveFailure(const AppError& error)
{
    if (!Recordset::heldByAnotherProgram(error)) {
        showFailure(error);
        return;
    }
    // The edit is still pending in the record set. Typed while browsing, it is shown as an edit
    // under way, so that Update and Cancel are there to settle it.
    if (!EditFlag && !AddFlag)
        cmdEdit->click();
    const QString text = AddFlag
        ? QStringLiteral("The new course is not saved yet: another program is using the library (%1). It is kept "
                         "here: press Update to save it once that program lets go of the library, or Cancel to "
                         "drop it.")
        : QStringLiteral("The changes to this course are not saved yet: another program is using the library (%1). "
                         "They are kept here: press Update to save them once that program lets go of the library, "
                         "or Cancel to drop them.");
    Prompts::message(this, text.arg(error.description()));
}

void CoursesWindow::moveAndShow(void (Recordset::*move)())
{
    const bool rowEdited = adoPrimaryRS.isOpen() && adoPrimaryRS.hasPendingChanges();
    m_writeReason = move == &Recordset::moveNext       ? QStringLiteral("saved on moving to the next course")
                    : move == &Recordset::movePrevious ? QStringLiteral("saved on moving to the previous course")
                    : move == &Recordset::moveFirst    ? QStringLiteral("saved on moving to the first course")
                                                       : QStringLiteral("saved on moving to the last course");
    try {
        (adoPrimaryRS.*move)();
        m_writeReason.clear();
    } catch (const AppError& error) {
        m_writeReason.clear();
        // Staying put silently would leave the user thinking the change was kept.
        if (rowEdited && adoPrimaryRS.hasPendingChanges())
            showSaveFailure(error);
        return;
    }
    showPicture();
}

bool CoursesWindow::showCourse(qint64 courseId, int likelyPosition)
{
    if (EditFlag || AddFlag || !adoPrimaryRS.isOpen() || !adoPrimaryRS.hasField(QStringLiteral("CourseId")))
        return false;
    const QString key = QStringLiteral("CourseId");
    const int count = adoPrimaryRS.recordCount();
    int found = 0;
    try {
        if (likelyPosition >= 1 && likelyPosition <= count
            && adoPrimaryRS.fieldAt(likelyPosition, key).toLongLong() == courseId)
            found = likelyPosition;
        for (int position = 1; found == 0 && position <= count; ++position)
            if (adoPrimaryRS.fieldAt(position, key).toLongLong() == courseId)
                found = position;
    } catch (const AppError&) {
        return false;
    }
    if (found == 0)
        return false;
    const bool rowEdited = adoPrimaryRS.hasPendingChanges();
    try {
        m_writeReason = QStringLiteral("saved on moving to another course");
        adoPrimaryRS.setAbsolutePosition(found);
        m_writeReason.clear();
    } catch (const AppError& error) {
        m_writeReason.clear();
        if (rowEdited && adoPrimaryRS.hasPendingChanges())
            showSaveFailure(error);
        return false;
    }
    showPicture();
    return true;
}

void CoursesWindow::onFirst()
{
    moveAndShow(&Recordset::moveFirst);
}

void CoursesWindow::onPrevious()
{
    if (!adoPrimaryRS.isOpen())
        return;
    if (!adoPrimaryRS.bof())
        moveAndShow(&Recordset::movePrevious);
    if (adoPrimaryRS.hasRows() && adoPrimaryRS.bof()) {
        Prompts::beep();
        moveAndShow(&Recordset::moveFirst);
    }
}

void CoursesWindow::onNext()
{
    if (!adoPrimaryRS.isOpen())
        return;
    if (!adoPrimaryRS.eof())
        moveAndShow(&Recordset::moveNext);
    if (adoPrimaryRS.hasRows() && adoPrimaryRS.eof()) {
        Prompts::beep();
        skipOnError([this] { adoPrimaryRS.moveLast(); });
    }
}

void CoursesWindow::onLast()
{
    // The last course may be far beyond those read yet: read on, with Stop offered.
    if (adoPrimaryRS.isOpen() && !adoPrimaryRS.allRowsRead()) {
        StatementProgress progress(QStringLiteral("Reading Courses"));
        adoPrimaryRS.readAllRows(progress.callback());
    }
    moveAndShow(&Recordset::moveLast);
}

void CoursesWindow::onAdd()
{
    try {
        if (!(adoPrimaryRS.bof() && adoPrimaryRS.eof()))
            SavedBookmark = adoPrimaryRS.bookmark();
        adoPrimaryRS.addNew();
        // A new course's clip is on the local disk unless the user says otherwise.
        setFieldText(videoVolumeField, QStringLiteral("Local Disk"));
        lblStatus->setText(QStringLiteral("Add record"));
        AddFlag = true;
        ShowBrowseButtons(false);
        shpUpdate->show();
    } catch (const AppError& error) {
        showFailure(error);
    }
}

void CoursesWindow::onEdit()
{
    lblStatus->setText(QStringLiteral("Edit record"));
    EditFlag = true;
    ShowBrowseButtons(false);
    shpUpdate->show();
}

void CoursesWindow::onUpdate()
{
    m_proposals->take();
    m_editingForProposals = false;
    try {
        m_writeReason = QStringLiteral("saved by Update");
        adoPrimaryRS.updateBatch();
        m_writeReason.clear();
        if (AddFlag)
            adoPrimaryRS.moveLast();
    } catch (const AppError& error) {
        m_writeReason.clear();
        showSaveFailure(error);
        return;
    }
    const bool added = AddFlag;
    EditFlag = false;
    AddFlag = false;
    ShowBrowseButtons(true);
    shpUpdate->hide();
    if (added) {
        showPicture();
        // A course just stored has its particulars read once whoever stored it is done: its
        // full-resolution copy is written after Update.
        qint64 stored = 0;
        skipOnError([&] { stored = adoPrimaryRS.bookmark(); });
        QTimer::singleShot(0, this, [this, stored] {
            bool still = false;
            skipOnError([&] { still = !EditFlag && !AddFlag && adoPrimaryRS.bookmark() == stored; });
            if (still)
                readParticulars();
        });
    }
}

void CoursesWindow::onCancel()
{
    m_proposals->discard();
    m_editingForProposals = false;
    ShowBrowseButtons(true);
    EditFlag = false;
    AddFlag = false;
    skipOnError([this] { adoPrimaryRS.cancelUpdate(); });
    if (SavedBookmark > 0)
        skipOnError([this] { adoPrimaryRS.setBookmark(SavedBookmark); });
    else
        skipOnError([this] { adoPrimaryRS.moveFirst(); });
    shpUpdate->hide();
    m_binder.refresh();
    showPicture();
}

void CoursesWindow::onDelete()
{
    if (!adoPrimaryRS.isOpen() || adoPrimaryRS.bof() || adoPrimaryRS.eof())
        return;
    const QString course = fieldText(filenameIndex);
    const QString question = QStringLiteral("Delete the course \"%1\"?\n\nIts picture file and its dogs' results "
                                            "are kept, and Undo (Ctrl+Z) brings the course back.")
                                 .arg(course);
    if (Prompts::message(this, question, QStringLiteral("Delete Course"), Prompts::Buttons::YesNo)
        != Prompts::Answer::Yes)
        return;

    auto step = [this](auto&& action) {
        try {
            action();
        } catch (const AppError& error) {
            showFailure(error);
        }
    };
    step([this] { adoPrimaryRS.deleteCurrent(); });
    step([this] { adoPrimaryRS.moveNext(); });
    // After the only course is gone there is no last row to go to, and nothing to report.
    if (adoPrimaryRS.eof() && adoPrimaryRS.hasRows())
        step([this] { adoPrimaryRS.moveLast(); });
    showPicture();
}

void CoursesWindow::onRefresh()
{
    try {
        StatementProgress progress(QStringLiteral("Reading Courses"));
        // RecordCount is the count of the query Load opened; a refresh leaves it.
        m_countingLoad = false;
        adoPrimaryRS.requery(progress.callback());
    } catch (const AppError& error) {
        showFailure(error);
        return;
    }
    if (!adoPrimaryRS.allRowsRead())
        m_readingOn.start();
    showPicture();
}

void CoursesWindow::onRefreshData()
{
    if (!settleAddOrEdit(this))
        return;
    unload();
    shared.CurrentSQL = shared.DefaultCourseSQL;
    WindowRegistry::instance().show<CoursesWindow>();
}

bool CoursesWindow::reloadWithCurrentSql(QWidget* asker)
{
    WindowRegistry& registry = WindowRegistry::instance();
    if (auto* loaded = registry.find<CoursesWindow>()) {
        if (!loaded->settleAddOrEdit(asker))
            return false;
        registry.unload(loaded);
    }
    auto* window = registry.load<CoursesWindow>();
    // A statement typed to change data is not "found nothing": nothing ran. Nor is one stopped
    // by the user, or one that read too much.
    switch (window->m_openFailure) {
    case Recordset::StatementRefused:
        Prompts::message(asker, QStringLiteral("Only statements that read courses run here, so this one was not "
                                               "run. Nothing was changed."));
        return false;
    case Recordset::ReadingStopped:
        return false;
    case Recordset::ReadingTooLarge:
        Prompts::message(asker, window->m_openFailureText);
        return false;
    default:
        break;
    }
    // Judged by the record set itself: the shared count keeps an earlier one when nothing opened.
    if (!window->adoPrimaryRS.isOpen() || !window->adoPrimaryRS.hasRows()) {
        Prompts::message(asker, QStringLiteral("No Records Found"));
        return false;
    }
    registry.show<CoursesWindow>();
    return true;
}

void CoursesWindow::onPerformance()
{
    cmdPerformance->setEnabled(false);
    cmdPerformance->hide();
    for (QPushButton* b : {cmdDisplayPrf, cmdAdd_Modify}) {
        b->setEnabled(true);
        b->show();
    }
}

void CoursesWindow::onShowPerformance()
{
    const QString filename = fieldText(filenameIndex);
    shared.CurrentSQL = CourseSql::resultsForCourse(filename);
    shared.SelectedFilename = filename;
    cmdPerformance->setEnabled(true);
    cmdPerformance->show();
    cmdPerformance->raise();
    // An open performance window is only brought forward, with the rows it has.
    if (sender() == cmdDisplayPrf)
        WindowRegistry::instance().show<PerformanceDisplayWindow>();
    else
        WindowRegistry::instance().show<PerformanceAddWindow>();
}

void CoursesWindow::onCrun()
{
    try {
        CourseDesignLaunch(shared.CrunPath, shared.CdPath + fieldText(filenameIndex)).start();
    } catch (const AppError&) {
        Prompts::message(this, CourseDesignLaunch::cannotStartMessage());
    }
}

void CoursesWindow::printOnBackground(const QString& text)
{
    m_printedLines << text;
    update();
}

void CoursesWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Only what Load opens is taken, so that the pointer says so before the file is let go.
    if (HandedFile::opensAsCoursePicture(HandedFile::of(event->mimeData())))
        event->acceptProposedAction();
}

void CoursesWindow::dropEvent(QDropEvent* event)
{
    const QString path = HandedFile::of(event->mimeData());
    if (!HandedFile::opensAsCoursePicture(path))
        return;
    event->acceptProposedAction();
    // The file manager waits for the drop to end: the file opens once it has.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            shared.ImageSource = ImageSourceCode::None;
            Toolbar1->openPictureFile(path);
        },
        Qt::QueuedConnection);
}

void CoursesWindow::acceptPaste()
{
    // A program that writes its drawing to a file copies that file instead of a picture.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString file = clipboard->image().isNull() ? HandedFile::of(clipboard->mimeData()) : QString();
    if (!file.isEmpty() && PdfDocument::isPdf(file)) {
        PdfOpening::open(this, file);
        return;
    }
    ImageEntryWindow::open();
}

void CoursesWindow::paintEvent(QPaintEvent* event)
{
    RecordsWindow::paintEvent(event);
    if (m_printedLines.isEmpty())
        return;
    QPainter painter(this);
    const int lineHeight = fontMetrics().lineSpacing();
    int baseline = Toolbar1->geometry().bottom() + lineHeight;
    for (const QString& line : std::as_const(m_printedLines)) {
        painter.drawText(4, baseline, line);
        baseline += lineHeight;
    }
}

bool CoursesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgCourse && event->type() == QEvent::MouseButtonDblClick) {
        openCourseMap();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // A key the focused control passes up reaches the window again: take it once only.
        QWidget* focused = QApplication::focusWidget();
        if (watched == focused || (watched == this && !focused)) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A box that takes Ctrl+Z for its own typing gets it here: the window's undo comes first.
            const QKeyCombination combination = key->keyCombination();
            if (combination == QKeyCombination(Qt::CTRL, Qt::Key_Z)) {
                onUndo();
                return true;
            }
            if (combination == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)) {
                onRedo();
                return true;
            }
            // Esc puts away what was read off the map before it closes anything.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier
                && (m_proposals->isReading() || m_proposals->hasProposals())) {
                leaveProposals();
                return true;
            }
            m_keyRepeating = key->isAutoRepeat();
            handleKey(key->key(), key->modifiers());
            m_keyRepeating = false;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        // The key is let go: the course now shown gets its full picture.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            settlePicture();
    }
    return RecordsWindow::eventFilter(watched, event);
}

