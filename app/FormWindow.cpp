#include "app/FormWindow.h"

#include "app/WindowRegistry.h"

#include <QAccessibleWidget>
#include <QCloseEvent>

namespace {

// Qt hears a plain QWidget as a client area, which the accessibility bus carries as a filler: a
// screen reader would not announce it as a window. Every FormWindow is heard as the window it is.
QAccessibleInterface* accessibleFormWindow(const QString& className, QObject* object)
{
    if (className != QLatin1String(FormWindow::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}

FormWindow::FormWindow(const QString& formName, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    static const bool heardAsWindows = (QAccessible::installFactory(accessibleFormWindow), true);
    Q_UNUSED(heardAsWindows);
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
