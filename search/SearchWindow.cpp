/*
 * Builds the database search window from controls placed in twips. It offers three searches: two
 * fields joined by OR or AND, keywords in the notes, and a dog's name. Each search builds its SQL
 * through CourseSql, then handOver stores it in shared.CurrentSQL and in the SQL box. Field and
 * notes searches then reload the Courses window, and a dog search loads the performance display.
 * The SQL button first shows the box, then runs whatever it holds. Closing the window puts the
 * default course statement back.
 */
#include "search/SearchWindow.h"

#include "app/FlatButtonStyle.h"
#include "app/Fonts.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "performance/PerformanceDisplayWindow.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The button reads showSqlCaption exactly while the SQL box is hidden, and executeSqlCaption while
// it is shown.
const QString showSqlCaption = QStringLiteral("SQL");
const QString executeSqlCaption = QStringLiteral("Execute SQL");
// These prompts are the boxes' starting text, so a search reads them until they are typed over.
const QString keywordPrompt = QStringLiteral("(keyword)");
const QString dogNamePrompt = QStringLiteral("(Dog Name)");

// Places and sizes in twips.
constexpr int windowLeft = 2595;
constexpr int windowTop = 2025;
constexpr int windowWidth = 13515;
constexpr int windowHeight = 5970;

// Search buttons are red and the SQL button is blue, each drawn flat with black text.
const QColor searchButtonColour(192, 0, 0);
const QColor sqlButtonColour(0, 0, 255);

// A label sized to its caption, as the ones laid out without a size are.
QLabel* label(QWidget* parent, const char* name, const QString& caption, int left, int top,
              const QFont& font = QFont())
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromUtf8(name));
    // A default QFont has an empty resolve mask, so a label given no font inherits its parent's.
    if (font.resolveMask())
        l->setFont(font);
    l->move(twips(left), twips(top));
    // Sized after the font is set, so the label fits the font it is drawn in.
    l->adjustSize();
    return l;
}

// The section headings.
QFont headingFont()
{
    return fontOf(13.5, true, true);
}

QLineEdit* textBox(QWidget* parent, const char* name, const QString& text, const QRect& place,
                   const QString& accessibleName)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(twipsRect(place));
    box->setAccessibleName(accessibleName);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& place,
                    const QColor& colour, const QString& accessibleName)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(twipsRect(place));
    b->setStyleSheet(flatButtonStyle(colour, Qt::black));
    b->setAccessibleName(accessibleName);
    // Keeps the button from becoming the default button when it gets focus.
    b->setAutoDefault(false);
    return b;
}

QListWidget* fieldList(QWidget* parent, const char* name, int left, const QString& accessibleName)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromUtf8(name));
    // Both field lists share this top and size and differ only in left.
    list->setGeometry(twipsRect(left, 840, 2055, 360));
    // Single selection, so selectedField's first item is the only one.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAccessibleName(accessibleName);
    return list;
}

// Sets a caption that may be too long for its button: the type shrinks only as far as it must,
// so the caption stays one line and reads exactly as written.
void setFittedCaption(QPushButton* button, const QString& caption)
{
    // The fitting starts from the parent's font each time. A shrink made for "Execute SQL"
    // therefore does not carry over when the caption goes back to "SQL".
    button->setFont(fittingFont(button->parentWidget()->font(), caption, buttonRoom(button->size())));
    button->setText(caption);
    button->setAccessibleName(caption);
}

// An option whose caption the label beside it shows: the button itself draws only its circle.
QRadioButton* option(QWidget* parent, const char* name, const QString& caption, int left, int top)
{
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(QString::fromUtf8(name));
    o->setAccessibleName(caption);
    // Only 360 twips wide, room for the circle. The height comes from the button's size hint.
    o->setGeometry(twips(left), twips(top), twips(360), o->sizeHint().height());
    QPalette palette = o->palette();
    // The caption is drawn transparent, so only the label beside it shows, while the text and
    // accessible name stay.
    palette.setColor(QPalette::WindowText, Qt::transparent);
    o->setPalette(palette);
    return o;
}

}

// Both field lists show these fields, in this order.
QStringList SearchWindow::searchableFields()
{
    return {QStringLiteral("Sanction"), QStringLiteral("Club"),     QStringLiteral("Date"),
            QStringLiteral("Event"),    QStringLiteral("Facility"), QStringLiteral("Filename"),
            QStringLiteral("Judge"),    QStringLiteral("Lvl"),      QStringLiteral("Ring_size"),
            QStringLiteral("Surface")};
}

