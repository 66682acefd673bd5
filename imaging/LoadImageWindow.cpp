/*
 * The Load Image window. It lays out its controls in twips and, on load, picks a set-up row from
 * the capture source and the number of courses on the page. It then loads the picture handed over
 * or left in the unedited scratch file, scales it with an ImageProcess and writes it to the scaled
 * scratch file. It reads that file back into WorkImage and shows it in Picture1. Crops, turns and
 * straightening change WorkImage and are recorded in m_source. The panning buttons resize the
 * window and move Picture1. Closing ends the capture and brings back the windows it hid.
 */
#include "imaging/LoadImageWindow.h"

#include "app/AppError.h"
#include "app/CaptionFit.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "imaging/CornerHandles.h"
#include "imaging/CourseSaving.h"
#include "imaging/EvenOutLight.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/ImageFormat.h"
#include "imaging/ScannerAcquisition.h"
#include "imaging/ScratchImages.h"
#include "pdf/PdfOpening.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>

// Page panning: what a button sets, in this order, in twips; nullopt leaves it as it is.
struct LoadImageWindow::Panning
{
    // pan() applies these fields from top to bottom, so the window's height changes before its
    // width.
    std::optional<int> windowHeight;
    std::optional<int> windowWidth;
    std::optional<int> pictureLeft;
    std::optional<int> pictureTop;
    std::optional<int> pictureHeight;
};

namespace {

// The window as designed, in twips; the load scales the picture to this size over ScaleDivisor.
constexpr int designedLeft = 255;
constexpr int designedTop = 450;
constexpr int designedWidth = 14040;
constexpr int designedHeight = 11490;

// Picture1's resting place. It starts to the right of the button column, which runs from 120 to
// 1455 twips.
constexpr QPoint pictureHome(1800, 0);
constexpr QSize pictureDesignedSize(7095, 5895);
// Once it shows a picture, Picture1 is large enough to take the mouse beyond the picture's edges.
constexpr int pictureShownSize = 12000;
// Lower bound, in twips, on each side of Picture1 when the window is too small to leave room.
constexpr int smallestPictureBox = 1000;
constexpr int rightMargin = 200;
constexpr int bottomMargin = 600;

// anyPage matches every CoursesOnPage value. keepDivisor leaves shared.ScaleDivisor as it is.
constexpr qint16 anyPage = -1;
constexpr qint16 keepDivisor = 0;

// The set-up by capture: how large the picture is shown and which controls a page needs.
struct SetUp
{
    qint16 imageSource;
    qint16 coursesOnPage;
    qint16 scaleDivisor;
    bool saveMultipleShown;
    bool saveMultipleEnabled;
    bool halvesShown;   // cmdTop, cmdBottom: a page of two courses
    bool quartersShown; // the four corner buttons: a page of three or four
    bool hidesCourses;
    bool hidesImageEntry;
};

// setUpFor takes the first matching row. A scanned page with 1 course gets divisor 8 and the top
// and bottom buttons. With 2 courses it gets the corner buttons. A scanned page with any other
// count matches no row.
const SetUp setUps[] = {
    {ImageSourceCode::ImageFile, anyPage, keepDivisor, false, true, false, false, true, true},
    {ImageSourceCode::Scanner, 0, 20, true, false, false, false, false, false},
    {ImageSourceCode::Scanner, 1, 8, true, true, true, false, false, false},
    {ImageSourceCode::Scanner, 2, 8, true, true, false, true, false, false},
    {ImageSourceCode::CourseDesign, anyPage, 20, false, false, false, false, false, true},
};

// Null when no row matches. setUp then leaves the buttons and the divisor untouched.
const SetUp* setUpFor(qint16 imageSource, qint16 coursesOnPage)
{
    for (const SetUp& setUp : setUps) {
        const bool page = setUp.coursesOnPage == anyPage || setUp.coursesOnPage == coursesOnPage;
        if (setUp.imageSource == imageSource && page)
            return &setUp;
    }
    return nullptr;
}

int inTwips(int pixels)
{
    return pixels * twipsPerPixel;
}

// An arrow pointing the way the button pans, turned clockwise from straight up.
QIcon arrowIcon(qreal degrees)
{
    // The origin is moved to the centre, so the rotation turns about it. The path is drawn
    // pointing up, with its tip at y -13, so 180 points down and -45 points to the top left.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(16, 16);
    painter.rotate(degrees);
    QPainterPath arrow;
    arrow.moveTo(0, -13);
    arrow.lineTo(10, -1);
    arrow.lineTo(4, -1);
    arrow.lineTo(4, 12);
    arrow.lineTo(-4, 12);
    arrow.lineTo(-4, -1);
    arrow.lineTo(-10, -1);
    arrow.closeSubpath();
    painter.fillPath(arrow, QColor(0, 0, 128));
    return QIcon(pixmap);
}

}

