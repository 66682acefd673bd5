/*
 * Runs one scan with a Scanner, letting the user choose source, mode, resolution and page area.
 * Refilling the boxes from the device is repeated after every change of source or mode and after a
 * setting is refused. startScan applies resolution and area, then runs scanPage on a pool thread
 * through QtConcurrent. The worker writes m_progress, an atomic that a timer reads for the
 * progress bar. Cancel only asks the scanner to stop; scanEnded, run when the worker's future
 * finishes, chooses among accept, reject and Failed.
 */
#include "imaging/ScanDialog.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "imaging/Scanner.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// Course maps are drawn in colour, and most are printed on one of these sheets.
const QString colourMode = QStringLiteral("Color");
// Chosen on the first filling when the device offers it; otherwise the device's own resolution is
// kept.
constexpr int preferredResolution = 300;

struct PageSize
{
    const char* name;
    double width;  // millimetres
    double height;
};

// Offered only when they fit the scanner's bed.
const PageSize pageSizes[] = {
    {"A4", 210, 297}, {"US Letter", 215.9, 279.4}, {"US Legal", 215.9, 355.6}, {"A5", 148, 210}, {"A6", 105, 148},
};

// Scanners state their bed to the millimetre or so; a sheet that size still fits.
constexpr double fitTolerance = 1.0;

// How often the progress bar rereads m_progress during a scan.
constexpr int progressInterval = 100; // ms

// Offers the texts and chooses wanted, or else the first; a box without choices says so.
void offerTexts(QComboBox* box, const QStringList& texts, const QString& wanted)
{
    box->clear();
    box->addItems(texts);
    // findText gives -1 when wanted is absent, so the first text is chosen. The placeholder added
    // to an empty box becomes its current item and carries no data.
    box->setCurrentIndex(qMax(0, box->findText(wanted)));
    if (texts.isEmpty())
        box->addItem(QStringLiteral("As the scanner sets it"));
}

}

ScanDialog::ScanDialog(Scanner& scanner, QWidget* parent)
    : QDialog(parent), m_scanner(scanner)
{
    setObjectName(QStringLiteral("dlgScan"));
    setWindowTitle(QStringLiteral("Scan with %1").arg(scanner.device().description()));
    buildControls();

    // Colour is set before the first filling so the boxes show what the device offers in that
    // mode.
    if (m_scanner.modes().contains(colourMode) && m_scanner.mode() != colourMode)
        skipOnError([this] { m_scanner.setMode(colourMode); });
    offerChoices();

    // These setters are reached only by the user's choices, because offerChoices blocks these
    // boxes' signals while it refills them.
    connect(cboSource, &QComboBox::currentIndexChanged, this,
            [this] { chooseSourceOrMode(&Scanner::setSource, cboSource->currentText()); });
    connect(cboMode, &QComboBox::currentIndexChanged, this,
            [this] { chooseSourceOrMode(&Scanner::setMode, cboMode->currentText()); });
    connect(btnScan, &QPushButton::clicked, this, &ScanDialog::startScan);
    connect(btnCancel, &QPushButton::clicked, this, &ScanDialog::reject);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ScanDialog::scanEnded);
    m_progressTimer.setInterval(progressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &ScanDialog::showProgress);
}

ScanDialog::~ScanDialog()
{
    // The worker uses m_scanner and a pointer to m_progress, so the dialog must outlive it.
    if (m_watcher.isRunning()) {
        m_scanner.cancel();
        m_watcher.waitForFinished();
    }
}

void ScanDialog::buildControls()
{
    auto box = [this](const char* name, const char* choices) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        combo->view()->setAccessibleName(QString::fromLatin1(choices));
        return combo;
    };
    cboSource = box("cboSource", "Paper sources");
    cboMode = box("cboMode", "Colour modes");
    cboResolution = box("cboResolution", "Resolutions");
    cboPageSize = box("cboPageSize", "Page sizes");
    prgScan = new QProgressBar(this);
    prgScan->setObjectName(QStringLiteral("prgScan"));
    prgScan->setRange(0, 100);
    prgScan->setValue(0);
    lblState = new QLabel(QStringLiteral("Choose the settings and press Scan."), this);
    lblState->setObjectName(QStringLiteral("lblState"));

    auto* settings = new QFormLayout;
    settings->addRow(QStringLiteral("Paper &source:"), cboSource);
    settings->addRow(QStringLiteral("Colour &mode:"), cboMode);
    settings->addRow(QStringLiteral("&Resolution:"), cboResolution);
    settings->addRow(QStringLiteral("&Page size:"), cboPageSize);
    settings->addRow(QStringLiteral("Progress:"), prgScan);

    btnScan = new QPushButton(QStringLiteral("Scan"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    btnScan->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnScan);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addWidget(lblState);
    layout->addLayout(buttons);
    setMinimumWidth(460);
}

