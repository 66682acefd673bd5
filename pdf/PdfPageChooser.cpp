/*
 * Builds a dialog that shows one thumbnail per page of a PDF in an icon list and reports which
 * pages were picked. The constructor fills the list in page order, so a row's index plus one is
 * its page number, which chosenPages relies on. thumbnailSize sets the list's icon size here and
 * is also the box the opener draws thumbnails to fit. Open, or activating a page, accepts the
 * dialog.
 */
#include "pdf/PdfPageChooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

PdfPageChooser::PdfPageChooser(const QString& fileName, const QList<QImage>& thumbnails, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPdfPages"));
    setWindowTitle(QStringLiteral("Choose Pages"));

    // The count is the number of thumbnails given, one per page; the & makes P the mnemonic that
    // moves the focus to the list through the buddy set below.
    auto* label = new QLabel(QStringLiteral("%1 has %2 pages. Choose the &pages to open as courses:")
                                 .arg(fileName)
                                 .arg(thumbnails.size()),
                             this);
    label->setWordWrap(true);
    lstPages = new QListWidget(this);
    lstPages->setObjectName(QStringLiteral("lstPages"));
    label->setBuddy(lstPages);
    // A list is not named by its label as a box is.
    lstPages->setAccessibleName(QStringLiteral("Pages"));
    // The description is the label's text without the & marker, so it reads as the label shows it.
    lstPages->setAccessibleDescription(label->text().remove(QLatin1Char('&')));
    lstPages->setViewMode(QListView::IconMode);
    lstPages->setIconSize(thumbnailSize());
    lstPages->setResizeMode(QListView::Adjust);
    lstPages->setMovement(QListView::Static);
    lstPages->setSpacing(6);
    lstPages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (qsizetype i = 0; i < thumbnails.size(); ++i) {
        const QString name = QStringLiteral("Page %1").arg(i + 1);
        // Row i shows page i + 1, and the accessible text repeats that name so each icon is
        // announced by its page.
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumbnails.at(i))), name, lstPages);
        item->setData(Qt::AccessibleTextRole, name);
    }
    lstPages->setCurrentRow(0);

    btnOpen = new QPushButton(QStringLiteral("Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOpen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a page accepts at once, with whatever pages are selected then.
    connect(lstPages, &QListWidget::itemActivated, this, &QDialog::accept);
    // Open is enabled only while a page is selected, but activation can still accept, so callers
    // check for an empty choice too.
    connect(lstPages, &QListWidget::itemSelectionChanged, this,
            [this] { btnOpen->setEnabled(!lstPages->selectedItems().isEmpty()); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstPages, 1);
    layout->addLayout(buttons);
    resize(640, 480);
}

// Walks the rows top to bottom, so the numbers come out ascending whatever order they were picked
// in: rows 2 and 0 selected give {1, 3}.
QList<int> PdfPageChooser::chosenPages() const
{
    QList<int> pages;
    for (int row = 0; row < lstPages->count(); ++row) {
        if (lstPages->item(row)->isSelected())
            pages << row + 1;
    }
    return pages;
}

QSize PdfPageChooser::thumbnailSize()
{
    return QSize(120, 160);
}