LoadImageWindow::LoadImageWindow()
    : FormWindow(QStringLiteral("frmLoadForm"))
{
    setWindowTitle(QStringLiteral("Load Image"));
    setGeometry(twipsRect(designedLeft, designedTop, designedWidth, designedHeight));
    buildControls();
    buildPanningButtons();

    connect(btnScan, &QPushButton::clicked, this, &LoadImageWindow::onScan);
    connect(btnCrop, &QPushButton::clicked, m_editor, &PictureEditor::crop);
    // Only two angles are offered: 90 when that option is chosen, otherwise 0.
    connect(btnFlipRotate, &QPushButton::clicked, this, [this] {
        m_editor->flipRotate(Option1_2->isChecked() ? 90 : 0, chkHorizontal->isChecked(), chkVertical->isChecked());
    });
    // m_source records each crop and turn the editor reports, alongside the change to the picture
    // itself.
    connect(m_editor, &PictureEditor::cropped, this, [this](const QMargins& margins) { m_source.edits().crop(margins); });
    connect(m_editor, &PictureEditor::turned, this, [this](int angle, bool horizontally, bool vertically) {
        m_source.edits().rotateFlip(angle, horizontally, vertically);
    });
    connect(btnStraighten, &QPushButton::clicked, this, &LoadImageWindow::onStraighten);
    connect(btnSaveStore, &QPushButton::clicked, this, [this] { CourseSaving::save(*this); });
    connect(btnSaveCont, &QPushButton::clicked, this, [this] { CourseSaving::saveMultiple(*this); });
}