SearchWindow::SearchWindow()
    : FormWindow(QStringLiteral("frmSearchDatabase"))
{
    setWindowTitle(QStringLiteral("Search  Database"));
    // Child controls without a font of their own inherit this one.
    setFont(fontOf(12, true));
    move(twips(windowLeft), twips(windowTop));
    resize(twips(windowWidth), twips(windowHeight));

    // Controls are built before connectCommands, which needs their pointers.
    buildFieldSearch();
    buildOtherSearches();
    connectCommands();
}

void SearchWindow::buildFieldSearch()
{
    lblSearchFields = new QLabel(QStringLiteral("Search Fields "), this);
    lblSearchFields->setObjectName(QStringLiteral("lblSearchFields"));
    // Given a fixed size, unlike the labels made by label(), which fit their caption.
    lblSearchFields->setGeometry(twipsRect(360, 120, 2775, 495));
    lblSearchFields->setFont(headingFont());

    lstSelect1 = fieldList(this, "lstSelect1", 120, QStringLiteral("First field"));
    lblSelect1 = label(this, "lblSelect1", QStringLiteral("="), 2280, 840);
    lblSelect1->setAccessibleName(QStringLiteral("equals"));
    txtSelect1 = textBox(this, "txtSelect1", keywordPrompt, {2640, 840, 2655, 420}, QStringLiteral("First keyword"));

    fraSelect = new QGroupBox(this);
    fraSelect->setObjectName(QStringLiteral("fraSelect"));
    fraSelect->setAccessibleName(QStringLiteral("Join the two fields with"));
    fraSelect->setGeometry(twipsRect(5520, 600, 2295, 735));
    optOr = option(fraSelect, "optOr", QStringLiteral("OR"), 120, 360);
    lblOr = label(fraSelect, "lblOr", QStringLiteral("OR"), 480, 360);
    optAnd = option(fraSelect, "optAnd", QStringLiteral("AND"), 960, 360);
    lblAnd = label(fraSelect, "lblAnd", QStringLiteral("AND"), 1440, 360);
    // OR is checked at start, so the fields are joined with OR unless AND is chosen.
    optOr->setChecked(true);

    lstSelect2 = fieldList(this, "lstSelect2", 7920, QStringLiteral("Second field"));
    lblSelect2 = label(this, "lblSelect2", QStringLiteral("="), 10080, 840);
    lblSelect2->setAccessibleName(QStringLiteral("equals"));
    txtSelect2 = textBox(this, "txtSelect2", keywordPrompt, {10440, 840, 2655, 420}, QStringLiteral("Second keyword"));

    cmdSearch1 = button(this, "cmdSearch1", QStringLiteral("Search"), {11880, 240, 1095, 495}, searchButtonColour,
                        QStringLiteral("Search fields"));
}

void SearchWindow::buildOtherSearches()
{
    lblKeyWords_0 = label(this, "lblKeyWords_0", QStringLiteral("Search Notes for Keywords"), 240, 1680,
                          headingFont());
    lblKwInput = label(this, "lblKwInput", QStringLiteral("Enter Keywords or Phrase"), 360, 2280);
    txtKeywords = textBox(this, "txtKeywords", QString(), {5040, 1920, 4575, 735},
                          QStringLiteral("Enter Keywords or Phrase"));
    lblKwInput->setBuddy(txtKeywords);
    cmdSearch2 = button(this, "cmdSearch2", QStringLiteral("Search"), {10560, 2040, 1095, 495}, searchButtonColour,
                        QStringLiteral("Search notes"));

    lblSearchDog = label(this, "lblSearchDog", QStringLiteral("Search for Dog"), 240, 3000, headingFont());
    txtDogName = textBox(this, "txtDogName", dogNamePrompt, {4800, 3000, 3255, 420}, QStringLiteral("Search for Dog"));
    lblSearchDog->setBuddy(txtDogName);
    cmdSearch3 = button(this, "cmdSearch3", QStringLiteral("Search"), {8880, 3000, 1095, 495}, searchButtonColour,
                        QStringLiteral("Search for dog"));

    txtQuery = new QPlainTextEdit(this);
    txtQuery->setObjectName(QStringLiteral("txtQuery"));
    txtQuery->setAccessibleName(QStringLiteral("SQL statement"));
    txtQuery->setGeometry(twipsRect(240, 3840, 11535, 1935));
    txtQuery->setTabChangesFocus(true);
    // Starts hidden, matching the "SQL" caption that onSql relies on.
    txtQuery->hide();

    // setFittedCaption updates the accessible name whenever the caption changes.
    cmdSQL = button(this, "cmdSQL", showSqlCaption, {11880, 3840, 1095, 495}, sqlButtonColour, showSqlCaption);
}

