/*
 * Connects mouse input on the picture box to a SelectionRectangle, draws that selection as a
 * dotted frame, and turns Crop and FlipRotate into one-filter runs of an ImageProcess on the
 * window's picture. An event filter on the box passes each press, move and release to onMouse,
 * which updates the selection and then moves the frame to match. crop and flipRotate both call
 * startEdit, set the filter's numbered properties, call applyEdit and then takeEdit. takeEdit
 * replaces the picture and calls display before either signal is emitted.
 */
#include "imaging/PictureEditor.h"

#include "app/AppError.h"
#include "app/Prompts.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

PictureEditor::PictureEditor(QLabel* pictureBox, ImageFile& picture, std::function<void()> display)
    : QObject(pictureBox), m_box(pictureBox), m_picture(picture), m_display(std::move(display))
{
    // As a child of the box, the frame's geometry is in the box's coordinates, the same ones the
    // mouse positions use.
    m_frame = new QFrame(pictureBox);
    m_frame->setObjectName(QStringLiteral("Selection"));
    m_frame->setStyleSheet(QStringLiteral("QFrame { border: 1px dotted black; background: transparent; }"));
    // The mouse belongs to the picture box also where the rectangle lies.
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame->hide();
    pictureBox->installEventFilter(this);
}

bool PictureEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            onMouse(event);
            // Returning true keeps these mouse events from ever reaching the QLabel itself.
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PictureEditor::onMouse(QEvent* event)
{
    const QPointF point = static_cast<QMouseEvent*>(event)->position();
    // press is only told whether a picture exists; move and release get its size in pixels.
    const QSize picture(m_picture.width(), m_picture.height());
    if (event->type() == QEvent::MouseButtonPress)
        m_selection.press(point, !m_picture.isNull());
    else if (event->type() == QEvent::MouseMove)
        m_selection.move(point, picture);
    else
        m_selection.release(point, picture);
    showSelection();
}

void PictureEditor::showSelection()
{
    m_frame->setGeometry(m_selection.shape());
    m_frame->setVisible(m_selection.isShown());
}

ImageFilter& PictureEditor::startEdit(const QString& filterName)
{
    // Filters are numbered from 1, so removing the first until none remain empties the process and
    // each edit runs only its own filter.
    while (m_process.filterCount() > 0)
        m_process.removeFilter(1);
    return m_process.addFilter(filterName);
}

std::optional<ImageFile> PictureEditor::applyEdit()
{
    return m_process.apply(m_picture);
}

bool PictureEditor::takeEdit(const std::optional<ImageFile>& result, const QString& failure)
{
    if (!result) {
        Prompts::message(m_box->window(), failure);
        return false;
    }
    ImageFile edited = *result;
    // The active frame is carried over only when the frame count did not change, and an error
    // while setting it is skipped.
    if (edited.frameCount() == m_picture.frameCount())
        skipOnError([&] { edited.setActiveFrame(m_picture.activeFrame()); });
    m_picture = edited;
    m_display();
    return true;
}

void PictureEditor::crop()
{
    if (m_picture.isNull() || !m_selection.isShown())
        return;
    // The frame is hidden before the edit, so it is gone whether or not the crop succeeds.
    m_selection.hide();
    showSelection();
    const QMargins cut = m_selection.cropMargins(QSize(m_picture.width(), m_picture.height()));
    ImageFilter& filter = startEdit(QStringLiteral("Crop"));
    // Properties 1 to 4 are the left, top, right and bottom margins, in the picture's pixels.
    filter.setProperty(1, cut.left());
    filter.setProperty(2, cut.top());
    filter.setProperty(3, cut.right());
    filter.setProperty(4, cut.bottom());
    if (takeEdit(applyEdit(), QStringLiteral("Failed to Crop")))
        Q_EMIT cropped(cut);
}

void PictureEditor::flipRotate(int angle, bool horizontally, bool vertically)
{
    if (m_picture.isNull())
        return;
    ImageFilter& filter = startEdit(QStringLiteral("RotateFlip"));
    filter.setProperty(1, angle);
    // The flip properties are set only when wanted; the filter is new, so an unset one keeps its
    // default.
    if (horizontally)
        filter.setProperty(2, true);
    if (vertically)
        filter.setProperty(3, true);
    if (takeEdit(applyEdit(), QStringLiteral("Failed to FlipRotate")))
        Q_EMIT turned(angle, horizontally, vertically);
}
