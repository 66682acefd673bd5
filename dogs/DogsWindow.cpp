/*
 * Shows the dog register as a list beside an edit form, built in the constructor, and ties the
 * list's selection and the buttons to handlers. onLoad must run before any handler uses the
 * register. It opens the library and checks its schema, and only when that check passes does it
 * mark the window writable and let the register take in the dogs of the results. Each change goes
 * through the DogRegister; showDogs then reloads m_dogs and the list, and showSelected fills the
 * form from the one selected dog. m_dogs is the copy that the list, showDog, onStatistics and the
 * count in showNotices all read.
 */
#include "dogs/DogsWindow.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/WindowRegistry.h"
#include "dogs/DogNames.h"
#include "dogs/FreeText.h"
#include "dogs/SchemaUpgrade.h"
#include "dogs/StatisticsWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString title = QStringLiteral("Dogs");
const QString dateShown = QStringLiteral("yyyy-MM-dd");

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// Each item carries its HeightClass as an int, which classIn reads back and showClass finds. The
// first item holds Unknown, so in cboChangedTo it stands for no change.
void fillClasses(QComboBox* box, const QString& noneCaption)
{
    box->addItem(noneCaption, int(HeightClass::Unknown));
    for (HeightClass heightClass : {HeightClass::Large, HeightClass::Midi, HeightClass::Mini})
        box->addItem(HeightClasses::caption(heightClass), int(heightClass));
}

HeightClass classIn(const QComboBox* box)
{
    return HeightClass(box->currentData().toInt());
}

void showClass(QComboBox* box, HeightClass heightClass)
{
    // findData gives -1 for a value not in the box, and that leaves the box with no current item.
    box->setCurrentIndex(box->findData(int(heightClass)));
}

}

DogsWindow::DogsWindow()
    : FormWindow(QStringLiteral("frmDogs"))
{
    setWindowTitle(title);
    resize(720, 460);

    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    // Wraps, since the notices and the count are joined by line breaks.
    lblNotice->setWordWrap(true);

    auto* dogsLabel = new QLabel(QStringLiteral("&Dogs:"), this);
    lstDogs = new QListWidget(this);
    lstDogs->setObjectName(QStringLiteral("lstDogs"));
    lstDogs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The buddy lets the &D of the label move focus into the list.
    dogsLabel->setBuddy(lstDogs);
    lstDogs->setAccessibleName(QStringLiteral("Dogs"));

    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtCallName = new QLineEdit(this);
    txtCallName->setObjectName(QStringLiteral("txtCallName"));
    cboHeightClass = new QComboBox(this);
    cboHeightClass->setObjectName(QStringLiteral("cboHeightClass"));
    fillClasses(cboHeightClass, HeightClasses::caption(HeightClass::Unknown));
    cboHeightClass->view()->setAccessibleName(QStringLiteral("Height classes"));
    cboChangedTo = new QComboBox(this);
    cboChangedTo->setObjectName(QStringLiteral("cboChangedTo"));
    fillClasses(cboChangedTo, QStringLiteral("No change"));
    cboChangedTo->view()->setAccessibleName(QStringLiteral("Height classes to change to"));
    txtChangedOn = new QLineEdit(this);
    txtChangedOn->setObjectName(QStringLiteral("txtChangedOn"));
    txtChangedOn->setPlaceholderText(QStringLiteral("for example 2024-04-01"));
    txtBirthDate = new QLineEdit(this);
    txtBirthDate->setObjectName(QStringLiteral("txtBirthDate"));
    txtNotes = new QPlainTextEdit(this);
    txtNotes->setObjectName(QStringLiteral("txtNotes"));
    // Tab leaves the notes instead of typing a tab, so the keyboard can still reach the buttons.
    txtNotes->setTabChangesFocus(true);

    // QFormLayout ties each box to its label, which is what a screen reader says for it.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), txtName);
    form->addRow(QStringLiteral("C&all name:"), txtCallName);
    form->addRow(QStringLiteral("&Height class:"), cboHeightClass);
    form->addRow(QStringLiteral("Changed &to:"), cboChangedTo);
    form->addRow(QStringLiteral("Changed &on:"), txtChangedOn);
    form->addRow(QStringLiteral("Date of &birth:"), txtBirthDate);
    form->addRow(QStringLiteral("N&otes:"), txtNotes);

    cmdAdd = button(this, "cmdAdd", QStringLiteral("Add"));
    cmdSave = button(this, "cmdSave", QStringLiteral("Save"));
    cmdDelete = button(this, "cmdDelete", QStringLiteral("Delete"));
    cmdStatistics = button(this, "cmdStatistics", QStringLiteral("Statistics"));
    cmdClose = button(this, "cmdClose", QStringLiteral("Close"));

    auto* list = new QVBoxLayout;
    list->addWidget(dogsLabel);
    list->addWidget(lstDogs);
    auto* columns = new QHBoxLayout;
    // The list and the form share the width 2 to 3.
    columns->addLayout(list, 2);
    columns->addLayout(form, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* each : {cmdAdd, cmdSave, cmdDelete, cmdStatistics})
        buttons->addWidget(each);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNotice);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    connect(lstDogs, &QListWidget::itemSelectionChanged, this, &DogsWindow::showSelected);
    connect(cmdAdd, &QPushButton::clicked, this, &DogsWindow::onAdd);
    connect(cmdSave, &QPushButton::clicked, this, &DogsWindow::onSave);
    connect(cmdDelete, &QPushButton::clicked, this, &DogsWindow::onDelete);
    connect(cmdStatistics, &QPushButton::clicked, this, &DogsWindow::onStatistics);
    connect(cmdClose, &QPushButton::clicked, this, &FormWindow::unload);
}

