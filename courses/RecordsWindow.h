#pragma once

#include "app/FormWindow.h"

#include <Qt>

// A window that shows the rows of a record set and that the keyboard moves through: Escape
// closes it, the paging and arrow keys move, with Ctrl alone to the first or last row. Keys do
// nothing while a row is being added or edited.
class RecordsWindow : public FormWindow
{
    Q_OBJECT

public:
    using FormWindow::FormWindow;

protected:
    virtual void onFirst() = 0;
    virtual void onPrevious() = 0;
    virtual void onNext() = 0;
    virtual void onLast() = 0;
    virtual bool isAddingOrEditing() const = 0;

    // Runs the command of a key; whether the key had one.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
};
