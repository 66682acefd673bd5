#include "imaging/ScanWindow.h"

#include "app/AppError.h"
#include "app/CaptionFit.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/PictureFit.h"
#include "imaging/ScannerAcquisition.h"
#include "imaging/ScratchImages.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The Load Image window's scaling before a scan hands it a page.
constexpr qint16 divisorUntilScanned = 4;
constexpr qint16 divisorOfAScan = 20;

// A sheet with as many course maps on it as the choice stands for.
QIcon pageIcon(int rows, int columns)
{
    QPixmap pixmap(24, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, 23, 31);
    painter.setBrush(QColor(0, 0, 128));
    const int width = (20 - 2 * (columns - 1)) / columns;
    const int height = (28 - 2 * (rows - 1)) / rows;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            painter.drawRect(2 + column * (width + 2), 2 + row * (height + 2), width - 1, height - 1);
    return QIcon(pixmap);
}

}

ScanWindow::ScanWindow()
    : FormWindow(QStringLiteral("frmScanForm"))
{
    setWindowTitle(QStringLiteral("Scan and Save"));
    setGeometry(twipsRect(810, 825, 13695, 6360));
    buildControls();
    connect(btnScan, &QToolButton::clicked, this, &ScanWindow::onScan);
}

void ScanWindow::buildControls()
{
    btnScan = new QToolButton(this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    btnScan->setText(QStringLiteral("Scan"));
    btnScan->setAccessibleName(QStringLiteral("Scan"));
    btnScan->setIcon(QIcon(QStringLiteral(":/toolbar/scan.png")));
    btnScan->setIconSize(QSize(32, 32));
    btnScan->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnScan->setGeometry(twipsRect(120, 120, 1335, 855));
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    font.setBold(true);
    font.setItalic(true);
    btnScan->setFont(font);
    btnScan->setStyleSheet(QStringLiteral("QToolButton { background-color: white; }"));

    frameCourses = new QGroupBox(QStringLiteral("Courses on Page"), this);
    frameCourses->setObjectName(QStringLiteral("frameCourses"));
    frameCourses->setGeometry(twipsRect(120, 1920, 1575, 3255));

    struct Choice
    {
        QRadioButton** option;
        const char* name;
        const char* caption;
        const char* accessibleName;
        int top;
        int rows;
        int columns;
    };
    const Choice choices[] = {
        {&Option1_0, "Option1_0", "Single ", "Single course", 600, 1, 1},
        {&Option1_1, "Option1_1", "2", "2 courses", 1320, 2, 1},
        {&Option1_2, "Option1_2", "3-4", "3-4 courses", 2160, 2, 2},
    };
    for (const Choice& choice : choices) {
        auto* option = new QRadioButton(QString::fromLatin1(choice.caption), frameCourses);
        option->setObjectName(QString::fromLatin1(choice.name));
        option->setAccessibleName(QString::fromLatin1(choice.accessibleName));
        option->setIcon(pageIcon(choice.rows, choice.columns));
        // A choice drawn as a button holding its picture, pressed in while chosen.
        option->setStyleSheet(QStringLiteral(
            "QRadioButton { border: 2px outset palette(mid); background-color: palette(button); padding-left: 2px; }"
            "QRadioButton:checked { border-style: inset; background-color: palette(midlight); }"
            "QRadioButton::indicator { width: 0px; height: 0px; }"));
        option->setIconSize(QSize(12, 16)); // a page standing upright
        option->setGeometry(twipsRect(240, choice.top, 975, 375));
        // The whole caption beside the picture, in this system's wider type.
        fitCaption(option, option->font());
        *choice.option = option;
    }
    Option1_0->setChecked(true);

    // Receives the page; the window closes before it could be drawn at the page's own size.
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(QStringLiteral("Scanned page"));
    Picture1->setGeometry(twipsRect(1920, 0, 7095, 5895));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Scanned page, reduced"));
    Image1->setScaledContents(true);
    Image1->setGeometry(twipsRect(9240, 480, 1575, 1335));
}

void ScanWindow::onLoad()
{
    shared.ScaleDivisor = divisorUntilScanned;
}

qint16 ScanWindow::coursesOnPageChosen() const
{
    if (Option1_2->isChecked())
        return 2;
    return Option1_1->isChecked() ? 1 : 0;
}

void ScanWindow::onScan()
{
    Acquisition scan = acquirePage(this);
    if (!scan.scanned()) {
        // Nothing changes: the window stays open for another try.
        reportAcquisition(this, scan);
        return;
    }
    Picture1->resize(scan.page.size());

    const QSize display = scanDisplaySize(scan.page.size());
    shared.ScaleDivisor = divisorOfAScan;
    shared.CoursesOnPage = coursesOnPageChosen();

    resize(twips(display.width()), twips(display.height()));
    Image1->resize(twips(display.width()), twips(display.height()));
    if (!Image1->size().isEmpty())
        Image1->setPixmap(QPixmap::fromImage(
            scan.page.scaled(Image1->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    Picture1->clear();

    // The page at its scanned size: the reduction above is for the eye only.
    const QString scratch = scratchImagePath(ScratchImage::Unedited);
    skipOnError([&] { deleteBeforeSaving(scratch); });
    try {
        saveScannedPage(scan.page, scratch);
    } catch (const AppError& error) {
        Prompts::message(this, QStringLiteral("The scanned page could not be handed to the Load Image window. ")
                                   + error.description());
        return;
    }

    // A Load Image window left open would show its earlier picture instead of this page.
    WindowRegistry& registry = WindowRegistry::instance();
    if (auto* stale = registry.find<LoadImageWindow>())
        registry.unload(stale);
    {
        // The new window takes the page as it is in memory rather than reading the file back.
        const ScannedPageHandOver handOver(scan.page, scratch);
        scan.page = QImage();
        registry.show<LoadImageWindow>();
    }
    unload();
}
