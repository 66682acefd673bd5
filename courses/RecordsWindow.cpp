/*
 * Maps a key through recordKeyFor to closing or to the subclass's first, previous, next or last
 * move, and reports whether that key had a command.
 */
#include "courses/RecordsWindow.h"

#include "courses/RecordKeys.h"

bool RecordsWindow::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // While a row is being added or edited no key is a command here, so Escape or the arrows do
    // not close the window or move.
    if (isAddingOrEditing())
        return false;
    switch (recordKeyFor(key, modifiers)) {
    case RecordKey::Close:
        unload();
        return true;
    case RecordKey::First:
        onFirst();
        return true;
    case RecordKey::Previous:
        onPrevious();
        return true;
    case RecordKey::Next:
        onNext();
        return true;
    case RecordKey::Last:
        onLast();
        return true;
    case RecordKey::None:
        break;
    }
    return false;
}
