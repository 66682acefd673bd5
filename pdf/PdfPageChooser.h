#pragma once

#include <QDialog>
#include <QImage>
#include <QList>

class QLabel;
class QListWidget;
class QPushButton;

// The pages of a PDF of several pages, as thumbnails, for the handler to choose the ones that
// become courses: by mouse (Ctrl and Shift add to the choice), or by the arrow keys (Ctrl+arrow
// moves without choosing, Ctrl+Space adds the page, Ctrl+A takes them all), Enter opening them.
class PdfPageChooser : public QDialog
{
    Q_OBJECT

public:
    // thumbnails: one per page, in order.
    PdfPageChooser(const QString& fileName, const QList<QImage>& thumbnails, QWidget* parent);

    // The pages chosen (from 1), in order.
    QList<int> chosenPages() const;

    // The size thumbnails are drawn to fit.
    static QSize thumbnailSize();

    QListWidget* lstPages = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnCancel = nullptr;
};
