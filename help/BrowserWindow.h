#pragma once

#include "app/FormWindow.h"

#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class QUrl;
class QWebEngineView;

// A small web browser, opened on Kestrova's manual: Back, Forward, Stop, Refresh, Home and
// Search, an Address box whose list holds the addresses visited (most recent first, each once),
// and the page below. The caption follows the page and reads "Working..." while one loads.
class BrowserWindow : public FormWindow
{
    Q_OBJECT

public:
    BrowserWindow();

    // The toolbar button with this key ("Back", "Forward", ...), or nullptr.
    QAction* button(const QString& key) const;
    // Runs a toolbar button's command, as a click on it does.
    void ButtonClick(QAction* button);

    // Opens a web address, a file, or the manual's pages that mention the words typed.
    void Navigate(const QString& address);

    // The Address box's list, most recent first.
    QStringList visitedAddresses() const;

    QToolBar* tbToolBar = nullptr;
    QWidget* picAddress = nullptr;
    QLabel* lblAddress = nullptr;
    QComboBox* cboAddress = nullptr;
    QWebEngineView* brwWebBrowser = nullptr;

protected:
    void onLoad() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildAddressRow();
    void buildPage();

    // Keeps the address box and the page 100 twips narrower than the window, the page filling
    // the height below the address row.
    void fitToWindow();
    void addressChosen();
    void showCaption();
    // The page has moved to a new address: it heads the list, and stands there once.
    void rememberAddress(const QUrl& location);

    bool m_loading = false;
};