void DogsWindow::onLoad()
{
    // A new database on each load. m_register is declared after m_library, so it is destroyed
    // before the database it was built on.
    m_library = std::make_unique<CourseDatabase>();
    QStringList notices;
    try {
        m_library->open();
        QSqlDatabase db = m_library->database();
        try {
            // Throws an AppError for a library that may not be changed. The window then stays
            // read-only, but the register is still made and the dogs are still listed.
            SchemaUpgrade::requireCurrent(db, CourseDatabase::filePath());
            m_writable = true;
        } catch (const AppError& error) {
            notices << error.description();
        }
        m_register = std::make_unique<DogRegister>(db);
        if (m_writable) {
            // Only a writable library takes in the dogs of the results, so a read-only one is
            // shown unchanged.
            const int added = m_register->addDogsOfResults();
            if (added > 0)
                notices << (added == 1 ? QStringLiteral("1 dog of the results was added to the register.")
                                       : QStringLiteral("%1 dogs of the results were added to the register.").arg(added));
        }
        // Passes 0 as the id to select; unless a dog has that id, nothing is selected and the form
        // starts empty.
        showDogs(0);
    } catch (const AppError& error) {
        // Opening or reading failed. The notice says why, and setWritable turns editing off; it
        // also turns off Statistics when no register was made.
        notices << error.description();
        m_writable = false;
    }
    setWritable(m_writable);
    showNotices(notices);
}

void DogsWindow::showNotices(const QStringList& notices)
{
    // Never an empty label: a screen reader would find a nameless line.
    QStringList said = notices;
    // Counts m_dogs, so it must follow showDogs to be current. A count of 1 gets the singular, and
    // any other number, 0 included, the plural.
    said << (m_dogs.size() == 1 ? QStringLiteral("The register holds 1 dog.")
                                : QStringLiteral("The register holds %1 dogs.").arg(m_dogs.size()));
    lblNotice->setText(said.join(QLatin1Char('\n')));
}

void DogsWindow::setWritable(bool writable)
{
    for (QWidget* control : {static_cast<QWidget*>(cmdAdd), static_cast<QWidget*>(cmdSave),
                             static_cast<QWidget*>(cmdDelete)})
        control->setEnabled(writable);
    // Statistics only reads the register, so it stays on in a read-only library.
    cmdStatistics->setEnabled(m_register != nullptr);
}

void DogsWindow::showDogs(qint64 selectId)
{
    m_dogs = m_register->dogs();
    // Blocks itemSelectionChanged while the list is cleared and refilled. showSelected then runs
    // once at the end instead of once for each change.
    const QSignalBlocker quiet(lstDogs);
    lstDogs->clear();
    for (const Dog& dog : m_dogs) {
        auto* item = new QListWidgetItem(dog.name, lstDogs);
        item->setData(Qt::UserRole, dog.id);
        if (dog.id == selectId)
            lstDogs->setCurrentItem(item);
    }
    showSelected();
}

void DogsWindow::showSelected()
{
    const QList<QListWidgetItem*> selected = lstDogs->selectedItems();
    Dog shown;
    // With no dog or several dogs selected, shown stays a default Dog and the form is cleared.
    if (selected.size() == 1) {
        const qint64 id = selected.first()->data(Qt::UserRole).toLongLong();
        for (const Dog& dog : m_dogs)
            if (dog.id == id)
                shown = dog;
    }
    txtName->setText(shown.name);
    txtCallName->setText(shown.callName);
    showClass(cboHeightClass, shown.heightClass);
    // Only the last change is shown, matching readForm, which writes back at most one.
    const ClassChange change = shown.changes.isEmpty() ? ClassChange{} : shown.changes.last();
    showClass(cboChangedTo, change.heightClass);
    txtChangedOn->setText(change.changedOn.toString(dateShown));
    txtBirthDate->setText(shown.birthDate.toString(dateShown));
    txtNotes->setPlainText(shown.notes);
}

void DogsWindow::selectDog(const QString& name)
{
    // Names are compared by DogNames::keyOf, so spellings with the same key find the same dog. The
    // first match wins, and no match leaves the selection as it was.
    const QString key = DogNames::keyOf(name);
    for (int row = 0; row < lstDogs->count(); ++row) {
        QListWidgetItem* item = lstDogs->item(row);
        if (DogNames::keyOf(item->text()) == key) {
            lstDogs->setCurrentItem(item);
            return;
        }
    }
}

