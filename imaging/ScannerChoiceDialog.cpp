/*
 * Shows the connected scanners as a list, one row per device in the given order, so a row index
 * maps straight to an entry of m_devices. choose sets the current row by device name, and
 * chosenDevice reads the selection back into a device. Select, or activating an item, accepts;
 * Cancel rejects; Select is enabled only while some item is selected.
 */
#include "imaging/ScannerChoiceDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ScannerChoiceDialog::ScannerChoiceDialog(const QList<ScannerDevice>& devices, QWidget* parent)
    : QDialog(parent), m_devices(devices)
{
    setObjectName(QStringLiteral("dlgScannerChoice"));
    setWindowTitle(QStringLiteral("Select Scanner"));

    // The ampersand gives the label an Alt+S mnemonic, and setBuddy makes that mnemonic move focus
    // to the list.
    auto* label = new QLabel(QStringLiteral("&Scanners connected:"), this);
    lstScanners = new QListWidget(this);
    lstScanners->setObjectName(QStringLiteral("lstScanners"));
    label->setBuddy(lstScanners);
    // A list is not named by its label as a box is.
    lstScanners->setAccessibleName(QStringLiteral("Scanners connected"));
    // Rows are added in the same order as m_devices, which chosenDevice relies on to map a row
    // back to a device.
    for (const ScannerDevice& device : devices)
        lstScanners->addItem(device.description());
    // Making row 0 current selects it, so pressing Select at once picks the first scanner; with an
    // empty list nothing is selected.
    lstScanners->setCurrentRow(0);

    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    // As the default button it takes Enter, accepting the current choice.
    btnSelect->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstScanners, &QListWidget::itemActivated, this, &QDialog::accept);
    // A screen reader may select a scanner without moving the current row: the selection counts.
    connect(lstScanners, &QListWidget::itemSelectionChanged, this,
            [this] { btnSelect->setEnabled(!lstScanners->selectedItems().isEmpty()); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstScanners);
    layout->addLayout(buttons);
    resize(420, 240);
}

bool ScannerChoiceDialog::choose(const QString& deviceName)
{
    // The search goes by name, and the first device with that name wins if names repeat.
    for (int row = 0; row < m_devices.size(); ++row) {
        if (m_devices.at(row).name == deviceName) {
            lstScanners->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

ScannerDevice ScannerChoiceDialog::chosenDevice() const
{
    // The selection, not the current row, is read; with nothing selected the row is -1 and the
    // result is a default ScannerDevice, whose empty name acquirePage treats as a cancel.
    const QList<QListWidgetItem*> selected = lstScanners->selectedItems();
    const int row = selected.isEmpty() ? -1 : lstScanners->row(selected.constFirst());
    return row >= 0 && row < m_devices.size() ? m_devices.at(row) : ScannerDevice();
}
