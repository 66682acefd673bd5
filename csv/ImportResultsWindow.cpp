/*
 * Shows a CSV file that has been read, before its results are added: a choice of results column
 * for each file column, the first rows, the refused lines, and a summary saying whether Import may
 * run. The constructor builds the widgets from the CsvTable. After that, every change of a column
 * choice or of the refused-lines check box recomputes the summary and the Import button through
 * showWhetherImportable. Import opens the course database and hands the path, the table and the
 * current choice to ResultsImport::add. The window closes accepted only when that call returns,
 * and it stays open after any error.
 */
#include "csv/ImportResultsWindow.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "courses/CourseDatabase.h"
#include "courses/StatementProgress.h"
#include "csv/ResultsImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The first item of every column box carries an empty text as its data, so choice() gives an empty
// name for a column left out.
const QString leftOut = QStringLiteral("(leave out)");

// A name from the file shown as it is: an & in it is no access key.
QString shownAsIs(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString columnCaption(const QStringList& header, int column)
{
    // A blank name is shown by its position counted from 1, so the column at index 2 becomes
    // "Column 3".
    const QString name = header.at(column).trimmed();
    return name.isEmpty() ? QStringLiteral("Column %1").arg(column + 1) : name;
}

}

ImportResultsWindow::ImportResultsWindow(const QString& path, const CsvTable& table, const QStringList& tableColumns,
                                         QWidget* parent)
    : QDialog(parent)
    , m_path(path)
    , m_table(table)
{
    setObjectName(QStringLiteral("dlgImportResults"));
    setWindowTitle(QStringLiteral("Import Results"));

    auto* layout = new QVBoxLayout(this);
    auto* from = new QLabel(QStringLiteral("From %1").arg(QDir::toNativeSeparators(path)), this);
    // Plain text, so a path that looks like markup is shown as written.
    from->setTextFormat(Qt::PlainText);
    layout->addWidget(from);

    layout->addWidget(new QLabel(QStringLiteral("Each column of the file goes to the results column chosen beside it:"),
                                 this));
    // The stretch factors 2, 3 and 1 share spare height among the column choice, the preview and
    // the refused list.
    layout->addWidget(buildColumnChoice(tableColumns), 2);

    auto* previewLabel = new QLabel(QStringLiteral("&First rows of the file:"), this);
    layout->addWidget(previewLabel);
    buildPreview();
    previewLabel->setBuddy(grdPreview);
    // A view is not named by its label of itself.
    grdPreview->setAccessibleName(QStringLiteral("First rows of the file"));
    layout->addWidget(grdPreview, 3);

    auto* refusedLabel = new QLabel(QStringLiteral("&Refused lines, which are not imported:"), this);
    lstRefused = new QListWidget(this);
    lstRefused->setObjectName(QStringLiteral("lstRefused"));
    refusedLabel->setBuddy(lstRefused);
    lstRefused->setAccessibleName(QStringLiteral("Refused lines, which are not imported"));
    for (const CsvRefusal& refusal : qAsConst(m_table.refused))
        lstRefused->addItem(QStringLiteral("Line %1: %2").arg(refusal.line).arg(refusal.reason));
    // The reader kept only the first refused lines; the rest are summed up in one item. For
    // example, 130 refused with 100 listed adds "... and 30 more lines.".
    const qint64 unlisted = m_table.refusedCount - m_table.refused.size();
    if (unlisted > 0)
        lstRefused->addItem(unlisted == 1 ? QStringLiteral("... and 1 more line.")
                                          : QStringLiteral("... and %L1 more lines.").arg(unlisted));
    chkWithoutRefused = new QCheckBox(QStringLiteral("Import the other rows &without the refused lines"), this);
    chkWithoutRefused->setObjectName(QStringLiteral("chkWithoutRefused"));
    layout->addWidget(refusedLabel);
    layout->addWidget(lstRefused, 1);
    layout->addWidget(chkWithoutRefused);
    // The whole refused part, check box included, is hidden when no line was refused, and the
    // check box then has no effect on the Import button.
    const bool anyRefused = m_table.refusedCount > 0;
    refusedLabel->setVisible(anyRefused);
    lstRefused->setVisible(anyRefused);
    chkWithoutRefused->setVisible(anyRefused);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    layout->addWidget(lblSummary);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdImport = new QPushButton(QStringLiteral("&Import"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    connect(cmdImport, &QPushButton::clicked, this, &ImportResultsWindow::onImport);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkWithoutRefused, &QCheckBox::toggled, this, &ImportResultsWindow::showWhetherImportable);
    for (QComboBox* box : qAsConst(cboColumns))
        connect(box, &QComboBox::currentIndexChanged, this, &ImportResultsWindow::showWhetherImportable);
    // Called once here so that the summary and the Import button are correct before any change is
    // made.
    showWhetherImportable();
    resize(760, 640);
}

QWidget* ImportResultsWindow::buildColumnChoice(const QStringList& tableColumns)
{
    auto* area = new QScrollArea(this);
    area->setAccessibleName(QStringLiteral("Columns of the file"));
    area->setWidgetResizable(true);
    auto* inside = new QWidget(area);
    auto* form = new QFormLayout(inside);
    // matches is indexed by file column. Each box starts on its match, or on leave out when
    // findData finds none (-1, raised to 0 by qMax).
    const QStringList matches = ResultsImport::matchingColumns(m_table.header, tableColumns);
    for (int column = 0; column < m_table.header.size(); ++column) {
        auto* box = new QComboBox(inside);
        box->setObjectName(QStringLiteral("cboColumn_%1").arg(column));
        box->addItem(leftOut, QString());
        for (const QString& tableColumn : tableColumns)
            box->addItem(tableColumn, tableColumn);
        box->setCurrentIndex(qMax(0, box->findData(matches.at(column))));
        auto* label = new QLabel(shownAsIs(columnCaption(m_table.header, column)) + QLatin1Char(':'), inside);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(box);
        form->addRow(label, box);
        cboColumns << box;
    }
    area->setWidget(inside);
    return area;
}

void ImportResultsWindow::buildPreview()
{
    // The reader already kept at most the rows asked for and cut long values with an ellipsis.
    // Each preview row is headed by the file line it starts on, so a row holding a quoted line
    // break shows the number of its first line.
    const int shown = int(qMin<qsizetype>(previewRows, m_table.rows.size()));
    grdPreview = new QTableWidget(shown, int(m_table.header.size()), this);
    grdPreview->setObjectName(QStringLiteral("grdPreview"));
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headings;
    for (int column = 0; column < m_table.header.size(); ++column)
        headings << columnCaption(m_table.header, column);
    grdPreview->setHorizontalHeaderLabels(headings);
    for (int row = 0; row < shown; ++row) {
        const CsvRow& csvRow = m_table.rows.at(row);
        grdPreview->setVerticalHeaderItem(row, new QTableWidgetItem(QStringLiteral("Line %1").arg(csvRow.line)));
        for (int column = 0; column < csvRow.values.size(); ++column)
            grdPreview->setItem(row, column, new QTableWidgetItem(csvRow.values.at(column).toString()));
    }
}

QStringList ImportResultsWindow::choice() const
{
    QStringList columns;
    // One entry per file column, in the file's order: the chosen results column, or an empty text
    // for a column left out.
    for (const QComboBox* box : cboColumns)
        columns << box->currentData().toString();
    return columns;
}

void ImportResultsWindow::showWhetherImportable()
{
    const qint64 rows = m_table.rowCount;
    const qint64 refused = m_table.refusedCount;
    QString summary = rows == 1 ? QStringLiteral("1 row can be imported.")
                                : QStringLiteral("%L1 rows can be imported.").arg(rows);
    if (refused > 0)
        summary += (refused == 1 ? QStringLiteral(" 1 line is refused") : QStringLiteral(" %L1 lines are refused")
                                                                               .arg(refused))
            + QStringLiteral(": nothing is imported unless you choose to import the other rows without them.");
    // ResultsImport judges the mapping; any fault it gives is added to the summary and keeps
    // Import disabled.
    const QString fault = ResultsImport::faultOfChoice(choice(), m_table.header);
    if (!fault.isEmpty())
        summary += QLatin1Char(' ') + fault;
    lblSummary->setText(summary);
    // Import needs at least one row, a choice without fault, and the check box ticked whenever any
    // line is refused. For example, 50 rows with 2 refused stay disabled until the box is ticked.
    cmdImport->setEnabled(rows > 0 && fault.isEmpty() && (refused == 0 || chkWithoutRefused->isChecked()));
}

void ImportResultsWindow::onImport()
{
    const QString title = QStringLiteral("Import Results");
    try {
        CourseDatabase database;
        database.open();
        QSqlDatabase db = database.database();
        StatementProgress progress(QStringLiteral("Importing Results"),
                                   QStringLiteral("Adding the results: %L1 so far."));
        // The database and the progress window live only inside this try block, so both are
        // destroyed before accept().
        m_added = ResultsImport::add(db, m_path, m_table, choice(), progress.callback());
    } catch (const AppError& error) {
        // A stop from the progress window shows no message. Any other error is shown, and the
        // window stays open with the same choice either way.
        if (error.number() != ResultsImport::ImportStopped)
            Prompts::message(this, error.description(), title);
        return;
    }
    accept();
}
