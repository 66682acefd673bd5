#pragma once

#include "csv/CsvReader.h"

#include <QDialog>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// Shows the first rows of a CSV file of results, lets the handler choose for each column of the
// file the results column it goes to (the one of the same name at first), names the first refused
// lines and counts the rest, and adds the rows to DogData in one transaction when "Import" is
// pressed, reading the file again. A failure is said here, and the window stays, with nothing added.
class ImportResultsWindow : public QDialog
{
    Q_OBJECT

public:
    // How many rows the preview shows.
    static constexpr int previewRows = 20;
    // How many characters of a value the preview shows: a cell shows no more, and laying out a
    // value of a megabyte would hold the window up for seconds.
    static constexpr int previewLength = 500;
    // How many refused lines the list names; the rest are counted.
    static constexpr int refusedListed = 1000;

    ImportResultsWindow(const QString& path, const CsvTable& table, const QStringList& tableColumns,
                        QWidget* parent = nullptr);

    qint64 rowsAdded() const { return m_added; }

    QVector<QComboBox*> cboColumns; // one for each column of the file
    QTableWidget* grdPreview = nullptr;
    QListWidget* lstRefused = nullptr;
    QCheckBox* chkWithoutRefused = nullptr;
    QLabel* lblSummary = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    QWidget* buildColumnChoice(const QStringList& tableColumns);
    void buildPreview();
    QStringList choice() const;
    void showWhetherImportable();
    void onImport();

    QString m_path;
    CsvTable m_table;
    qint64 m_added = 0;
};
