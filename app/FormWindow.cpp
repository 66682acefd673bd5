#include "app/FormWindow.h"

#include "app/WindowRegistry.h"

#include <QCloseEvent>

FormWindow::FormWindow(const QString& formName, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    // The form name is for the program only; a screen reader announces the caption.
    setObjectName(formName);
}

void FormWindow::changeEvent(QEvent* event)
{
    // Named by its caption also while minimized, when Qt would fall back on the empty icon text.
    if (event->type() == QEvent::WindowTitleChange)
        setAccessibleName(windowTitle());
    QWidget::changeEvent(event);
}

void FormWindow::unload()
{
    WindowRegistry::instance().unload(this);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // The title bar's close button unloads, as the window's own Close does.
    event->accept();
    WindowRegistry::instance().unload(this);
}
