#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the password of a locked PDF. The password lives in the box only while the dialog
// does: nothing keeps it.
class PdfPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // wrongBefore: the password last typed did not open the file, which the dialog says.
    PdfPasswordDialog(const QString& fileName, bool wrongBefore, QWidget* parent);

    QString password() const;

    QLabel* lblWhy = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