void SearchWindow::connectCommands()
{
    connect(cmdSearch1, &QPushButton::clicked, this, &SearchWindow::onFieldSearch);
    connect(cmdSearch2, &QPushButton::clicked, this, &SearchWindow::onNotesSearch);
    connect(cmdSearch3, &QPushButton::clicked, this, &SearchWindow::onDogSearch);
    connect(cmdSQL, &QPushButton::clicked, this, &SearchWindow::onSql);
}

void SearchWindow::onLoad()
{
    // Cleared before filling, so loading again does not add the fields twice. With no selection,
    // selectedField answers "Sanction" until a field is clicked.
    for (QListWidget* list : {lstSelect1, lstSelect2}) {
        list->clear();
        list->addItems(searchableFields());
        list->clearSelection();
    }
    // Each load returns the window to the hidden box with the short caption.
    txtQuery->hide();
    setFittedCaption(cmdSQL, showSqlCaption);
}

void SearchWindow::onUnload()
{
    // The default statement is put back before the Courses window is shown.
    shared.CurrentSQL = shared.DefaultCourseSQL;
    // A Courses window still loaded keeps the rows of the last search until it is reloaded.
    WindowRegistry::instance().show<CoursesWindow>();
}

void SearchWindow::handOver(const QString& sql)
{
    shared.CurrentSQL = sql;
    // The box shows the last statement built, ready to edit and run with the SQL button.
    txtQuery->setPlainText(sql);
}

QString SearchWindow::selectedField(const QListWidget* list) const
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // With no selection this falls back to "Sanction", the first searchable field.
    return selected.isEmpty() ? QStringLiteral("Sanction") : selected.first()->text();
}

void SearchWindow::onFieldSearch()
{
    // The spaces around the connector separate it from the conditions on either side.
    const QString connector = optAnd->isChecked() ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    handOver(CourseSql::fieldSearch(selectedField(lstSelect1), txtSelect1->text(), connector,
                                    selectedField(lstSelect2), txtSelect2->text()));
    // handOver runs first, so the shared statement is already set when the Courses window reloads.
    CoursesWindow::reloadWithCurrentSql(this);
}

void SearchWindow::onNotesSearch()
{
    handOver(CourseSql::notesSearch(txtKeywords->text()));
    CoursesWindow::reloadWithCurrentSql(this);
}

void SearchWindow::onDogSearch()
{
    handOver(CourseSql::dogSearch(txtDogName->text()));
    WindowRegistry& registry = WindowRegistry::instance();
    // Loaded afresh, so that its Load runs the new statement.
    if (auto* loaded = registry.find<PerformanceDisplayWindow>())
        registry.unload(loaded);
    // A fresh load, so the display's record set comes from the statement just set.
    auto* display = registry.load<PerformanceDisplayWindow>();
    // A closed record set, or a count of zero or less, counts as no dog found.
    if (!display->adoDogRS.isOpen() || display->adoDogRS.recordCount() <= 0) {
        // Left loaded, the empty window would be all that "Track Dog" and "Display" bring up.
        registry.unload(display);
        Prompts::message(this, QStringLiteral("No Records Found"));
        return;
    }
    // Shown only once it is known to hold rows.
    registry.show<PerformanceDisplayWindow>();
}

void SearchWindow::onSql()
{
    // The box is hidden exactly while the button reads "SQL".
    if (txtQuery->isHidden()) {
        txtQuery->show();
        setFittedCaption(cmdSQL, executeSqlCaption);
        return;
    }
    // Runs as typed: the Courses window's record set refuses any statement that would write.
    shared.CurrentSQL = txtQuery->toPlainText();
    CoursesWindow::reloadWithCurrentSql(this);
}
