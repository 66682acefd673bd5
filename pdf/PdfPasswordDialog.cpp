/*
 * Builds a password prompt for a locked PDF: a line saying why it asks, a masked box, and OK and
 * Cancel buttons; the caller reads password() once the dialog is accepted.
 */
#include "pdf/PdfPasswordDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PdfPasswordDialog::PdfPasswordDialog(const QString& fileName, bool wrongBefore, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPdfPassword"));
    setWindowTitle(QStringLiteral("PDF Password"));

    // A first try and a later one differ only in this sentence, chosen by wrongBefore.
    lblWhy = new QLabel(wrongBefore ? QStringLiteral("That password does not open %1. Try again:").arg(fileName)
                                    : QStringLiteral("%1 is locked by a password.").arg(fileName),
                        this);
    lblWhy->setWordWrap(true);
    auto* label = new QLabel(QStringLiteral("&Password:"), this);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    // The typed characters are masked; the text stays only in the box, and password() reads it
    // from there.
    txtPassword->setEchoMode(QLineEdit::Password);
    label->setBuddy(txtPassword);
    txtPassword->setAccessibleName(QStringLiteral("Password"));
    // The why-line becomes the box's description, so a screen reader gives the reason on reaching
    // the box.
    txtPassword->setAccessibleDescription(lblWhy->text());

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(txtPassword, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWhy);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(420, 140);
    // The focus is put in the box so typing starts there, and OK is the default button, so Enter
    // submits.
    txtPassword->setFocus();
}

QString PdfPasswordDialog::password() const
{
    return txtPassword->text();
}
