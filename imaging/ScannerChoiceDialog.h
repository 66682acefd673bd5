#pragma once

#include "imaging/Scanner.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// The scanners connected, for the user to pick the one to scan with.
class ScannerChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    ScannerChoiceDialog(const QList<ScannerDevice>& devices, QWidget* parent);

    // Marks the scanner with this name as the one chosen; false when it is not in the list.
    bool choose(const QString& deviceName);
    // The scanner selected; a device without a name when none is.
    ScannerDevice chosenDevice() const;

    QListWidget* lstScanners = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QList<ScannerDevice> m_devices;
};
