#include "app/SplashWindow.h"

#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "legacy/ConversionOffer.h"
#include "relink/FindMovedFilesWindow.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor darkBlue(0x00, 0x00, 0x80);
const QColor blue(0x00, 0x00, 0xFF);

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& place)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    return label;
}

}

SplashWindow::SplashWindow()
    : FormWindow(QStringLiteral("frmSplash"))
{
    // Borderless, no minimize or maximize, not in the task bar.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    // No title bar shows it, but a screen reader announces the window by it.
    setWindowTitle(QStringLiteral("Kestrova"));
    setGeometry(twipsRect(5835, 3435, 7830, 4050));

    lblKestrova = makeLabel(this, "lblKestrova", twipsRect(240, 600, 7215, 1455));
    lblKestrova->setText(QStringLiteral("Kestrova"));
    lblKestrova->setAlignment(Qt::AlignCenter);
    QFont title(QStringLiteral("Comic Sans MS"));
    title.setPointSize(48);
    title.setBold(true);
    title.setItalic(true);
    lblKestrova->setFont(title);

    QFont small = font();
    small.setPointSizeF(9.75);
    small.setBold(true);
    QPalette darkBlueText = palette();
    darkBlueText.setColor(QPalette::WindowText, darkBlue);

    lblVersion = makeLabel(this, "lblVersion", twipsRect(360, 2520, 7095, 255));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion2 = makeLabel(this, "lblVersion2", twipsRect(2520, 2880, 3615, 255));
    for (QLabel* label : {lblVersion, lblVersion2}) {
        label->setFont(small);
        label->setPalette(darkBlueText);
    }

    cmdExit = new QPushButton(QStringLiteral("Open"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(twipsRect(6480, 3240, 855, 375));
    QFont bold = cmdExit->font();
    bold.setBold(true);
    cmdExit->setFont(bold);
    QPalette blueText = cmdExit->palette();
    blueText.setColor(QPalette::ButtonText, blue);
    cmdExit->setPalette(blueText);
    cmdExit->setDefault(true);
    connect(cmdExit, &QPushButton::clicked, this, &SplashWindow::open);
}

void SplashWindow::onLoad()
{
    lblVersion->setText(shared.CopyrightText);
    lblVersion2->setText(QStringLiteral("Version") + shared.VersionText);
}

void SplashWindow::open()
{
    // A library of the earlier Windows program is offered for conversion before it is opened.
    const bool converted = offerLibraryConversion(this);
    unload();
    WindowRegistry::instance().show<CoursesWindow>();
    // A converted library names its pictures and clips by the paths of the computer it came from.
    if (converted)
        FindMovedFilesWindow::offerFor({shared.AppPath, shared.ImagePath});
}

void SplashWindow::paintEvent(QPaintEvent* event)
{
    FormWindow::paintEvent(event);
    // The drawn frame: two grey rectangles and a thin inner one.
    QPainter painter(this);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 7));
    painter.drawRect(twipsRect(0, 0, 7815, 3975));
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 7));
    painter.drawRect(twipsRect(0, 0, 7815, 3975).adjusted(4, 4, -4, -4));
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
    painter.drawRect(twipsRect(-600, 0, 8295, 3855));
}
