#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <QTimer>

#include <atomic>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class Scanner;

// One scan with the chosen scanner: the settings a person makes (paper source, colour mode,
// resolution, page size, as the device offers them), then the page is read on a thread of its
// own while a progress bar shows how far it has come and Cancel stops it. The dialog ends
// accepted with the page, rejected when cancelled, or with Failed and the reason.
class ScanDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Failed = 2;

    ScanDialog(Scanner& scanner, QWidget* parent);
    ~ScanDialog() override;

    bool isScanning() const { return m_scanning; }
    // The page read; null unless the dialog was accepted.
    QImage takePage();
    // Why the scan failed, in plain words.
    QString failure() const { return m_failure; }

    QComboBox* cboSource = nullptr;
    QComboBox* cboMode = nullptr;
    QComboBox* cboResolution = nullptr;
    QComboBox* cboPageSize = nullptr;
    QLabel* lblState = nullptr;
    QProgressBar* prgScan = nullptr;
    QPushButton* btnScan = nullptr;
    QPushButton* btnCancel = nullptr;

public Q_SLOTS:
    // Cancel, Escape and the close box: a scan under way is stopped first.
    void reject() override;

private:
    struct Result
    {
        QImage page;
        QString failure;
    };

    void buildControls();
    // Fills the boxes from what the device offers and has set now, keeping the user's choices.
    void offerChoices();
    void chooseSourceOrMode(void (Scanner::*set)(const QString&), const QString& value);
    void startScan();
    void showProgress();
    void scanEnded();

    Scanner& m_scanner;
    QFutureWatcher<Result> m_watcher;
    std::atomic<double> m_progress{0};
    QTimer m_progressTimer;
    bool m_scanning = false;
    bool m_cancelling = false;
    QImage m_page;
    QString m_failure;
};
