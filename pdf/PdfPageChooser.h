#pragma once

#include <QDialog>
#include <QImage>
#include <QList>

class QLabel;
class QListWidget;
class QPushButton;

// The pages of a PDF of several pages, as thumbnails, for the handler to choose the one that
// becomes a course: by mouse, or by the arrow keys, Enter opening it.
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
