#pragma once

#include "app/FormWindow.h"

#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Finds courses by two fields, by a phrase in their notes or by a typed statement, and results by
// dog name. It runs no query itself: it leaves the statement in CurrentSQL and reloads the Courses
// window or the performance display window, which open it.
class SearchWindow : public FormWindow
{
    Q_OBJECT

public:
    SearchWindow();

    // The Courses columns both field lists offer, in their order.
    static QStringList searchableFields();

    QLabel* lblSearchFields = nullptr;
    QListWidget* lstSelect1 = nullptr;
    QLabel* lblSelect1 = nullptr;
    QLineEdit* txtSelect1 = nullptr;
    QGroupBox* fraSelect = nullptr;
    QRadioButton* optOr = nullptr;
    QLabel* lblOr = nullptr;
    QRadioButton* optAnd = nullptr;
    QLabel* lblAnd = nullptr;
    QListWidget* lstSelect2 = nullptr;
    QLabel* lblSelect2 = nullptr;
    QLineEdit* txtSelect2 = nullptr;
    QPushButton* cmdSearch1 = nullptr;
    QLabel* lblKeyWords_0 = nullptr;
    QLabel* lblKwInput = nullptr;
    QLineEdit* txtKeywords = nullptr;
    QPushButton* cmdSearch2 = nullptr;
    QLabel* lblSearchDog = nullptr;
    QLineEdit* txtDogName = nullptr;
    QPushButton* cmdSearch3 = nullptr;
    QPlainTextEdit* txtQuery = nullptr;
    QPushButton* cmdSQL = nullptr;

protected:
    void onLoad() override;
    void onUnload() override;

private:
    void buildFieldSearch();
    void buildOtherSearches();
    void connectCommands();

    // Leaves the statement where the next records window and the SQL box find it.
    void handOver(const QString& sql);
    QString selectedField(const QListWidget* list) const;

    void onFieldSearch();
    void onNotesSearch();
    void onDogSearch();
    void onSql();
};
