/*
 * Builds the course printing window from fixed twip positions, loads the course's picture when the
 * window loads, lets a PictureEditor crop, turn and flip it on screen, and prints it through
 * CoursePrinter. The editor's cropped and turned signals repeat each edit on m_fullResolution, so
 * a full-resolution copy, where there is one, prints with the same edits. Until onLoad has filled
 * m_picture and m_imagePath, onPrint does nothing and onPictureViewer only reports that there is
 * no picture. While a print runs, m_printing keeps a second one from starting, and the window's
 * size and controls are put back once it ends, whatever its outcome.
 */
#include "printing/PrintCourseWindow.h"

#include "app/AppError.h"
#include "app/CaptionFit.h"
#include "app/Prompts.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "imaging/FullResolution.h"
#include "imaging/ImageErrors.h"
#include "imaging/ImageFormat.h"
#include "imaging/PictureReader.h"
#include "printing/CoursePrinter.h"
#include "printing/PictureViewer.h"
#include "printing/PrintPage.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <iterator>
#include <new>

namespace {

// The Courses window field whose text is the picture's path.
constexpr int imagePathField = 7;

// One button of the left-hand column: the loop in buildControls makes it and stores it in the
// window field named by the member pointer.
struct ButtonSpec
{
    QPushButton* PrintCourseWindow::*button;
    const char* name;
    const char* caption;
    // Left, top, width and height in twips, turned into pixels by twipsRect.
    QRect place;
};

// Top to bottom down the window's left side, in twips. The two grid buttons share a place.
const ButtonSpec buttonSpecs[] = {
    {&PrintCourseWindow::btnPrint, "btnPrint", "Print", {120, 120, 1335, 495}},
    {&PrintCourseWindow::btnFlipRotate, "btnFlipRotate", "FlipRotate", {120, 3360, 1335, 495}},
    {&PrintCourseWindow::btnCrop, "btnCrop", "Crop", {120, 4440, 1335, 495}},
    {&PrintCourseWindow::btnGrid, "btnGrid", "Add Grid", {120, 5040, 1335, 495}},
    {&PrintCourseWindow::btnNoGrid, "btnNoGrid", "Remove Grid", {120, 5040, 1335, 495}},
    {&PrintCourseWindow::cmdPictureViewer, "cmdPictureViewer", "Print with Picture Viewer", {120, 5640, 1335, 495}},
};

}

PrintCourseWindow::PrintCourseWindow()
    : FormWindow(QStringLiteral("frmPrintCourse"))
{
    setWindowTitle(QStringLiteral("Kestrova "));
    // A fixed single border, with no minimize or maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The fixed size keeps the user from resizing the window; onPrint changes it for a print and
    // puts it back.
    const QRect place = twipsRect(420, 630, 12000, 11490);
    setGeometry(place);
    setFixedSize(place.size());
    // Before the connections below, which use the pointers it fills.
    buildControls();

    connect(btnPrint, &QPushButton::clicked, this, &PrintCourseWindow::onPrint);
    connect(btnCrop, &QPushButton::clicked, m_editor, &PictureEditor::crop);
    connect(btnFlipRotate, &QPushButton::clicked, this, [this] {
        // The radio buttons give the angle, 90 when the second is checked and 0 otherwise; the
        // check boxes give the flips as they stand.
        m_editor->flipRotate(Option1_1->isChecked() ? 90 : 0, chkHorizontal->isChecked(), chkVertical->isChecked());
    });
    // Each edit the editor makes on the shown picture is repeated on the full-resolution source,
    // so the two stay in step.
    connect(m_editor, &PictureEditor::cropped, this,
            [this](const QMargins& margins) { m_fullResolution.edits().crop(margins); });
    connect(m_editor, &PictureEditor::turned, this, [this](int angle, bool horizontally, bool vertically) {
        m_fullResolution.edits().rotateFlip(angle, horizontally, vertically);
    });
    // display blocks this signal while it sets the value itself, so only the user's choice of
    // frame gets here.
    connect(HScroll1, &QScrollBar::valueChanged, this, &PrintCourseWindow::onFrameChosen);
    connect(cmdPictureViewer, &QPushButton::clicked, this, &PrintCourseWindow::onPictureViewer);
}

PrintCourseWindow::~PrintCourseWindow() = default;

