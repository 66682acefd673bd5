#include "app/FirstSetupWindow.h"
#include "app/FormWindow.h"
#include "app/Prompts.h"
#include "app/SetupWindow.h"
#include "app/SharedState.h"
#include "app/SplashWindow.h"
#include "app/Version.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseMapWindow.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "csv/ImportResultsWindow.h"
#include "dogs/DogsWindow.h"
#include "dogs/StatisticsWindow.h"
#include "help/BrowserWindow.h"
#include "help/UtilitiesWindow.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScanDialog.h"
#include "imaging/ScanWindow.h"
#include "imaging/Scanner.h"
#include "imaging/ScannerChoiceDialog.h"
#include "performance/PerformanceAddWindow.h"
#include "performance/PerformanceDisplayWindow.h"
#include "printing/PrintCourseWindow.h"
#include "relink/FindMovedFilesWindow.h"
#include "search/SearchWindow.h"
#include "sheet/CourseSheetWindow.h"
#include "video/MediaPlayerWindow.h"
#include "support/SaneTestBackend.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowTestFolder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QtTest>

// What a screen reader hears: every window is announced by its caption, every control by the
// words a person sees on or beside it, never by a name meant for the program.
namespace {

template <typename Window>
FormWindow* showThroughRegistry()
{
    return WindowRegistry::instance().show<Window>();
}

// As the toolbar opens it: the course on show has no picture, and the window opens without one.
FormWindow* showPrintWindow()
{
    auto* courses = WindowRegistry::instance().show<CoursesWindow>();
    courses->Toolbar1->ButtonClick(courses->Toolbar1->button(QStringLiteral("Print")));
    return WindowRegistry::instance().find<PrintCourseWindow>();
}

// As the toolbar opens it for a course without a clip, the clip dialog answered: the player shows.
FormWindow* showVideoWindow()
{
    auto* courses = WindowRegistry::instance().show<CoursesWindow>();
    Prompts::setNextFileName(shared.ImagePath + QStringLiteral("/blank.jpg"));
    courses->Toolbar1->ButtonClick(courses->Toolbar1->button(QStringLiteral("Video")));
    return WindowRegistry::instance().find<MediaPlayerWindow>();
}

// As the toolbar opens it for a course that has a clip: its button offers to change the clip.
FormWindow* showVideoWindowForCourseClip()
{
    {
        CourseDatabase database;
        database.open();
        QSqlQuery update(database.database());
        if (!update.exec(QStringLiteral("update Courses set VideoPath = '/no such disk/run 1.avi', VideoVolume = 'Local Disk'")))
            return nullptr;
    }
    return showVideoWindow();
}

// As the Dogs window opens it, for the library's one dog.
FormWindow* showDogStatistics()
{
    auto* dogs = WindowRegistry::instance().show<DogsWindow>();
    dogs->selectDog(QStringLiteral("Rex"));
    dogs->cmdStatistics->click();
    return WindowRegistry::instance().find<StatisticsWindow>();
}

// As a double-click on the Courses window's picture opens it, for a course with a picture.
FormWindow* showCourseMap()
{
    const QString picture = shared.ImagePath + QStringLiteral("/jumpers.png");
    QImage map(400, 300, QImage::Format_RGB32);
    map.fill(Qt::white);
    if (!map.save(picture))
        return nullptr;
    {
        CourseDatabase database;
        database.open();
        QSqlQuery update(database.database());
        if (!update.prepare(QStringLiteral("update Courses set ImagePath = ?")))
            return nullptr;
        update.addBindValue(picture);
        if (!update.exec())
            return nullptr;
    }
    auto* courses = WindowRegistry::instance().show<CoursesWindow>();
    QTest::mouseDClick(courses->imgCourse, Qt::LeftButton, {}, QPoint(10, 10));
    return WindowRegistry::instance().find<CourseMapWindow>();
}

struct WindowToHear
{
    const char* row;
    const char* caption;
    FormWindow* (*open)();
};

// Every window of the program; a new window is one more line.
const WindowToHear windowsToHear[] = {
    {"splash", "Kestrova", &showThroughRegistry<SplashWindow>},
    {"courses", "Courses", &showThroughRegistry<CoursesWindow>},
    {"search", "Search  Database", &showThroughRegistry<SearchWindow>},
    {"results, add/modify", "DogData", &showThroughRegistry<PerformanceAddWindow>},
    {"results, display", "DogData", &showThroughRegistry<PerformanceDisplayWindow>},
    {"load image", "Load Image", &showThroughRegistry<LoadImageWindow>},
    {"image entry", "Form1", &showThroughRegistry<ImageEntryWindow>},
    {"configuration", "Kestrova Configuration", &showThroughRegistry<SetupWindow>},
    {"first use", "Kestrova Initial Setup", &showThroughRegistry<FirstSetupWindow>},
    {"utilities", "Version and Utilities Menu", &showThroughRegistry<UtilitiesWindow>},
    {"help", "Kestrova Help", &showThroughRegistry<BrowserWindow>},
    {"print", "Kestrova ", &showPrintWindow},
    {"video", "Video", &showVideoWindow},
    {"video, the course's clip", "Video", &showVideoWindowForCourseClip},
    {"scan", "Scan and Save", &showThroughRegistry<ScanWindow>},
    {"dogs", "Dogs", &showThroughRegistry<DogsWindow>},
    {"dog statistics", "Dog Statistics", &showDogStatistics},
    {"course map", "Course Map", &showCourseMap},
    {"course sheet", "Course Sheet", &showThroughRegistry<CourseSheetWindow>},
    {"find moved files", "Find Moved Files", &showThroughRegistry<FindMovedFilesWindow>},
};

// Internal names: a window or control prefix followed by the rest of the name.
const QRegularExpression internalName(
    QStringLiteral("^(frm|cmd|btn|txt|lbl|lst|opt|chk|img|pic|shp|fra|grd|tmr|tim)[A-Z0-9_(]"));

// Roles of what a person works with or reads; frames, panes and scroll bars are only structure.
bool isHeard(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::StaticText:
    case QAccessible::Graphic:
    case QAccessible::Grouping:
    case QAccessible::ToolBar:
    case QAccessible::PageTabList:
    case QAccessible::ProgressBar:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// A label's text as it is read out: without its access-key marks.
QString shownText(const QLabel* label)
{
    return QString(label->text()).remove(QLatin1Char('&')).trimmed();
}

// A control is heard by its label's words, with or without the colon that ends them.
bool saysWhatItsLabelSays(const QString& name, const QLabel* label)
{
    QString caption = shownText(label);
    if (name == caption)
        return true;
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return name == caption.trimmed();
}

bool holdsWords(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The label that stands beside a control, if one is tied to it.
const QLabel* labelOf(const QWidget* control)
{
    const QWidget* window = control->window();
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == control)
            return label;
    }
    return nullptr;
}

// Whether the button draws a caption of its own (an option may leave its words to a label).
bool drawsCaption(const QAbstractButton* button)
{
    return !button->text().isEmpty() && button->palette().color(button->foregroundRole()).alpha() != 0;
}

// The width in which a button shows its whole caption: its size hint, except that the platform's
// push button hint is at least 80 pixels, however short the caption; that least width is left out.
int widthForCaption(const QAbstractButton* button)
{
    const auto* push = qobject_cast<const QPushButton*>(button);
    if (!push)
        return button->sizeHint().width();
    QStyleOptionButton option; // without its text, so that the style adds no least width
    option.initFrom(push);
    if (push->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    QSize caption = push->fontMetrics().size(Qt::TextShowMnemonic, push->text());
    if (!push->icon().isNull())
        caption.rwidth() += push->iconSize().width() + 4; // as QPushButton::sizeHint counts a picture
    return push->style()->sizeFromContents(QStyle::CT_PushButton, &option, caption, push).width();
}

// Objects Qt makes inside its own composite controls (scroll areas, tool bar extension).
bool isQtsOwn(const QObject* object)
{
    return object->objectName().startsWith(QLatin1String("qt_"));
}

// What is heard for a control. A box with a list says its choice as its name; the label tied to it
// is read with it, through the labelled-by relation the accessibility bus carries.
QString heardName(QAccessibleInterface* control)
{
    if (control->role() == QAccessible::ComboBox) {
        const auto labels = control->relations(QAccessible::Label);
        if (!labels.isEmpty())
            return labels.constFirst().first->text(QAccessible::Name);
    }
    return control->text(QAccessible::Name);
}

void listFaults(QAccessibleInterface* node, const QString& path, QStringList& faults)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        // Cells and list items belong to their view, which is heard by its own name.
        auto* control = qobject_cast<QWidget*>(child->object());
        if (!control || isQtsOwn(control))
            continue;
        const QString name = heardName(child);
        const QString where = path + QLatin1Char('/')
            + (control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                               : control->objectName());
        const auto fault = [&](const QString& what) {
            faults << QStringLiteral("%1 (heard as \"%2\"): %3").arg(where, name, what);
        };

        if (isHeard(child->role()) && name.trimmed().isEmpty())
            fault(QStringLiteral("no name"));
        if (!control->objectName().isEmpty() && name.compare(control->objectName(), Qt::CaseInsensitive) == 0)
            fault(QStringLiteral("named by its object name"));
        if (internalName.match(name).hasMatch())
            fault(QStringLiteral("named with a control prefix"));
        if (const QLabel* label = labelOf(control)) {
            if (!saysWhatItsLabelSays(name, label))
                fault(QStringLiteral("its label says \"%1\"").arg(label->text()));
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            // The whole caption shows, also where this system's type is wider than the one the
            // window was laid out for.
            if (drawsCaption(button) && widthForCaption(button) > button->width())
                fault(QStringLiteral("its caption \"%1\" needs %2 pixels, the button has %3")
                          .arg(button->text())
                          .arg(widthForCaption(button))
                          .arg(button->width()));
        }
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            // A label whose text is the information (a record position) is heard as that text.
            if (holdsWords(label->text()) && name.trimmed() != shownText(label))
                fault(QStringLiteral("the label shows \"%1\"").arg(label->text()));
        }
        listFaults(child, where, faults);
    }
}

}

class TestAccessibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;

    // One course and one result, so that every label and box has something to say.
    static void makeLibrary()
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        QVERIFY(insert.exec(QStringLiteral("insert into Courses (Filename, Club, Sanction, Notes) "
                                           "values ('jumpers.jpg', 'Paws', 'AKC', 'tight weaves')")));
        QVERIFY(insert.exec(QStringLiteral("insert into DogData (Dog_name, Filename) values ('Rex', 'jumpers.jpg')")));
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        shared.VersionText = programVersionText();
        shared.CopyrightText = copyrightText();
        shared.SelectedFilename = QStringLiteral("jumpers.jpg");
        makeLibrary();
    }
    void cleanup() { m_folder.reset(); }

    void everyWindowIsHeardByWhatItShows_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(windowsToHear)); ++i)
            QTest::newRow(windowsToHear[i].row) << i;
    }

    void everyWindowIsHeardByWhatItShows()
    {
        QFETCH(int, index);
        const WindowToHear& tried = windowsToHear[index];
        FormWindow* window = tried.open();
        QVERIFY(window);

        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(window);
        QVERIFY(heard);
        QStringList faults;
        if (heard->text(QAccessible::Name) != QString::fromUtf8(tried.caption))
            faults << QStringLiteral("the window is heard as \"%1\"").arg(heard->text(QAccessible::Name));
        // Announced as a window ("frame" on the accessibility bus), not as a part of one.
        if (heard->role() != QAccessible::Window)
            faults << QStringLiteral("the window has the role %1, not a window's").arg(heard->role());
        listFaults(heard, window->objectName(), faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The scanner's own dialogs, on SANE's test device: heard by their captions and their words.
    void scannerDialogsAreHeardByWhatTheyShow()
    {
        const SaneTestBackend backend;
        ScannerLibrary library;
        Scanner scanner(library.devices().value(0));
        ScannerChoiceDialog choice(library.devices(), nullptr);
        ScanDialog scan(scanner, nullptr);
        for (QDialog* dialog : std::initializer_list<QDialog*>{&choice, &scan}) {
            dialog->show();
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(dialog);
            QCOMPARE(heard->text(QAccessible::Name), dialog->windowTitle());
            QCOMPARE(heard->role(), QAccessible::Dialog);
            QStringList faults;
            listFaults(heard, dialog->objectName(), faults);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        QCOMPARE(choice.windowTitle(), QStringLiteral("Select Scanner"));
        QCOMPARE(scan.windowTitle(), QStringLiteral("Scan with Noname frontend-tester (test:0)"));
    }

    // The Import Results window, with a column of its own name, one to choose and a refused line:
    // heard by its caption, each column's box by the file's name for that column.
    void importResultsWindowIsHeardByWhatItShows()
    {
        CsvTable table;
        table.header = QStringList{"Dog_name", "Remarks", "Points"};
        table.rows = {{2, {QStringLiteral("Rex"), QStringLiteral("tight"), QStringLiteral("7")}}};
        table.refused = {{3, QStringLiteral("it has 1 value where the header row names 3 columns.")}};
        table.rowCount = table.rows.size();
        table.refusedCount = table.refused.size();
        ImportResultsWindow window(QStringLiteral("/home/handler/results.csv"), table,
                                   {"Dog_name", "Filename", "Notes", "Placement", "Points", "Time", "Qualify"});
        window.show();
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&window);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Import Results"));
        QCOMPARE(heard->role(), QAccessible::Dialog);
        QStringList faults;
        listFaults(heard, window.objectName(), faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(heardName(QAccessible::queryAccessibleInterface(window.cboColumns.at(1))), QStringLiteral("Remarks:"));
        QCOMPARE(QAccessible::queryAccessibleInterface(window.lstRefused)->text(QAccessible::Name),
                 QStringLiteral("Refused lines, which are not imported"));
    }

    // A screen reader picks a scanner in the list without moving the keyboard's place in it: Select
    // scans with the scanner picked.
    void scannerPickedThroughTheAccessibilityBusIsTheOneScanning_data()
    {
        QTest::addColumn<bool>("byRow");
        QTest::newRow("the item's own action") << false;
        QTest::newRow("the list's row selection") << true;
    }
    void scannerPickedThroughTheAccessibilityBusIsTheOneScanning()
    {
        QFETCH(bool, byRow);
        const SaneTestBackend backend;
        auto* window = WindowRegistry::instance().show<ScanWindow>();
        const QString second = QStringLiteral("Noname frontend-tester (test:1)");
        QString scannedWith;
        bool picked = false;
        Prompts::setNextDialogAnswer([&](QDialog& dialog) {
            auto* choice = qobject_cast<ScannerChoiceDialog*>(&dialog);
            if (!choice) {
                dialog.reject();
                return;
            }
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(choice->lstScanners);
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface* item = list->child(i);
                if (item->text(QAccessible::Name) != second)
                    continue;
                if (byRow)
                    list->tableInterface()->selectRow(item->tableCellInterface()->rowIndex());
                else
                    item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
                picked = item->state().selected;
            }
            choice->btnSelect->click();
        });
        Prompts::setNextDialogAnswer([&](QDialog& dialog) {
            scannedWith = dialog.windowTitle();
            dialog.reject();
        });
        QTest::mouseClick(window->btnScan, Qt::LeftButton);

        QVERIFY(picked);
        QCOMPARE(scannedWith, QStringLiteral("Scan with ") + second);
    }

    // The walk itself finds what it is meant to find.
    void theWalkFindsInternalNames_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QString>("fault");
        QTest::newRow("no name") << "cmdProbe" << "" << "no name";
        QTest::newRow("object name") << "Probe" << "probe" << "named by its object name";
        QTest::newRow("prefix") << "cmdProbe" << "txtFields_3" << "named with a control prefix";
    }
    void theWalkFindsInternalNames()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, accessibleName);
        QFETCH(QString, fault);
        auto* window = WindowRegistry::instance().show<SearchWindow>();
        auto* probe = new QPushButton(window);
        probe->setObjectName(objectName);
        probe->setAccessibleName(accessibleName);

        QStringList faults;
        listFaults(QAccessible::queryAccessibleInterface(window), window->objectName(), faults);
        QCOMPARE(faults.size(), 1);
        QVERIFY2(faults.constFirst().startsWith(QStringLiteral("frmSearchDatabase/") + objectName)
                     && faults.constFirst().endsWith(fault),
                 qPrintable(faults.constFirst()));
    }

    // A caption cut by its button is found; a short one in a narrow button is not.
    void theWalkFindsCutCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("styled"); // drawn by a style sheet, as the coloured buttons are
        QTest::addColumn<bool>("cut");
        QTest::newRow("too long") << "Change Video" << false << true;
        QTest::newRow("too long, styled") << "Change Video" << true << true;
        QTest::newRow("short") << "OK" << false << false;
        QTest::newRow("short, styled") << "OK" << true << false;
    }
    void theWalkFindsCutCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(bool, styled);
        QFETCH(bool, cut);
        auto* window = WindowRegistry::instance().show<SearchWindow>();
        auto* probe = new QPushButton(caption, window);
        probe->setObjectName(QStringLiteral("probe"));
        if (styled)
            probe->setStyleSheet(QStringLiteral("QPushButton { border: 2px outset green; }"));
        probe->setGeometry(0, 0, 50, 40);

        QStringList faults;
        listFaults(QAccessible::queryAccessibleInterface(window), window->objectName(), faults);
        QCOMPARE(faults.size(), cut ? 1 : 0);
        if (cut)
            QVERIFY2(faults.constFirst().startsWith(QStringLiteral("frmSearchDatabase/probe (heard as \"%1\"): its caption")
                                                        .arg(caption)),
                     qPrintable(faults.constFirst()));
    }

    void aLabelSayingOtherwiseIsFound()
    {
        auto* window = WindowRegistry::instance().show<CoursesWindow>();
        window->fieldBox(9)->setAccessibleName(QStringLiteral("Lvl"));

        QStringList faults;
        listFaults(QAccessible::queryAccessibleInterface(window), window->objectName(), faults);
        QCOMPARE(faults, QStringList{QStringLiteral("frmCourses/txtFields_9 (heard as \"Lvl\"): its label says \"Level:\"")});
    }
};

KESTROVA_WEB_ENGINE_TEST_MAIN(TestAccessibility)
#include "TestAccessibility.moc"