void DogsWindow::showDog(const QString& name)
{
    const QString key = DogNames::keyOf(name);
    const bool known = std::any_of(m_dogs.cbegin(), m_dogs.cend(),
                                   [&key](const Dog& dog) { return DogNames::keyOf(dog.name) == key; });
    // A read-only library cannot take the dog in, so only the selection is tried.
    if (!known && m_writable) {
        try {
            m_register->addDogsOfResults();
            showDogs(0);
            // Replaces the opening notices with the count alone.
            showNotices({});
        } catch (const AppError& error) {
            Prompts::message(this, error.description(), title);
        }
    }
    selectDog(name);
}

bool DogsWindow::readForm(Dog& dog)
{
    dog.name = txtName->text().trimmed();
    dog.callName = txtCallName->text().trimmed();
    dog.heightClass = classIn(cboHeightClass);
    dog.notes = txtNotes->toPlainText();
    // An empty date reads as Empty and is stored as that reading's default value; only Unreadable
    // stops the save.
    const FreeText::Reading<QDate> born = FreeText::courseDate(txtBirthDate->text());
    if (born.state == FreeText::State::Unreadable) {
        Prompts::message(this, QStringLiteral("The date of birth \"%1\" cannot be read. Write it as 2024-03-14, "
                                              "3/14/2024 or 14.03.2024.")
                                   .arg(txtBirthDate->text()),
                         title);
        txtBirthDate->setFocus();
        return false;
    }
    dog.birthDate = born.value;
    // Earlier changes are dropped: the dog is saved with at most the one change the form shows.
    dog.changes.clear();
    const HeightClass changedTo = classIn(cboChangedTo);
    // The day is checked only when a class is chosen, so with No change whatever is typed there is
    // ignored.
    const FreeText::Reading<QDate> changedOn = FreeText::courseDate(txtChangedOn->text());
    if (changedTo != HeightClass::Unknown) {
        if (!changedOn.isRead()) {
            Prompts::message(this, QStringLiteral("A change of height class needs the day it changed, as 2024-03-14, "
                                                  "3/14/2024 or 14.03.2024."),
                             title);
            txtChangedOn->setFocus();
            return false;
        }
        dog.changes.append({changedOn.value, changedTo});
    }
    return true;
}

void DogsWindow::onAdd()
{
    // Clearing both the selection and the current item leaves nothing selected. The form empties,
    // and the next Save adds a new dog.
    lstDogs->clearSelection();
    lstDogs->setCurrentItem(nullptr);
    showSelected();
    txtName->setFocus();
}

void DogsWindow::onSave()
{
    const QList<QListWidgetItem*> selected = lstDogs->selectedItems();
    // Several selected cannot be saved from one form.
    if (selected.size() > 1) {
        Prompts::message(this, QStringLiteral("Choose one dog to save."), title);
        return;
    }
    Dog dog;
    if (!readForm(dog))
        return;
    try {
        // With no dog selected, the form is a new dog and add returns its id. With one selected,
        // it is updated under the id kept in its list item.
        if (selected.isEmpty()) {
            dog.id = m_register->add(dog);
        } else {
            dog.id = selected.first()->data(Qt::UserRole).toLongLong();
            m_register->update(dog);
        }
        // Reloads the list and reselects the saved dog by its id, so the form shows the dog as
        // stored.
        showDogs(dog.id);
        showNotices({});
    } catch (const AppError& error) {
        Prompts::message(this, error.description(), title);
    }
}

void DogsWindow::onDelete()
{
    const QList<QListWidgetItem*> selected = lstDogs->selectedItems();
    if (selected.size() != 1) {
        Prompts::message(this, QStringLiteral("Choose one dog to delete."), title);
        return;
    }
    const QString name = selected.first()->text();
    if (Prompts::message(this,
                         QStringLiteral("Delete %1 from the register? Its results stay in the library, and the dog "
                                        "comes back to the register from them the next time this window opens.")
                             .arg(name),
                         title, Prompts::Buttons::YesNo)
        != Prompts::Answer::Yes)
        return;
    try {
        // The id comes from the list item's UserRole data, set in showDogs.
        m_register->remove(selected.first()->data(Qt::UserRole).toLongLong());
        // Selects nothing afterwards, so the form empties.
        showDogs(0);
        showNotices({});
    } catch (const AppError& error) {
        Prompts::message(this, error.description(), title);
    }
}

void DogsWindow::onStatistics()
{
    // Gathers the selected dogs from m_dogs, in the order selectedItems gives them.
    QList<Dog> chosen;
    for (QListWidgetItem* item : lstDogs->selectedItems())
        for (const Dog& dog : m_dogs)
            if (dog.id == item->data(Qt::UserRole).toLongLong())
                chosen.append(dog);
    if (chosen.isEmpty()) {
        Prompts::message(this, QStringLiteral("Choose one dog, or several, for their statistics."), title);
        return;
    }
    auto* statistics = WindowRegistry::instance().show<StatisticsWindow>();
    // Hands over copies of the chosen dogs, as m_dogs held them.
    statistics->showDogs(chosen);
}
