#pragma once

#include "imaging/ImageFile.h"
#include "imaging/ImageProcess.h"
#include "imaging/SelectionRectangle.h"

#include <QMargins>
#include <QObject>

#include <functional>
#include <optional>

class QFrame;
class QLabel;

// The editing a picture window offers over its picture box (Picture1): a selection rectangle
// dragged with any mouse button, Crop to it and FlipRotate. It works on the window's picture,
// which an edit replaces (carrying the active frame over) before the window shows it again.
// Without a picture the mouse selects nothing and Crop and FlipRotate do nothing.
class PictureEditor : public QObject
{
    Q_OBJECT

public:
    // picture is the window's own; display shows it again after an edit.
    PictureEditor(QLabel* pictureBox, ImageFile& picture, std::function<void()> display);

    // The dotted rectangle ("Selection") inside the picture box, hidden at start.
    QFrame* selectionFrame() const { return m_frame; }
    SelectionRectangle& selection() { return m_selection; }
    const SelectionRectangle& selection() const { return m_selection; }

    // The edit image process with one new filter in it, for the caller to set its properties;
    // the filter before it is removed.
    ImageFilter& startEdit(const QString& filterName);
    // The picture after the edit's filter; none, with the reason in editFailure(), when it fails.
    std::optional<ImageFile> applyEdit();
    QString editFailure() const { return m_process.lastError(); }

    // Cuts the picture to the rectangle shown, and hides it; nothing when none is shown.
    void crop();
    // Turns the picture clockwise by 0 or 90 degrees, then flips it; the rectangle stays.
    void flipRotate(int angle, bool horizontally, bool vertically);

Q_SIGNALS:
    // After a crop has replaced the picture: the margins cut off, in the pixels of the picture before.
    void cropped(const QMargins& margins);
    // After a turn and flips have replaced the picture.
    void turned(int angle, bool horizontally, bool vertically);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onMouse(QEvent* event);
    void showSelection();
    // Puts an edit's result in place of the picture, or says the edit failed; whether it took it.
    bool takeEdit(const std::optional<ImageFile>& result, const QString& failure);

    QLabel* m_box;
    QFrame* m_frame;
    ImageFile& m_picture;
    std::function<void()> m_display;
    ImageProcess m_process;
    SelectionRectangle m_selection;
};