void LoadImageWindow::buildControls()
{
    // First, so that the buttons stay on top when panning moves it under them.
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(QStringLiteral("Course picture"));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setGeometry(twipsRect(pictureHome.x(), pictureHome.y(), pictureDesignedSize.width(),
                                    pictureDesignedSize.height()));
    // ShowWorkImage puts Picture1 back at this point each time it shows a picture.
    m_pictureHome = Picture1->pos();
    // The editor works on WorkImage and calls ShowWorkImage to redraw after it changes.
    m_editor = new PictureEditor(Picture1, WorkImage, [this] { ShowWorkImage(); });
    Selection = m_editor->selectionFrame();

    auto button = [this](const char* name, const QString& caption, const QRect& place) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twipsRect(place));
        b->setAccessibleName(caption.trimmed());
        b->setAutoDefault(false);
        return b;
    };
    btnScan = button("btnScan", QStringLiteral("Scan"), {120, 0, 1335, 855});

    Frame1 = new QGroupBox(QStringLiteral("Rotate"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(120, 960, 1335, 1215));
    Option1_0 = new QRadioButton(QStringLiteral("0"), Frame1);
    Option1_0->setObjectName(QStringLiteral("Option1_0"));
    Option1_0->setAccessibleName(QStringLiteral("Rotate 0 degrees"));
    Option1_0->setGeometry(twipsRect(240, 300, 975, 375));
    Option1_0->setChecked(true);
    Option1_2 = new QRadioButton(QStringLiteral("90"), Frame1);
    Option1_2->setObjectName(QStringLiteral("Option1_2"));
    Option1_2->setAccessibleName(QStringLiteral("Rotate 90 degrees"));
    Option1_2->setGeometry(twipsRect(240, 720, 975, 375));

    Frame2 = new QGroupBox(QStringLiteral("Flip"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twipsRect(120, 2160, 1335, 1215));
    // Laid out on the window over the frame's area, not inside it; made later, so drawn above it.
    chkHorizontal = new QCheckBox(QStringLiteral("Horizontal"), this);
    chkHorizontal->setObjectName(QStringLiteral("chkHorizontal"));
    chkHorizontal->setGeometry(twipsRect(120, 2400, 1215, 375));
    chkVertical = new QCheckBox(QStringLiteral("Vertical"), this);
    chkVertical->setObjectName(QStringLiteral("chkVertical"));
    chkVertical->setGeometry(twipsRect(120, 2880, 1215, 375));
    for (QCheckBox* box : {chkHorizontal, chkVertical}) {
        box->setAccessibleName(QStringLiteral("Flip ") + box->text().toLower());
        fitCaption(box, box->font());
    }

    btnFlipRotate = button("btnFlipRotate", QStringLiteral("FlipRotate"), {120, 3600, 1335, 855});
    btnCrop = button("btnCrop", QStringLiteral("Crop"), {120, 4560, 1335, 855});
    btnSaveCont = button("btnSaveCont", QStringLiteral("Save Multiple"), {120, 5520, 1335, 495});
    btnSaveCont->hide();
    // The caption has a trailing space, which button() trims from the accessible name. setUp later
    // sets the caption to "Save".
    btnSaveStore = button("btnSaveStore", QStringLiteral("Save "), {120, 6240, 1335, 495});

    btnStraighten = button("btnStraighten", QStringLiteral("Straighten"), {120, 8880, 1335, 495});
    chkEvenLight = new QCheckBox(QStringLiteral("Even out light"), this);
    chkEvenLight->setObjectName(QStringLiteral("chkEvenLight"));
    chkEvenLight->setGeometry(twipsRect(120, 9480, 1335, 375));
    chkEvenLight->setAccessibleName(chkEvenLight->text());
    fitCaption(chkEvenLight, chkEvenLight->font());
    // Shown only while it has something to say; never without words, so never heard as nothing.
    lblSheet = new QLabel(QStringLiteral("none found"), this);
    lblSheet->setObjectName(QStringLiteral("lblSheet"));
    lblSheet->setGeometry(twipsRect(120, 9960, 1335, 1200));
    lblSheet->setWordWrap(true);
    lblSheet->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSheet->hide();
    // A child of Picture1, so the handles move with the picture when panning moves it.
    Corners = new CornerHandles(Picture1);
    Corners->hide();
}

void LoadImageWindow::buildPanningButtons()
{
    struct PanningButton
    {
        QPushButton** button;
        const char* name;
        const char* accessibleName;
        qreal arrowDegrees;
        QRect place;
        Panning panning;
    };
    // Written as "same" so the table reads as leaving a value as it is.
    const std::nullopt_t same = std::nullopt;
    // cmdTop and cmdTopLeft share a place, as do cmdBottom and cmdTopRight: a page shows one set.
    const PanningButton panningButtons[] = {
        {&cmdTopLeft, "cmdTopLeft", "Pan to the top left", -45, {120, 7080, 615, 735}, {same, same, 1800, 0, same}},
        {&cmdTop, "cmdTop", "Pan to the top", 0, {120, 7080, 615, 735}, {same, same, 1800, 0, same}},
        {&cmdTopRight, "cmdTopRight", "Pan to the top right", 45, {840, 7080, 615, 735},
         {25000, 50000, -6000, 0, same}},
        {&cmdBottom, "cmdBottom", "Pan to the bottom", 180, {840, 7080, 615, 735},
         {50000, 50000, 1800, -10000, 25000}},
        {&cmdBotLeft, "cmdBotLeft", "Pan to the bottom left", -135, {120, 8040, 615, 735},
         {50000, 50000, 1800, -10000, 25000}},
        {&cmdBotRight, "cmdBotRight", "Pan to the bottom right", 135, {840, 8040, 615, 735},
         {50000, 50000, -6000, -10000, 25000}},
    };
    for (const PanningButton& spec : panningButtons) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(spec.name));
        b->setGeometry(twipsRect(spec.place));
        b->setIcon(arrowIcon(spec.arrowDegrees));
        b->setIconSize(QSize(32, 32));
        b->setAccessibleName(QString::fromLatin1(spec.accessibleName));
        b->setToolTip(QString::fromLatin1(spec.accessibleName));
        b->setAutoDefault(false);
        // Each button captures its own copy of its Panning values.
        connect(b, &QPushButton::clicked, this, [this, panning = spec.panning] { pan(panning); });
        *spec.button = b;
    }
}

