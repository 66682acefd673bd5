#include "help/BrowserWindow.h"

#include "app/SharedState.h"
#include "app/Twips.h"
#include "help/AddressText.h"
#include "help/Manual.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QWebEngineView>

namespace {

struct ButtonSpec
{
    const char* key;
    const char* toolTip;
    const char* picture;
};

// Left to right; each button's caption is its key.
const ButtonSpec buttons[] = {
    {"Back", "Go back one page", ":/browser/back.png"},
    {"Forward", "Go forward one page", ":/browser/forward.png"},
    {"Stop", "Stop loading this page", ":/browser/stop.png"},
    {"Refresh", "Load this page again", ":/browser/refresh.png"},
    {"Home", "The manual's first page", ":/browser/home.png"},
    {"Search", "Search the manual", ":/browser/search.png"},
};

const QString workingCaption = QStringLiteral("Working...");

// Places and sizes in twips.
constexpr int windowLeft = 2235;
constexpr int windowTop = 6945;
constexpr int windowWidth = 14580;
constexpr int windowHeight = 6240;
constexpr int toolbarHeight = 540;
constexpr int addressRowHeight = 675;
// What the address box and the page leave free at the window's edges.
constexpr int margin = 100;

}

BrowserWindow::BrowserWindow()
    : FormWindow(QStringLiteral("frmBrowser"))
{
    setWindowTitle(QStringLiteral("Kestrova Help"));
    // Kept out of the task bar.
    setWindowFlag(Qt::Tool);
    setGeometry(twipsRect(windowLeft, windowTop, windowWidth, windowHeight));
    buildToolbar();
    buildAddressRow();
    buildPage();
}

void BrowserWindow::buildToolbar()
{
    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setAccessibleName(QStringLiteral("Navigation"));
    tbToolBar->setMovable(false);
    tbToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbToolBar->setIconSize(QSize(22, 22));
    tbToolBar->setGeometry(0, 0, width(), twips(toolbarHeight));
    for (const ButtonSpec& spec : buttons) {
        const QString key = QString::fromLatin1(spec.key);
        QAction* action = tbToolBar->addAction(QIcon(QString::fromLatin1(spec.picture)), key);
        action->setObjectName(key);
        action->setData(key);
        action->setToolTip(QString::fromUtf8(spec.toolTip));
    }
    connect(tbToolBar, &QToolBar::actionTriggered, this, &BrowserWindow::ButtonClick);
}

void BrowserWindow::buildAddressRow()
{
    picAddress = new QWidget(this);
    picAddress->setObjectName(QStringLiteral("picAddress"));
    picAddress->setGeometry(0, twips(toolbarHeight), width(), twips(addressRowHeight));

    lblAddress = new QLabel(QStringLiteral("&Address:"), picAddress);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->setGeometry(twipsRect(45, 60, 3075, 255));

    cboAddress = new QComboBox(picAddress);
    cboAddress->setObjectName(QStringLiteral("cboAddress"));
    cboAddress->setEditable(true);
    // The list is kept by rememberAddress(): what is typed goes in once the page is reached.
    cboAddress->setInsertPolicy(QComboBox::NoInsert);
    cboAddress->setGeometry(twipsRect(45, 300, 6075, 315));
    lblAddress->setBuddy(cboAddress);
    // The typing part has the focus, so it is what a screen reader announces: by the label's words.
    cboAddress->lineEdit()->setAccessibleName(QStringLiteral("Address"));
    cboAddress->view()->setAccessibleName(QStringLiteral("Visited addresses"));
    // A choice from the list: arrow keys and picks, never the list's own rearranging.
    connect(cboAddress, &QComboBox::activated, this, &BrowserWindow::addressChosen);
    // Enter is taken before the box sees it, so that it opens the address once. A keyboard's keys
    // reach the box itself, which has the focus and hands them to its typing part directly, past
    // any filter there; keys sent to the typing part go there first.
    cboAddress->installEventFilter(this);
    cboAddress->lineEdit()->installEventFilter(this);
}

