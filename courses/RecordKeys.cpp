/*
 * Maps a navigation key and its modifiers to the record move it asks for; Escape closes.
 */
#include "courses/RecordKeys.h"

RecordKey recordKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl must be held without Shift or Alt: Ctrl+Up goes to the first row, while Ctrl+Shift+Up
    // goes only to the previous one.
    const bool ctrlAlone = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Escape:
        return RecordKey::Close;
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        return ctrlAlone ? RecordKey::First : RecordKey::Previous;
    case Qt::Key_Home:
        return RecordKey::First;
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        return ctrlAlone ? RecordKey::Last : RecordKey::Next;
    case Qt::Key_End:
        return RecordKey::Last;
    default:
        return RecordKey::None;
    }
}