void LoadImageWindow::onLoad()
{
    m_editor->selection().Selecting = false;
    // The current position becomes home, so ShowWorkImage places the picture wherever Picture1 is
    // when the load starts.
    m_pictureHome = Picture1->pos();
    setUp();
    preparePicture();
    m_editor->selection().Selecting = false;
}

void LoadImageWindow::setUp()
{
    const qint16 source = shared.ImageSource;
    // Any other source returns before show(), leaving the window for its opener to show.
    if (source != ImageSourceCode::ImageFile && source != ImageSourceCode::Scanner
        && source != ImageSourceCode::CourseDesign)
        return; // shown by its opener as designed

    WindowRegistry& registry = WindowRegistry::instance();
    auto* courses = registry.find<CoursesWindow>();
    if (const SetUp* row = setUpFor(source, shared.CoursesOnPage)) {
        // Only the image-file row keeps the divisor it finds. Other rows set 8 or 20.
        if (row->scaleDivisor != keepDivisor)
            shared.ScaleDivisor = row->scaleDivisor;
        btnSaveCont->setVisible(row->saveMultipleShown);
        btnSaveCont->setEnabled(row->saveMultipleEnabled);
        for (QPushButton* b : {cmdTop, cmdBottom})
            b->setVisible(row->halvesShown);
        for (QPushButton* b : {cmdTopLeft, cmdTopRight, cmdBotLeft, cmdBotRight})
            b->setVisible(row->quartersShown);
        if (row->hidesImageEntry) {
            if (auto* entry = registry.find<ImageEntryWindow>())
                entry->hide();
        }
        if (row->hidesCourses && courses)
            courses->hide();
    }
    // Hidden for every source handled here, so a scan happens only from a window left as designed.
    btnScan->hide();
    btnSaveStore->setText(QStringLiteral("Save"));
    btnSaveStore->setAccessibleName(QStringLiteral("Save"));
    show();
    // The courses window's Accept button is hidden and disabled while this window is open.
    if (courses) {
        courses->cmdAccept->hide();
        courses->cmdAccept->setEnabled(false);
    }
}

