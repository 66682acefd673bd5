#pragma once

#include "app/FormWindow.h"
#include "imaging/EditedSource.h"
#include "imaging/ImageFile.h"
#include "imaging/PictureEditor.h"

#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollBar;

// Prints the picture of the course on show in the Courses window on one landscape page, after
// the user has cropped, turned or flipped it here, or hands the stored picture file to the
// desktop's picture viewer. Where the course is kept at full resolution too, the page is printed
// from that picture, with the same edits. The edits live in this window only: the stored picture
// and the course are never changed. The window keeps the picture it loaded until it is closed.
class PrintCourseWindow : public FormWindow
{
    Q_OBJECT

public:
    PrintCourseWindow();
    ~PrintCourseWindow() override;

    // The picture on show, with this window's edits; null when the course's could not be loaded.
    const ImageFile& picture() const { return m_picture; }
    const SelectionRectangle& selection() const { return m_editor->selection(); }
    // The course's picture file as the window found it when it loaded.
    QString imagePath() const { return m_imagePath; }
    // The course's full-resolution picture with this window's edits followed on it; none when the
    // course has none, and the picture on show is printed.
    const EditedSource& fullResolution() const { return m_fullResolution; }

    QPushButton* btnPrint = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1_0 = nullptr;
    QRadioButton* Option1_1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* chkHorizontal = nullptr;
    QCheckBox* chkVertical = nullptr;
    QPushButton* btnFlipRotate = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QPushButton* btnCrop = nullptr;
    QPushButton* btnGrid = nullptr;
    QPushButton* btnNoGrid = nullptr;
    QPushButton* cmdPictureViewer = nullptr;
    QLabel* Picture1 = nullptr;
    QFrame* Selection = nullptr;

protected:
    // Loads the current course's picture; AppError, for the opener to report, when it cannot.
    void onLoad() override;

private:
    void buildControls();
    // Shows the picture pixel for pixel, Picture1 taking its size, and the frame selector for a
    // picture of several frames.
    void display();
    void onFrameChosen(int frame);
    void onPrint();
    // The picture to print at printSize (twips): the full-resolution picture, edited as the one on
    // show, read at the printer's pixels, where there is one that can still be read.
    ImageFile pictureToPrint(const QSizeF& printSize) const;
    void onPictureViewer();
    // While printing, the editing controls are out of sight and the window is white.
    void showAsPrinting(bool printing);

    ImageFile m_picture;
    QString m_imagePath;
    EditedSource m_fullResolution;
    PictureEditor* m_editor = nullptr;
    // Made at the first print, and kept so that the next one offers the same printer.
    std::unique_ptr<QPrinter> m_printer;
    bool m_printing = false;
};