void PrintCourseWindow::buildControls()
{
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(QStringLiteral("Course picture"));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture1->setPalette(white);
    Picture1->setGeometry(twipsRect(1560, 720, 3975, 3975));
    // The editor works on m_picture inside Picture1 and calls display after each change.
    m_editor = new PictureEditor(Picture1, m_picture, [this] { display(); });
    Selection = m_editor->selectionFrame();

    for (const ButtonSpec& spec : buttonSpecs) {
        const QString caption = QString::fromLatin1(spec.caption);
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setAccessibleName(caption);
        button->setGeometry(twipsRect(spec.place));
        button->setAutoDefault(false);
        // Stores the button in the field the table names, so the fields are set in table order.
        this->*spec.button = button;
    }
    // Too long for one line of its narrow button: on two, as the button would wrap it.
    cmdPictureViewer->setText(QStringLiteral("Print with\nPicture Viewer"));
    fitCaption(cmdPictureViewer, cmdPictureViewer->font());
    // They never react.
    btnGrid->setEnabled(false);
    btnNoGrid->setEnabled(false);
    // Hidden so that only the Add Grid button shows in the place the two share.
    btnNoGrid->hide();

    Frame1 = new QGroupBox(QStringLiteral("Rotate"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(120, 720, 1335, 975));
    Option1_0 = new QRadioButton(QStringLiteral("0"), Frame1);
    Option1_0->setObjectName(QStringLiteral("Option1_0"));
    Option1_0->setAccessibleName(QStringLiteral("Rotate 0 degrees"));
    Option1_0->setGeometry(twipsRect(240, 360, 735, 240));
    // Checked from the start, so a turn made without a choice uses 0 degrees.
    Option1_0->setChecked(true);
    Option1_1 = new QRadioButton(QStringLiteral("90"), Frame1);
    Option1_1->setObjectName(QStringLiteral("Option1_1"));
    Option1_1->setAccessibleName(QStringLiteral("Rotate 90 degrees"));
    Option1_1->setGeometry(twipsRect(240, 600, 735, 240));

    Frame2 = new QGroupBox(QStringLiteral("Flip"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twipsRect(120, 1800, 1335, 1455));
    // On the window over the frame's area, not inside it; made later, so drawn above it.
    chkHorizontal = new QCheckBox(QStringLiteral("Horizontal"), this);
    chkHorizontal->setObjectName(QStringLiteral("chkHorizontal"));
    chkHorizontal->setGeometry(twipsRect(240, 2040, 1095, 495));
    chkVertical = new QCheckBox(QStringLiteral("Vertical"), this);
    chkVertical->setObjectName(QStringLiteral("chkVertical"));
    chkVertical->setGeometry(twipsRect(240, 2400, 1095, 495));
    for (QCheckBox* box : {chkHorizontal, chkVertical}) {
        box->setAccessibleName(QStringLiteral("Flip ") + box->text().toLower());
        fitCaption(box, box->font());
    }

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setAccessibleName(QStringLiteral("Page of the picture"));
    HScroll1->setGeometry(twipsRect(120, 3960, 1335, 375));
    // Shown by display only for a picture of two or more frames.
    HScroll1->hide();

    // The keyboard goes down the window, as the controls stand.
    QWidget* const downTheWindow[] = {btnPrint, Option1_0, Option1_1, chkHorizontal, chkVertical, btnFlipRotate,
                                      HScroll1, btnCrop, btnGrid, btnNoGrid, cmdPictureViewer};
    // Links each control to the next one: the 11 controls give 10 links, the last one ending at
    // cmdPictureViewer.
    for (size_t i = 0; i + 1 < std::size(downTheWindow); ++i)
        setTabOrder(downTheWindow[i], downTheWindow[i + 1]);
}

void PrintCourseWindow::onLoad()
{
    m_editor->selection().Selecting = false;
    // With no Courses window open the path stays empty, and the error below is thrown.
    if (auto* courses = WindowRegistry::instance().find<CoursesWindow>())
        m_imagePath = courses->fieldText(imagePathField);
    if (m_imagePath.isEmpty())
        throw AppError(ImageError::FileNotFound, QStringLiteral("The course on show has no picture to print."));
    ImageFile picture;
    // Shown pixel for pixel at once: decoded in full once, which printing scales down from.
    picture.loadFile(m_imagePath, ImageFile::Check::DecodeInFull);
    m_picture = picture;
    // A course saved with a picture of one frame may be kept at full resolution as well.
    const QString full = m_picture.frameCount() == 1 ? FullResolution::find(m_imagePath) : QString();
    if (!full.isEmpty())
        m_fullResolution =
            EditedSource(full, 1, PictureReader::naturalSize(full), QSize(m_picture.width(), m_picture.height()));
    display();
    // After display, so the picture stands in the window behind the message.
    if (const QString missing = m_picture.missingFramesMessage(); !missing.isEmpty())
        Prompts::message(this, missing);
}

void PrintCourseWindow::display()
{
    if (m_picture.isNull())
        return;
    try {
        const QImage shown = m_picture.picture();
        Picture1->setPixmap(QPixmap::fromImage(shown));
        Picture1->resize(shown.size());
    } catch (const AppError& error) {
        Picture1->clear();
        Prompts::message(this, error.description());
    }
    // Keeps setRange and setValue from calling onFrameChosen, which would call display again.
    const QSignalBlocker quiet(HScroll1);
    if (m_picture.frameCount() >= 2) {
        // Frames are counted from 1: a picture of 3 frames gives the range 1 to 3.
        HScroll1->setRange(1, m_picture.frameCount());
        HScroll1->setValue(m_picture.activeFrame());
        HScroll1->show();
    } else {
        HScroll1->hide();
    }
}

void PrintCourseWindow::onFrameChosen(int frame)
{
    if (m_picture.isNull())
        return;
    skipOnError([&] { m_picture.setActiveFrame(frame); });
    // Redrawn whether or not the frame could be chosen, so the window shows the frame that now
    // stands.
    display();
}

void PrintCourseWindow::onPrint()
{
    // Nothing to print without a picture; and a print under way is not started again.
    if (m_picture.isNull() || m_printing)
        return;
    m_printing = true;
    // Remembered because the window takes the picture's print size for as long as the page is
    // printed.
    const QSize remembered = size();
    showAsPrinting(true);

    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(QFileInfo(m_imagePath).fileName());
    // Set before each dialog, so every print is offered in landscape to begin with.
    m_printer->setPageOrientation(QPageLayout::Landscape);
    QString failure;
    if (Prompts::choosePrinter(this, *m_printer, QStringLiteral("Print Course"))) {
        // Picture1 has the picture's size from display: a picture of 800 by 600 pixels prints at
        // 10440 by 7830 twips.
        const QSizeF printSize = PrintPage::printSize(Picture1->contentsRect().size());
        // The window takes the size of the picture on paper while the page is printed.
        setFixedSize(twips(printSize.width()), twips(printSize.height()));
        try {
            CoursePrinter::print(*m_printer, pictureToPrint(printSize), printSize);
        } catch (const AppError& error) {
            // Kept and shown only once the window is back as it was.
            failure = error.description();
        }
    }

    // Reached whether the dialog was cancelled or the print failed or succeeded.
    setFixedSize(remembered);
    showAsPrinting(false);
    update();
    // Cleared before the message is shown, once the window is back to its size and controls.
    m_printing = false;
    if (!failure.isEmpty())
        Prompts::message(this, failure);
}

ImageFile PrintCourseWindow::pictureToPrint(const QSizeF& printSize) const
{
    if (m_fullResolution.isNull())
        return m_picture;
    try {
        // Read at the size printed, never whole: a full-resolution copy may be far finer than
        // the printer's pixels.
        const QSize needed =
            PrintPage::pixelsToSend(printSize, m_printer->resolution(), m_fullResolution.edits().resultSize());
        // Wrapped as a one-frame picture, so CoursePrinter prints it as it would the one on show.
        return ImageFile::fromFrames({m_fullResolution.editedPicture(needed)}, ImageFormat::Png);
    } catch (const AppError&) {
    } catch (const std::bad_alloc&) {
    }
    // Gone or changed since the window loaded: the picture on show still makes the page.
    return m_picture;
}

void PrintCourseWindow::showAsPrinting(bool printing)
{
    // Each listed control is hidden for the print and set visible again after it.
    for (QWidget* control : std::initializer_list<QWidget*>{btnGrid, btnNoGrid, btnFlipRotate, btnCrop, btnPrint,
                                                            Frame1, Frame2, Option1_0, Option1_1, chkHorizontal,
                                                            chkVertical})
        control->setVisible(!printing);
    // A default palette: white while printing, and the application's own once the print is over.
    QPalette background;
    if (printing)
        background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
}

// The stored file, without this window's edits, in the desktop's own picture viewer.
void PrintCourseWindow::onPictureViewer()
{
    if (m_imagePath.isEmpty()) {
        Prompts::message(this, QStringLiteral("The course on show has no picture to show."));
        return;
    }
    // Checked here, so a missing file is reported at once rather than by the opener some time
    // later.
    if (!QFileInfo(m_imagePath).isFile()) {
        Prompts::message(this, QStringLiteral("The picture file %1 is not there any more, so it cannot be shown.")
                                   .arg(QDir::toNativeSeparators(m_imagePath)));
        return;
    }
    // The opener's verdict may come after this window has gone.
    PictureViewer::show(m_imagePath, [window = QPointer<PrintCourseWindow>(this), path = m_imagePath] {
        Prompts::message(window, QStringLiteral("No picture viewer could be started to show %1. Install a picture "
                                                "viewer, or choose one as the desktop's viewer for pictures.")
                                     .arg(QDir::toNativeSeparators(path)));
    });
}