// Every step after the load goes on without a message when the one before failed: the window
// then opens without a picture.
void LoadImageWindow::preparePicture()
{
    ImageFile image;
    ImageProcess scaling;
    const QString unedited = scratchImagePath(ScratchImage::Unedited);
    // A page handed over takes precedence over the scratch file and becomes a one-frame BMP.
    const QImage scanned = handedOverPage(unedited);
    if (!scanned.isNull())
        skipOnError([&] { image = ImageFile::fromFrames({scanned}, ImageFormat::Bmp); });
    else
        skipOnError([&] { image.loadFile(unedited); });
    // The source's own size and frame are taken before scaling, for m_source to relate the shown
    // picture to the source.
    const QSize sourceSize = image.isNull() ? QSize() : QSize(image.width(), image.height());
    const int sourceFrame = image.isNull() ? 1 : image.activeFrame();
    // A divisor of 0 leaves the picture at its loaded size. With divisor 20, the limits are
    // 14040/20 = 702 and 11490/20 = 574.5 pixels.
    if (shared.ScaleDivisor != 0) {
        ImageFilter& scale = scaling.addFilter(QStringLiteral("Scale"));
        scale.setProperty(QStringLiteral("MaximumWidth"), double(designedWidth) / shared.ScaleDivisor);
        scale.setProperty(QStringLiteral("MaximumHeight"), double(designedHeight) / shared.ScaleDivisor);
        // Kept lossless whatever the source's format, so that saving encodes the picture once, in
        // the format chosen then: BMP, quick to write and read, or PNG for a picture with
        // transparency, which BMP does not hold. The name still says JPEG.
        if (std::optional<ImageFile> scaled = scaling.apply(image)) {
            skipOnError([&] {
                const QImage picture = scaled->picture();
                image = ImageFile::fromFrames({picture}, picture.hasAlphaChannel() ? ImageFormat::Png : ImageFormat::Bmp);
            });
        }
    }
    const QString scaledPath = scratchImagePath(ScratchImage::Scaled);
    // The old scaled file is removed first, then the picture is written to that path and WorkImage
    // is read back from it.
    skipOnError([&] { deleteBeforeSaving(scaledPath); });
    skipOnError([&] { image.saveFile(scaledPath); });
    // Reset first, so a failed load leaves no picture rather than the previous one.
    WorkImage = ImageFile();
    skipOnError([&] { WorkImage.loadFile(scaledPath); });
    // An empty EditedSource when there is no work picture or the source's size is unknown.
    m_source = WorkImage.isNull() || sourceSize.isEmpty()
        ? EditedSource()
        : EditedSource(unedited, sourceFrame, sourceSize, QSize(WorkImage.width(), WorkImage.height()),
                       sourceName());
    ShowWorkImage();
}

QSize LoadImageWindow::shownPictureBox()
{
    // In whole pixels, as the Scale filter takes its limits.
    if (shared.ScaleDivisor <= 0)
        return QSize();
    return QSize(designedWidth / shared.ScaleDivisor, designedHeight / shared.ScaleDivisor);
}

// What the user knows the picture as: the scratch file is only Kestrova's working copy of it.
QString LoadImageWindow::sourceName()
{
    switch (shared.ImageSource) {
    case ImageSourceCode::ImageFile:
        // The path is shown with the platform's own separators.
        return QDir::toNativeSeparators(shared.PendingImagePath);
    case ImageSourceCode::Scanner:
        return QStringLiteral("the scanned page");
    case ImageSourceCode::CourseDesign:
        return QStringLiteral("the drawing pasted from the course design program");
    default:
        return QString();
    }
}

void LoadImageWindow::ShowWorkImage()
{
    // Without a picture, Picture1 keeps what it shows and where it is.
    if (WorkImage.isNull())
        return;
    try {
        Picture1->setPixmap(QPixmap::fromImage(WorkImage.picture()));
    } catch (const AppError&) {
        Picture1->clear();
    }
    // Square, 12000 twips on each side, at home, whatever the picture's size.
    Picture1->setGeometry(QRect(m_pictureHome, QSize(twips(pictureShownSize), twips(pictureShownSize))));
}

void LoadImageWindow::resizeEvent(QResizeEvent* event)
{
    FormWindow::resizeEvent(event);
    // m_fittedFor skips refitting when the size has not changed, as after resizeWindow has already
    // fitted it.
    if (size() != m_fittedFor)
        fitPictureBoxToWindow();
}

void LoadImageWindow::fitPictureBoxToWindow()
{
    m_fittedFor = size();
    // For example, a window 9000 twips wide with the picture at 1800 gives 7000, and never less
    // than 1000.
    const int width = qMax(smallestPictureBox, inTwips(this->width()) - inTwips(Picture1->x()) - rightMargin);
    const int height = qMax(smallestPictureBox, inTwips(this->height()) - inTwips(Picture1->y()) - bottomMargin);
    Picture1->resize(twips(width), twips(height));
}