void ScanDialog::offerChoices()
{
    // Keeps the user's resolution across a refill. On the first filling, or with the placeholder,
    // there is no data, so 300 is wanted.
    const QVariant wantedResolution =
        cboResolution->currentData().isValid() ? cboResolution->currentData() : QVariant(preferredResolution);
    const QString wantedPageSize = cboPageSize->currentText();
    // Refilling would otherwise fire currentIndexChanged, call the setter again and re-enter this
    // method.
    const QSignalBlocker quietSource(cboSource);
    const QSignalBlocker quietMode(cboMode);

    offerTexts(cboSource, m_scanner.sources(), m_scanner.source());
    offerTexts(cboMode, m_scanner.modes(), m_scanner.mode());

    cboResolution->clear();
    for (int dpi : m_scanner.resolutions())
        cboResolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    int resolution = cboResolution->findData(wantedResolution);
    // Falls back to the device's current resolution, then to the first one offered.
    if (resolution < 0)
        resolution = cboResolution->findData(m_scanner.resolution());
    cboResolution->setCurrentIndex(qMax(0, resolution));
    if (cboResolution->count() == 0)
        cboResolution->addItem(QStringLiteral("As the scanner sets it"));

    cboPageSize->clear();
    const QRectF largest = m_scanner.largestArea();
    if (!largest.isEmpty()) {
        cboPageSize->addItem(QStringLiteral("Whole scan area (%1 x %2 mm)")
                                 .arg(QString::number(largest.width()), QString::number(largest.height())),
                             largest);
        for (const PageSize& size : pageSizes) {
            // With a bed 215 mm wide, US Letter at 215.9 mm still fits within 216. The
            // intersection below then trims it to 215.
            if (size.width > largest.width() + fitTolerance || size.height > largest.height() + fitTolerance)
                continue;
            // Each sheet is placed at the bed's top-left corner.
            const QRectF sheet = QRectF(largest.topLeft(), QSizeF(size.width, size.height)).intersected(largest);
            cboPageSize->addItem(QStringLiteral("%1 (%2 x %3 mm)")
                                     .arg(QString::fromLatin1(size.name), QString::number(size.width),
                                          QString::number(size.height)),
                                 sheet);
        }
    }
    // Matched by text, so a size is kept only while its label, dimensions included, is offered
    // again.
    cboPageSize->setCurrentIndex(qMax(0, cboPageSize->findText(wantedPageSize)));
    if (cboPageSize->count() == 0)
        cboPageSize->addItem(QStringLiteral("As the scanner sets it"));

    // A box with one choice, the placeholder included, is only shown.
    for (QComboBox* box : {cboSource, cboMode, cboResolution, cboPageSize})
        box->setEnabled(box->count() > 1);
}

// The member pointer lets one handler serve both source and mode. A refused value is reported, and
// the refill then shows what the device really has set.
void ScanDialog::chooseSourceOrMode(void (Scanner::*set)(const QString&), const QString& value)
{
    try {
        (m_scanner.*set)(value);
    } catch (const AppError& error) {
        Prompts::message(this, error.description());
    }
    // What the device offers can change with the source or mode.
    offerChoices();
}

void ScanDialog::startScan()
{
    if (m_scanning)
        return;
    try {
        // The placeholder has no data, so the device's own setting is left as it is.
        if (cboResolution->currentData().isValid())
            m_scanner.setResolution(cboResolution->currentData().toInt());
        if (cboPageSize->currentData().isValid())
            m_scanner.setArea(cboPageSize->currentData().toRectF());
    } catch (const AppError& error) {
        Prompts::message(this, error.description());
        // A refused setting is reported and the boxes show the device's state again; no scan
        // starts.
        offerChoices();
        return;
    }
    // Cancel stays enabled so the scan can be stopped.
    for (QWidget* control : std::initializer_list<QWidget*>{cboSource, cboMode, cboResolution, cboPageSize, btnScan})
        control->setEnabled(false);
    m_progress = 0;
    m_scanning = true;
    showProgress();

    // The worker takes plain pointers, not this, and touches no widget.
    Scanner* scanner = &m_scanner;
    std::atomic<double>* progress = &m_progress;
    m_watcher.setFuture(QtConcurrent::run([scanner, progress]() -> Result {
        try {
            return {scanner->scanPage(progress), QString()};
        } catch (const AppError& error) {
            return {QImage(), error.description()};
        } catch (const std::bad_alloc&) {
            return {QImage(), QStringLiteral("There is not enough memory for this scan. Choose a lower resolution or "
                                             "a smaller page size.")};
        }
    }));
    m_progressTimer.start();
}

void ScanDialog::showProgress()
{
    if (m_cancelling)
        return;
    const double part = m_progress;
    // A negative progress puts the bar into its busy state.
    if (part < 0) {
        prgScan->setRange(0, 0); // the page's length is known only at its end
        lblState->setText(QStringLiteral("Scanning..."));
        return;
    }
    prgScan->setRange(0, 100);
    // A fraction of 0.425 shows as 42%.
    prgScan->setValue(int(part * 100));
    lblState->setText(QStringLiteral("Scanning... %1%").arg(prgScan->value()));
}

void ScanDialog::reject()
{
    if (!m_scanning) {
        QDialog::reject();
        return;
    }
    // Further presses while stopping do nothing more; the dialog stays open until the worker
    // returns.
    if (!m_cancelling) {
        m_cancelling = true;
        m_scanner.cancel();
        btnCancel->setEnabled(false);
        lblState->setText(QStringLiteral("Stopping the scan..."));
    }
    // The dialog ends once the device has stopped (scanEnded).
}

void ScanDialog::scanEnded()
{
    m_progressTimer.stop();
    m_scanning = false;
    const Result result = m_watcher.result();
    m_watcher.setFuture(QFuture<Result>()); // the page is the dialog's alone from here
    // A null page without a reason is treated like a cancelled scan.
    if (m_cancelling || (result.page.isNull() && result.failure.isEmpty())) {
        QDialog::reject();
    } else if (!result.failure.isEmpty()) {
        m_failure = result.failure;
        // exec() returns Failed, and failure() holds the reason.
        done(Failed);
    } else {
        m_page = result.page;
        prgScan->setRange(0, 100);
        prgScan->setValue(100);
        accept();
    }
}

QImage ScanDialog::takePage()
{
    // Leaves the dialog's copy null, so a second call returns a null image.
    return std::exchange(m_page, QImage());
}
