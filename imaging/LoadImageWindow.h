#pragma once

#include "app/FormWindow.h"
#include "imaging/EditedSource.h"
#include "imaging/ImageFile.h"
#include "imaging/PictureEditor.h"

#include <optional>

class CornerHandles;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Where a course picture is prepared before it becomes a course: the picture that arrived in
// "SaveImage.jpg" is scaled to fit, then the user drags a selection over it, crops, turns and
// flips it, pans over a page of several courses, and saves it as a course ("Save",
// "Save Multiple"). The set-up depends on how the picture was captured (ImageSource).
class LoadImageWindow : public FormWindow
{
    Q_OBJECT

public:
    LoadImageWindow();

    // Shows WorkImage pixel for pixel from Picture1's top-left corner; nothing without a picture.
    void ShowWorkImage();

    // The edit image process with one new filter in it, for the caller to set its properties;
    // the filter before it is removed.
    ImageFilter& startEdit(const QString& filterName) { return m_editor->startEdit(filterName); }
    // WorkImage after the edit's filter; none, with the reason in editFailure(), when it fails.
    std::optional<ImageFile> applyEdit() { return m_editor->applyEdit(); }
    QString editFailure() const { return m_editor->editFailure(); }

    const SelectionRectangle& selection() const { return m_editor->selection(); }
    // The picture WorkImage was scaled from, with WorkImage's edits followed on it; none when
    // WorkImage was not made from a picture file (a scan into this window, a failed load).
    const EditedSource& source() const { return m_source; }
    // A picture shown here that was drawn smaller from a larger source, which is drawn again when
    // it is wanted at Save (a PDF page): that source in place of the working copy WorkImage was
    // loaded from, its edits followed from now on.
    void setSource(EditedSource source) { m_source = std::move(source); }

    // The most a loaded picture is shown at, in pixels, as the settings scale it; an invalid size
    // when it is shown at its own size.
    static QSize shownPictureBox();

    // The picture being edited; null when there is none.
    ImageFile WorkImage;

    QLabel* Picture1 = nullptr;
    QFrame* Selection = nullptr;
    QPushButton* btnScan = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1_0 = nullptr;
    QRadioButton* Option1_2 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* chkHorizontal = nullptr;
    QCheckBox* chkVertical = nullptr;
    QPushButton* btnFlipRotate = nullptr;
    QPushButton* btnCrop = nullptr;
    QPushButton* btnSaveCont = nullptr;
    QPushButton* btnSaveStore = nullptr;
    QPushButton* cmdTopLeft = nullptr;
    QPushButton* cmdTop = nullptr;
    QPushButton* cmdTopRight = nullptr;
    QPushButton* cmdBottom = nullptr;
    QPushButton* cmdBotLeft = nullptr;
    QPushButton* cmdBotRight = nullptr;
    // A photo of a sheet made straight: the first press finds the sheet's corners and shows them
    // as handles, the second warps the sheet flat between them.
    QPushButton* btnStraighten = nullptr;
    QCheckBox* chkEvenLight = nullptr;
    // Says "none found" when the photo shows no sheet.
    QLabel* lblSheet = nullptr;
    CornerHandles* Corners = nullptr;

protected:
    void onLoad() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildPanningButtons();
    void setUp();
    void preparePicture();
    static QString sourceName();

    // Picture1 follows the window's size, from where it stands now.
    void fitPictureBoxToWindow();
    // Resizes the window (twips) and fits Picture1 to it at once, before Picture1 moves on.
    void resizeWindow(int widthTwips, int heightTwips);
    struct Panning;
    void pan(const Panning& panning);
    // A scan in place of WorkImage.
    void onScan();
    void onStraighten();

    // The selection, Crop and FlipRotate over Picture1, on WorkImage.
    PictureEditor* m_editor = nullptr;
    EditedSource m_source;
    QPoint m_pictureHome;   // Picture1's designed place, in pixels
    QSize m_fittedFor;      // the window size Picture1 was last fitted to
};
