#pragma once

#include "app/FormWindow.h"
#include "courses/CourseDatabase.h"
#include "dogs/DogRegister.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The register of dogs: list, add, edit and delete, with each dog's height class. Opening it adds
// the dogs of the results that the register lacks, so a deleted dog whose results remain comes
// back. A library of a later version is shown without being changed.
class DogsWindow : public FormWindow
{
    Q_OBJECT

public:
    DogsWindow();

    QLabel* lblNotice = nullptr; // what opening found, and how many dogs the register holds
    QListWidget* lstDogs = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtCallName = nullptr;
    QComboBox* cboHeightClass = nullptr;
    QComboBox* cboChangedTo = nullptr;
    QLineEdit* txtChangedOn = nullptr;
    QLineEdit* txtBirthDate = nullptr;
    QPlainTextEdit* txtNotes = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdStatistics = nullptr;
    QPushButton* cmdClose = nullptr;

    // Selects the dog of that name (as the results spell it, in any case).
    void selectDog(const QString& name);
    // The same for a dog of the results, which the register takes in first if it lacks it.
    void showDog(const QString& name);

protected:
    void onLoad() override;

private:
    void showDogs(qint64 selectId);
    void showSelected();
    void onAdd();
    void onSave();
    void onDelete();
    void onStatistics();
    // Reads the form into a dog; false, with a message, when a date cannot be read.
    bool readForm(Dog& dog);
    void setWritable(bool writable);
    void showNotices(const QStringList& notices);

    std::unique_ptr<CourseDatabase> m_library;
    std::unique_ptr<DogRegister> m_register;
    QList<Dog> m_dogs;
    bool m_writable = false;
};
