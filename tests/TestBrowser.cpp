/*
 * Tests the help browser window and the manual it shows: the Help key in Courses opens it, and the
 * address box, its list of visited addresses, the toolbar buttons, the layout on resize, the
 * manual's search, links and pictures, error pages, how typed text becomes an address, and what
 * screen readers hear. Each test gets a new WindowTestFolder in init and drops it in cleanup, and
 * the built manual is linked into that folder only by tests that call installManual, openBrowser
 * or openHelp. The helpers drive the window as a person would, with clicks and keys to the focused
 * widget, then wait up to 20 seconds for the engine. Scripts run in the page and send back what it
 * shows as JSON.
 */
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "help/AddressText.h"
#include "help/BrowserWindow.h"
#include "help/Manual.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolBar>
#include <QWebEngineView>
#include <QtTest>

namespace {

// The caption the window has while a page loads: waitForPage takes any other caption as the sign
// that loading has ended.
const QString working = QStringLiteral("Working...");

// The manual as the build made it, pages, pictures and index.
QString builtManual()
{
    // A string literal macro, not defined here; installManual links this folder into each test's
    // folder rather than copying it.
    return QStringLiteral(KESTROVA_BUILT_MANUAL);
}

// Runs a script in the page shown and returns its result.
QVariant evaluate(QWebEngineView* view, const QString& script)
{
    // Stays an invalid QVariant if the page never answers, so the caller's checks fail on empty
    // values instead of the test hanging.
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    // runJavaScript answers later through the callback; qWaitFor keeps the event loop running for
    // up to 10 seconds until the callback has set done.
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("the page did not answer the script: %s", qPrintable(script));
    return result;
}

// The page's own script answers in JSON, read back here.
QJsonObject evaluateJson(QWebEngineView* view, const QString& expression)
{
    // JSON.stringify turns the whole object into one string inside the page. If no answer came,
    // the empty string parses to a null document, and object() gives an empty object whose lookups
    // are undefined.
    return QJsonDocument::fromJson(evaluate(view, QStringLiteral("JSON.stringify(%1)").arg(expression))
                                       .toString()
                                       .toUtf8())
        .object();
}

}

class TestBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    // Two pages of the manual, by their addresses in this test's program folder.
    QString m_coursesPage;
    QString m_resultsPage;

    // A failed QVERIFY here returns only from this helper: the test is marked failed but its
    // caller goes on.
    void installManual() const
    {
        QVERIFY(QFile::link(builtManual(), m_folder->filePath(QStringLiteral("manual"))));
    }

    // The help browser over the installed manual, showing no page yet.
    BrowserWindow* openBrowser() const
    {
        // The manual must be linked before the window is shown; missingManualSaysSo shows the
        // window without it.
        installManual();
        return WindowRegistry::instance().show<BrowserWindow>();
    }

    CoursesWindow* openCourses() const { return WindowRegistry::instance().show<CoursesWindow>(); }

    static void pressHelp(CoursesWindow* courses)
    {
        // Toolbar1 is the Courses window's toolbar; the click goes to the tool button that carries
        // the Help action, as a mouse click would.
        Toolbar* toolbar = courses->Toolbar1;
        QTest::mouseClick(toolbar->widgetForAction(toolbar->button(QStringLiteral("Help"))), Qt::LeftButton);
    }

    // openHelp treats a null result as no browser having opened.
    static BrowserWindow* browser() { return WindowRegistry::instance().find<BrowserWindow>(); }

    // Waits until the page at this address is shown, loaded, under its title. The engine may
    // write some characters of an address in %-form.
    static void waitForPage(BrowserWindow* window, const QString& address)
    {
        // Both sides are decoded, so an address the engine reports as no%20such%20page.html still
        // equals the typed no such page.html.
        const auto decoded = [](const QUrl& url) { return QUrl::fromPercentEncoding(url.toEncoded()); };
        QTRY_COMPARE_WITH_TIMEOUT(decoded(window->brwWebBrowser->url()), decoded(QUrl(address)), 20000);
        // The address can change before the load ends, so the caption must also have left
        // Working....
        QTRY_VERIFY_WITH_TIMEOUT(window->windowTitle() != working, 20000);
    }

    // Types into the address box as a person does: a click gives it the focus, the text there is
    // selected and typed over, then Enter; every key goes to the control that has the focus, as a
    // keyboard's keys do.
    static void typeAddress(BrowserWindow* window, const QString& address)
    {
        // Keys only reach the window that is active, so the window is activated and the test waits
        // for that before it clicks.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::mouseClick(window->cboAddress->lineEdit(), Qt::LeftButton);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        // If the focus went to another window, the typed keys would land there.
        QCOMPARE(focused->window(), window);
        // Ctrl+A selects what the box already holds, so the typed text replaces the previous
        // address instead of adding to it.
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, address);
        // Checked before Enter, so a typing fault shows here and not later as a page that never
        // loads.
        QCOMPARE(window->cboAddress->currentText(), address);
        QTest::keyClick(focused, Qt::Key_Return);
    }

    // Types the address, presses Enter and waits for the page.
    static void visit(BrowserWindow* window, const QString& address)
    {
        // typeAddress presses Enter itself, so all that is left here is the wait.
        typeAddress(window, address);
        waitForPage(window, address);
    }

    static void press(BrowserWindow* window, const QString& key)
    {
        // button(key) gives the window's toolbar action of that name; the click goes to the tool
        // button that widgetForAction shows for it.
        QTest::mouseClick(window->tbToolBar->widgetForAction(window->button(key)), Qt::LeftButton);
    }

    // The browser on the manual's first page, as the Help key opens it.
    BrowserWindow* openHelp() const
    {
        // A new Courses window is shown first, because only its toolbar carries the Help key.
        pressHelp(openCourses());
        BrowserWindow* window = browser();
        // A null window is handed back without waiting, and the caller's QVERIFY reports it.
        if (window)
            waitForPage(window, Manual::homeAddress());
        return window;
    }