void LoadImageWindow::resizeWindow(int widthTwips, int heightTwips)
{
    resize(twips(widthTwips), twips(heightTwips));
    if (size() != m_fittedFor)
        fitPictureBoxToWindow();
}

// cmdBottom makes the window 50000 twips tall, then 50000 wide, puts the picture at 1800, -10000
// and sets its height to 25000. The move shows its lower part. The height is set after
// resizeWindow, which fits Picture1 to the window. cmdTop only moves the picture back to 1800, 0.
void LoadImageWindow::pan(const Panning& panning)
{
    if (panning.windowHeight)
        resizeWindow(inTwips(width()), *panning.windowHeight);
    if (panning.windowWidth)
        resizeWindow(*panning.windowWidth, inTwips(height()));
    if (panning.pictureLeft)
        Picture1->move(twips(*panning.pictureLeft), Picture1->y());
    if (panning.pictureTop)
        Picture1->move(Picture1->x(), twips(*panning.pictureTop));
    if (panning.pictureHeight)
        Picture1->resize(Picture1->width(), twips(*panning.pictureHeight));
}

// The scan replaces the picture as it is, unscaled; no scratch file and no other window.
void LoadImageWindow::onScan()
{
    const Acquisition scan = acquirePage(this);
    // When nothing was scanned, reportAcquisition says why and the picture stays as it was.
    if (!scan.scanned()) {
        reportAcquisition(this, scan);
        return;
    }
    WorkImage = ImageFile::fromFrames({scan.page}, ImageFormat::Png);
    // Kept unscaled: the stored picture is the scan's own resolution.
    m_source = EditedSource();
    ShowWorkImage();
}

void LoadImageWindow::onStraighten()
{
    if (WorkImage.isNull())
        return;
    QImage picture;
    try {
        picture = WorkImage.picture();
    } catch (const AppError&) {
        return;
    }
    // Two presses. The first places the corner handles at the sheet found, or shows why none was
    // found. The second flattens the picture using the handles where they are then.
    if (!Corners->isVisible()) {
        const Straighten::Sheet sheet = Straighten::findSheet(picture);
        if (!sheet.found)
            lblSheet->setText(sheet.note);
        // The label shows only when no sheet was found, with that search's note.
        lblSheet->setVisible(!sheet.found);
        Corners->setPictureSize(picture.size());
        Corners->setCorners(sheet.corners);
        Corners->show();
        Corners->handle(0)->setFocus();
        return;
    }
    const Straighten::Corners corners = Corners->corners();
    const Straighten::Paper paper = Straighten::paperOf(corners);
    QImage flat = Straighten::flatten(picture, corners, paper);
    // Corners that enclose no sheet leave the handles up, so they can be moved and the button
    // pressed again.
    if (flat.isNull()) {
        lblSheet->setText(QStringLiteral("The corners enclose no sheet."));
        lblSheet->show();
        return;
    }
    const bool evenLight = chkEvenLight->isChecked();
    if (evenLight)
        flat = Straighten::evenOutLight(flat);
    WorkImage = ImageFile::fromFrames({flat}, ImageFormat::Bmp);
    // Records the corners, the paper, the light choice and the flattened size against the source.
    m_source.straighten(corners, paper, evenLight, flat.size());
    Corners->hide();
    lblSheet->hide();
    m_editor->selection().hide();
    Selection->hide();
    ShowWorkImage();
}

void LoadImageWindow::closeEvent(QCloseEvent* event)
{
    // Closed without saving: the capture is over, and nothing it hid stays out of reach.
    shared.ImageSource = ImageSourceCode::None;
    // Pages chosen from a PDF for this capture are let go.
    PdfOpening::dropChosenPages();
    WindowRegistry& registry = WindowRegistry::instance();
    if (auto* entry = registry.find<ImageEntryWindow>())
        registry.unload(entry);
    // The courses window, hidden by setUp for an image file, is shown again if it exists.
    if (registry.find<CoursesWindow>())
        registry.show<CoursesWindow>();
    FormWindow::closeEvent(event);
}