void BrowserWindow::buildPage()
{
    brwWebBrowser = new QWebEngineView(this);
    brwWebBrowser->setObjectName(QStringLiteral("brwWebBrowser"));
    brwWebBrowser->setGeometry(twipsRect(45, 1200, 14280, 3480));
    // The caption and the busy state follow the page's own load signals.
    connect(brwWebBrowser, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        showCaption();
    });
    connect(brwWebBrowser, &QWebEngineView::loadFinished, this, [this] {
        m_loading = false;
        showCaption();
    });
    connect(brwWebBrowser, &QWebEngineView::titleChanged, this, &BrowserWindow::showCaption);
    connect(brwWebBrowser, &QWebEngineView::urlChanged, this, &BrowserWindow::rememberAddress);
}

void BrowserWindow::onLoad()
{
    show();
    tbToolBar->repaint();
    fitToWindow();
    cboAddress->move(twips(50), lblAddress->y() + lblAddress->height() + twips(15));
    if (!shared.BrowserAddress.isEmpty()) {
        cboAddress->setEditText(shared.BrowserAddress);
        cboAddress->addItem(cboAddress->currentText());
        Navigate(shared.BrowserAddress);
    }
}

QAction* BrowserWindow::button(const QString& key) const
{
    for (QAction* action : tbToolBar->actions()) {
        if (action->data().toString() == key)
            return action;
    }
    return nullptr;
}

void BrowserWindow::ButtonClick(QAction* button)
{
    const QString key = button->data().toString();
    if (key == QLatin1String("Back")) {
        brwWebBrowser->back();
    } else if (key == QLatin1String("Forward")) {
        brwWebBrowser->forward();
    } else if (key == QLatin1String("Refresh")) {
        brwWebBrowser->reload();
    } else if (key == QLatin1String("Home")) {
        Navigate(Manual::homeAddress());
    } else if (key == QLatin1String("Search")) {
        Navigate(Manual::searchAddress());
    } else if (key == QLatin1String("Stop")) {
        brwWebBrowser->stop();
        m_loading = false;
        showCaption();
    }
}

void BrowserWindow::Navigate(const QString& address)
{
    const QUrl url = addressUrl(address);
    if (!url.isValid())
        return;
    // A file that is not there gets a page saying so, in words, rather than the engine's own.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        brwWebBrowser->setHtml(Manual::missingPageHtml(url.toLocalFile()), url);
    else
        brwWebBrowser->load(url);
}

QStringList BrowserWindow::visitedAddresses() const
{
    QStringList addresses;
    for (int i = 0; i < cboAddress->count(); ++i)
        addresses << cboAddress->itemText(i);
    return addresses;
}

void BrowserWindow::resizeEvent(QResizeEvent* event)
{
    FormWindow::resizeEvent(event);
    fitToWindow();
}

bool BrowserWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == cboAddress || watched == cboAddress->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addressChosen();
            return true;
        }
    }
    return FormWindow::eventFilter(watched, event);
}

void BrowserWindow::fitToWindow()
{
    // Before the controls exist (the window's first sizing) there is nothing to fit.
    if (!brwWebBrowser)
        return;
    tbToolBar->resize(width(), tbToolBar->height());
    picAddress->resize(width(), picAddress->height());
    // Each size is set only when it makes sense: a window shrunk below the margins keeps the
    // last sizes that did.
    const int innerWidth = width() * twipsPerPixel;
    const int innerHeight = height() * twipsPerPixel;
    if (innerWidth - margin >= 0) {
        cboAddress->resize(twips(innerWidth - margin), cboAddress->height());
        brwWebBrowser->resize(twips(innerWidth - margin), brwWebBrowser->height());
    }
    const int pageHeight = innerHeight - (picAddress->y() + picAddress->height()) * twipsPerPixel - margin;
    if (pageHeight >= 0)
        brwWebBrowser->resize(brwWebBrowser->width(), twips(pageHeight));
}

void BrowserWindow::addressChosen()
{
    Navigate(cboAddress->currentText());
}

void BrowserWindow::showCaption()
{
    if (m_loading) {
        setWindowTitle(workingCaption);
        return;
    }
    const QString title = brwWebBrowser->title();
    if (!title.isEmpty())
        setWindowTitle(title);
}

void BrowserWindow::rememberAddress(const QUrl& location)
{
    showCaption();
    const QString address = location.toString();
    if (address.isEmpty())
        return;
    const int found = cboAddress->findText(address);
    if (found >= 0)
        cboAddress->removeItem(found);
    cboAddress->insertItem(0, address);
    cboAddress->setCurrentIndex(0);
}
