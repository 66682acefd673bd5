#include "app/FormWindow.h"

#include "app/WindowRegistry.h"

#include <QCloseEvent>

FormWindow::FormWindow(const QString& formName, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(formName);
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
