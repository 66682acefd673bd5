#include "app/FirstSetupWindow.h"
#include "app/FormWindow.h"
#include "app/SetupWindow.h"
#include "app/SharedState.h"
#include "app/SplashWindow.h"
#include "app/Version.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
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
#include "search/SearchWindow.h"
#include "video/MediaPlayerWindow.h"
#include "support/SaneTestBackend.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowTestFolder.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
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

// As the Dogs window opens it, for the library's one dog.
FormWindow* showDogStatistics()
{
    auto* dogs = WindowRegistry::instance().show<DogsWindow>();
    dogs->selectDog(QStringLiteral("Rex"));
    dogs->cmdStatistics->click();
    return WindowRegistry::instance().find<StatisticsWindow>();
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
    {"scan", "Scan and Save", &showThroughRegistry<ScanWindow>},
    {"dogs", "Dogs", &showThroughRegistry<DogsWindow>},
    {"dog statistics", "Dog Statistics", &showDogStatistics},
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
            QStringList faults;
            listFaults(heard, dialog->objectName(), faults);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        QCOMPARE(choice.windowTitle(), QStringLiteral("Select Scanner"));
        QCOMPARE(scan.windowTitle(), QStringLiteral("Scan with Noname frontend-tester (test:0)"));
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