private Q_SLOTS:
    void init()
    {
        // The two page addresses are worked out again for each test, after the new folder is made.
        m_folder = std::make_unique<WindowTestFolder>();
        m_coursesPage = Manual::pageAddress(QStringLiteral("courses.html"));
        m_resultsPage = Manual::pageAddress(QStringLiteral("results.html"));
    }
    void cleanup() { m_folder.reset(); }

    void helpKeyOpensTheManual_data()
    {
        QTest::addColumn<QString>("addressBefore");
        QTest::addColumn<QStringList>("list");
        // The first Help after start: Load has no address to open; the list gets the manual once
        // the page is reached.
        QTest::newRow("first Help") << "" << QStringList{"index.html"};
        // Help after the window was closed: Load opens the last help address at once and lists
        // it, Help opens it again; it stands in the list once.
        QTest::newRow("Help again after closing") << "index.html" << QStringList{"index.html"};
        // Load runs before Help sets the new address: it lists and opens the old one first.
        QTest::newRow("Load opens the address of that moment") << "results.html"
                                                               << QStringList{"index.html", "results.html"};
    }
    void helpKeyOpensTheManual()
    {
        QFETCH(QString, addressBefore);
        QFETCH(QStringList, list);
        installManual();
        // An empty row leaves a null address, meaning Help has not been used before; otherwise,
        // for example, results.html becomes that page's full manual address.
        shared.BrowserAddress = addressBefore.isEmpty() ? QString() : Manual::pageAddress(addressBefore);

        BrowserWindow* window = openHelp();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // Help places the window at these twips heights whatever size it had before;
        // helpKeyWhenTheWindowIsOpen checks that it also does so when the window is already open.
        QCOMPARE(window->y(), twips(1080));
        QCOMPARE(window->height(), twips(7900));
        QCOMPARE(shared.BrowserAddress, Manual::homeAddress());
        QCOMPARE(window->cboAddress->currentText(), Manual::homeAddress());
        QCOMPARE(window->windowTitle(), QStringLiteral("Kestrova manual"));
        QStringList addresses;
        // The expected list is given as page names and turned into full addresses here, in the
        // same order.
        for (const QString& page : list)
            addresses << Manual::pageAddress(page);
        QCOMPARE(window->visitedAddresses(), addresses);
    }

    void helpKeyWhenTheWindowIsOpen()
    {
        installManual();
        BrowserWindow* window = openHelp();
        QVERIFY(window);
        visit(window, m_coursesPage);
        // The window is moved and shrunk so that the second Help has to put it back at 1080 and
        // 7900 twips.
        window->move(window->x(), 300);
        window->resize(window->width(), 200);

        pressHelp(WindowRegistry::instance().find<CoursesWindow>());
        QCOMPARE(browser(), window); // the same window, not loaded again
        waitForPage(window, Manual::homeAddress());
        QCOMPARE(window->y(), twips(1080));
        QCOMPARE(window->height(), twips(7900));
        QCOMPARE(window->visitedAddresses(), (QStringList{Manual::homeAddress(), m_coursesPage}));
    }

    // Visits run courses, results, courses, and the list comes out as courses then results:
    // visiting courses again moves it to the top instead of adding a second entry.
    void addressListHoldsEachAddressOnceMostRecentFirst()
    {
        BrowserWindow* window = openBrowser();
        visit(window, m_coursesPage);
        visit(window, m_resultsPage);
        visit(window, m_coursesPage);
        QCOMPARE(window->visitedAddresses(), (QStringList{m_coursesPage, m_resultsPage}));
        QCOMPARE(window->cboAddress->currentText(), m_coursesPage);
    }

    void enterOpensTheAddressWorkingThenTitle()
    {
        BrowserWindow* window = openBrowser();
        // The spy records every caption the window takes between Enter and the end of the load.
        QSignalSpy captions(window, &QWidget::windowTitleChanged);
        typeAddress(window, m_resultsPage);
        waitForPage(window, m_resultsPage);

        QStringList shown;
        for (const QList<QVariant>& caption : captions)
            shown << caption.at(0).toString();
        // Working... must appear at some point, even though the last caption is the page's title;
        // the joined captions explain a failure.
        QVERIFY2(shown.contains(working), qPrintable(shown.join(QLatin1String(" | "))));
        QCOMPARE(shown.constLast(), QStringLiteral("Your dogs' results"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Your dogs' results"));
        QCOMPARE(window->visitedAddresses(), QStringList{m_resultsPage});
    }

    // Enter opens what was typed: an address, or the manual's pages that mention a word.
    void enterOnTheKeyboardOpensWhatWasTyped_data()
    {
        QTest::addColumn<bool>("pageOnShow");
        QTest::addColumn<QString>("page");  // typed as its address, or
        QTest::addColumn<QString>("words"); // typed to search the manual
        QTest::newRow("a page of the manual") << false << "results.html" << "";
        QTest::newRow("a word") << false << "" << "weaves";
        QTest::newRow("words, over a page on show") << true << "" << "backup database";
    }
    void enterOnTheKeyboardOpensWhatWasTyped()
    {
        QFETCH(bool, pageOnShow);
        QFETCH(QString, page);
        QFETCH(QString, words);
        BrowserWindow* window = openBrowser();
        if (pageOnShow)
            visit(window, m_coursesPage);

        typeAddress(window, page.isEmpty() ? words : Manual::pageAddress(page));
        // After Enter the focus stays in the address box, on the combo box or on its line edit.
        QVERIFY(QApplication::focusWidget() == window->cboAddress
                || QApplication::focusWidget() == window->cboAddress->lineEdit());
        waitForPage(window, page.isEmpty() ? Manual::searchAddress(words) : Manual::pageAddress(page));
        // The newest entry in the list is the address the engine really shows, whether it is a
        // page or a search.
        QCOMPARE(window->visitedAddresses().constFirst(), window->brwWebBrowser->url().toString());
    }

    void choosingFromTheListOpensThatAddress()
    {
        BrowserWindow* window = openBrowser();
        visit(window, m_coursesPage);
        visit(window, m_resultsPage);
        // Down moves to the next entry of the closed list, as a choice from it.
        window->cboAddress->setFocus();
        QTest::keyClick(window->cboAddress, Qt::Key_Down);
        waitForPage(window, m_coursesPage);
        QCOMPARE(window->visitedAddresses(), (QStringList{m_coursesPage, m_resultsPage}));
    }

    void backAndForward()
    {
        BrowserWindow* window = openBrowser();
        visit(window, m_coursesPage);
        visit(window, m_resultsPage);

        // Back also reorders the list: courses, now shown, comes first. Forward then puts results
        // first again.
        press(window, QStringLiteral("Back"));
        waitForPage(window, m_coursesPage);
        QCOMPARE(window->windowTitle(), QStringLiteral("Browsing and editing courses"));
        QCOMPARE(window->visitedAddresses(), (QStringList{m_coursesPage, m_resultsPage}));

        press(window, QStringLiteral("Forward"));
        waitForPage(window, m_resultsPage);
        QCOMPARE(window->windowTitle(), QStringLiteral("Your dogs' results"));
        QCOMPARE(window->visitedAddresses(), (QStringList{m_resultsPage, m_coursesPage}));
    }

    void homeAndSearchOpenTheManual()
    {
        BrowserWindow* window = openBrowser();
        visit(window, m_resultsPage);
        // Home and Search show manual pages even after a page was opened by its address.
        press(window, QStringLiteral("Home"));
        waitForPage(window, Manual::homeAddress());
        press(window, QStringLiteral("Search"));
        waitForPage(window, Manual::searchAddress());
        QCOMPARE(window->windowTitle(), QStringLiteral("Search the manual"));
    }

    void refreshLoadsThePageAgain()
    {
        BrowserWindow* window = openBrowser();
        visit(window, m_coursesPage);
        // The spy is made after the visit, so it counts only the load that Refresh starts.
        QSignalSpy loads(window->brwWebBrowser, &QWebEngineView::loadFinished);
        press(window, QStringLiteral("Refresh"));
        // Exactly one load: Refresh loads the page again once, at the same address.
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 20000);
        QCOMPARE(window->brwWebBrowser->url().toString(), m_coursesPage);
        QCOMPARE(window->windowTitle(), QStringLiteral("Browsing and editing courses"));
    }

    void stopShowsTheTitleAtOnce()
    {
        BrowserWindow* window = openBrowser();
        visit(window, m_coursesPage);
        // Stop is pressed the moment the next page starts loading.
        QString captionAfterStop;
        // The handler presses Stop once, on the first Working... caption, through ButtonClick with
        // the Stop action. The loaded page's title must come back at once, before the stopped load
        // ends.
        const auto connection = connect(window, &QWidget::windowTitleChanged, this, [&](const QString& caption) {
            // captionAfterStop stays empty until Stop has been pressed, which keeps later caption
            // changes from pressing it again.
            if (caption == working && captionAfterStop.isEmpty()) {
                window->ButtonClick(window->button(QStringLiteral("Stop")));
                captionAfterStop = window->windowTitle();
            }
        });
        QSignalSpy loads(window->brwWebBrowser, &QWebEngineView::loadFinished);
        typeAddress(window, m_resultsPage);
        QTRY_VERIFY_WITH_TIMEOUT(!captionAfterStop.isEmpty(), 20000);
        // Disconnected so that captions after this point cannot call into the lambda, whose
        // captured locals belong to this test.
        disconnect(connection);
        QVERIFY(captionAfterStop != working);
        QCOMPARE(captionAfterStop, window->brwWebBrowser->title());
        // The stopped load's end changes nothing more.
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 20000);
        QVERIFY(window->windowTitle() != working);
    }

    void resizeKeepsTheMargins_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("addressWidth");
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<int>("pageHeight");
        // Sizes in pixels of 15 twips: the address box and the page are 100 twips narrower than
        // the window, the page ends 100 twips above its foot, below the 1215 twips of toolbar and
        // address row.
        QTest::newRow("as Help opens it") << QSize(972, 527) << 965 << 965 << 439;
        QTest::newRow("narrower") << QSize(600, 400) << 593 << 593 << 312;
        QTest::newRow("wider") << QSize(1500, 900) << 1493 << 1493 << 812;
        // Too small for the margins: the sizes that last made sense stay.
        QTest::newRow("smaller than the margins") << QSize(5, 5) << 593 << 593 << 312;
    }
    void resizeKeepsTheMargins()
    {
        QFETCH(QSize, size);
        QFETCH(int, addressWidth);
        QFETCH(int, pageWidth);
        QFETCH(int, pageHeight);
        BrowserWindow* window = WindowRegistry::instance().show<BrowserWindow>();
        // This first resize gives a known last good size, which the row that is too small expects
        // to be kept.
        window->resize(600, 400);
        window->resize(size);
        QCOMPARE(window->cboAddress->width(), addressWidth);
        QCOMPARE(window->brwWebBrowser->width(), pageWidth);
        QCOMPARE(window->brwWebBrowser->height(), pageHeight);
        // The toolbar and the address strip run the full width of the window, with no margin.
        QCOMPARE(window->tbToolBar->width(), size.width());
        QCOMPARE(window->picAddress->width(), size.width());
    }

    void addressBoxPlacedUnderItsLabel()
    {
        BrowserWindow* window = WindowRegistry::instance().show<BrowserWindow>();
        // The position is given in twips and converted to pixels by twips().
        QCOMPARE(window->cboAddress->pos(), QPoint(twips(50), twips(330)));
        // The & makes A the label's mnemonic, and the buddy makes Alt+A move the focus to the
        // address box.
        QCOMPARE(window->lblAddress->text(), QStringLiteral("&Address:"));
        QCOMPARE(window->lblAddress->buddy(), window->cboAddress);
    }

    void searchFindsTheManualsPages_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("firstPage");
        QTest::addColumn<QString>("alsoFound");
        // firstPage must be the first result link and alsoFound any later one; an empty firstPage
        // means that no page may be found.
        QTest::newRow("one word") << "backup" << "backup.html" << "";
        QTest::newRow("two words on one page") << "crop FlipRotate" << "add-from-file.html" << "print.html";
        QTest::newRow("case does not matter") << "JUDGE'S DATA" << "courses.html" << "";
        QTest::newRow("a question") << "how do I back up my library" << "backup.html" << "index.html";
        QTest::newRow("nothing mentions it") << "zebra crossing" << "" << "";
    }
    void searchFindsTheManualsPages()
    {
        QFETCH(QString, words);
        QFETCH(QString, firstPage);
        QFETCH(QString, alsoFound);
        BrowserWindow* window = openBrowser();
        // Words typed into the Address box are no address: the manual is searched for them.
        typeAddress(window, words);
        waitForPage(window, Manual::searchAddress(words));
        // The caption names the words searched for, after the fixed prefix.
        QCOMPARE(window->windowTitle(), QStringLiteral("Search the manual: ") + words);

        // getAttribute gives each result's href as the page wrote it, a bare file name such as
        // backup.html, in the order of the results.
        const QJsonObject found = evaluateJson(
            window->brwWebBrowser,
            QStringLiteral("{summary: document.getElementById('summary').textContent, pages: "
                           "Array.from(document.querySelectorAll('#results a')).map(a => a.getAttribute('href'))}"));
        QStringList pages;
        for (const QJsonValue& page : found.value(QStringLiteral("pages")).toArray())
            pages << page.toString();
        // With nothing found the list is empty and the summary starts with No page; the summary
        // text is shown when that fails.
        if (firstPage.isEmpty()) {
            QVERIFY(pages.isEmpty());
            QVERIFY2(found.value(QStringLiteral("summary")).toString().startsWith(QStringLiteral("No page")),
                     qPrintable(found.value(QStringLiteral("summary")).toString()));
            return;
        }
        QVERIFY(!pages.isEmpty());
        QCOMPARE(pages.constFirst(), firstPage);
        if (!alsoFound.isEmpty())
            QVERIFY2(pages.contains(alsoFound), qPrintable(pages.join(QLatin1Char(' '))));
    }

    // Every page loads, every picture on it is there, and every link leads to a page of the
    // manual that exists (and to the place named after "#"): the manual needs no network.
    void everyPageLoadsWithNoBrokenLinkOrPicture()
    {
        BrowserWindow* window = openBrowser();
        const QDir manual(Manual::folder());
        // The pages come from the manual folder on disk, sorted by name, so each file there is
        // tested whether or not any link reaches it.
        const QStringList pages = manual.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        // At least 14 pages, so an empty or partly built manual fails here instead of passing with
        // nothing checked.
        QVERIFY(pages.size() >= 14);
        QSet<QString> linked;
        QSet<QString> picturesShown;
        for (const QString& page : pages) {
            const QString address = Manual::pageAddress(page);
            visit(window, address);
            // A picture is broken if it has not finished loading or has no natural width, and
            // unnamed if it has no alt text. a.href gives each link's absolute address, which the
            // local-file check below needs.
            const QJsonObject seen = evaluateJson(
                window->brwWebBrowser,
                QStringLiteral("{title: document.title, h1: document.querySelectorAll('h1').length, "
                               "broken: Array.from(document.images).filter(i => !i.complete || i.naturalWidth == 0)"
                               ".map(i => i.src), "
                               "unnamed: Array.from(document.images).filter(i => !i.alt).map(i => i.src), "
                               "pictures: Array.from(document.images).map(i => i.src), "
                               "links: Array.from(document.querySelectorAll('a[href]')).map(a => a.href)}"));
            QVERIFY2(!seen.value(QStringLiteral("title")).toString().isEmpty(), qPrintable(page));
            // Each page has exactly one h1 heading.
            QCOMPARE(seen.value(QStringLiteral("h1")).toInt(), 1);
            QVERIFY2(seen.value(QStringLiteral("broken")).toArray().isEmpty(),
                     qPrintable(page + QStringLiteral(": ") + QJsonDocument(seen.value(QStringLiteral("broken")).toArray()).toJson()));
            QVERIFY2(seen.value(QStringLiteral("unnamed")).toArray().isEmpty(), qPrintable(page));
            for (const QJsonValue& picture : seen.value(QStringLiteral("pictures")).toArray())
                picturesShown << QUrl(picture.toString()).fileName();
            for (const QJsonValue& link : seen.value(QStringLiteral("links")).toArray()) {
                const QUrl target(link.toString());
                const QString where = page + QStringLiteral(" -> ") + target.toString();
                // Any link that is not a local file fails, so the manual never reaches out to the
                // network.
                QVERIFY2(target.isLocalFile(), qPrintable(where));
                QFile file(target.toLocalFile());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(where));
                if (target.hasFragment())
                    QVERIFY2(file.readAll().contains(QStringLiteral("id=\"%1\"").arg(target.fragment()).toUtf8()),
                             qPrintable(where));
                // Only the first page's links are collected, for the check after the loop.
                if (page == QLatin1String("index.html"))
                    linked << target.fileName();
            }
        }
        // The first page leads to every other page, and every picture made is shown somewhere.
        for (const QString& page : pages) {
            if (page != QLatin1String("index.html"))
                QVERIFY2(linked.contains(page), qPrintable(page));
        }
        // Each file in the pictures folder must appear, by file name, as the source of some
        // picture on some page.
        for (const QString& picture : QDir(manual.filePath(QStringLiteral("pictures"))).entryList(QDir::Files))
            QVERIFY2(picturesShown.contains(picture), qPrintable(picture));
    }

    void missingManualSaysSo()
    {
        // No manual folder in this program folder.
        BrowserWindow* window = openHelp();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Kestrova's manual is missing"));
        const QString text = evaluate(window->brwWebBrowser, QStringLiteral("document.body.innerText")).toString();
        // The page names the folder where the manual was looked for.
        QVERIFY2(text.contains(Manual::folder()), qPrintable(text));
        // Even the missing-manual page lists the home address.
        QCOMPARE(window->visitedAddresses(), QStringList{Manual::homeAddress()});
    }

    void pageThatDoesNotExist()
    {
        BrowserWindow* window = openBrowser();
        // The space in the name also tests that waitForPage compares decoded addresses.
        const QString address = Manual::pageAddress(QStringLiteral("no such page.html"));
        visit(window, address);
        QCOMPARE(window->windowTitle(), QStringLiteral("Page not found"));
        const QString text = evaluate(window->brwWebBrowser, QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(QStringLiteral("no such page.html")), qPrintable(text));
    }

    void webAddressesAreOpened()
    {
        BrowserWindow* window = WindowRegistry::instance().show<BrowserWindow>();
        // Nothing listens on the discard port: the engine reports the failure inside the page,
        // and no network is needed to find that out.
        const QString address = QStringLiteral("http://127.0.0.1:9/");
        QSignalSpy loads(window->brwWebBrowser, &QWebEngineView::loadFinished);
        typeAddress(window, address);
        // loadFinished is counted instead of waiting for the page, since the failed load has no
        // page title to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 20000);
        QCOMPARE(window->brwWebBrowser->url().toString(), address);
        // A failed web address still goes into the list of visited addresses.
        QCOMPARE(window->visitedAddresses(), QStringList{address});
        QVERIFY(window->windowTitle() != working);
    }

    void typedTextMeans_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("meant");
        // The search: prefix belongs to this table only: typedTextMeans removes it, mid(7) being
        // the seven characters of "search:", and expects Manual::searchAddress of the words that
        // remain.
        QTest::newRow("web address") << "https://example.org/agility" << "https://example.org/agility";
        QTest::newRow("host name alone") << "www.example.org" << "http://www.example.org";
        QTest::newRow("host and port") << "localhost:8080" << "http://localhost:8080";
        QTest::newRow("file path") << "/home/handler/notes.html" << "file:///home/handler/notes.html";
        QTest::newRow("blanks around") << "  www.example.org  " << "http://www.example.org";
        QTest::newRow("words") << "backup database" << "search:backup database";
        QTest::newRow("one word") << "weaves" << "search:weaves";
        // Only blanks give an invalid QUrl, meaning there is nothing to open.
        QTest::newRow("nothing") << "   " << "";
    }
    void typedTextMeans()
    {
        QFETCH(QString, typed);
        QFETCH(QString, meant);
        const QUrl url = addressUrl(typed);
        if (meant.isEmpty())
            QVERIFY(!url.isValid());
        else if (meant.startsWith(QLatin1String("search:")))
            QCOMPARE(url.toString(), Manual::searchAddress(meant.mid(7)));
        else
            QCOMPARE(url.toString(), meant);
    }

    void screenReadersHearCaptionsAndVisibleWords()
    {
        installManual();
        BrowserWindow* window = openHelp();
        QVERIFY(window);
        // queryAccessibleInterface can return null, and then the name is empty, which fails the
        // comparison instead of crashing.
        const auto nameOf = [](QObject* object) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
            return accessible ? accessible->text(QAccessible::Name) : QString();
        };
        QCOMPARE(nameOf(window), QStringLiteral("Kestrova manual"));
        // The address box is labelled by the words beside it (its name is the address it holds).
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(window->cboAddress);
        QVERIFY(box);
        // The label relation points to lblAddress, whose name leaves out the & mnemonic mark:
        // Address: and not &Address:.
        const auto labels = box->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.constFirst().first->text(QAccessible::Name), QStringLiteral("Address:"));
        QCOMPARE(nameOf(window->cboAddress->lineEdit()), QStringLiteral("Address"));
        QStringList buttons;
        // The toolbar's actions are read in their order, so the button order is checked as well as
        // the names.
        for (QAction* action : window->tbToolBar->actions())
            buttons << nameOf(window->tbToolBar->widgetForAction(action));
        QCOMPARE(buttons, (QStringList{"Back", "Forward", "Stop", "Refresh", "Home", "Search"}));
    }
};

KESTROVA_WEB_ENGINE_TEST_MAIN(TestBrowser)
#include "TestBrowser.moc"
