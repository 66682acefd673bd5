#include "app/WindowRegistry.h"

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::unload(FormWindow* window)
{
    const QString key = m_windows.key(window);
    if (key.isEmpty())
        return;
    m_windows.remove(key);
    window->onUnload();
    window->hide();
    // Later, not now: the unload may run inside one of the window's own handlers.
    window->deleteLater();
    Q_EMIT windowUnloaded();
}

void WindowRegistry::unload(const QString& formName)
{
    for (const QPointer<FormWindow>& window : m_windows.values()) {
        if (window && window->objectName() == formName)
            unload(window);
    }
}

void WindowRegistry::unloadAll()
{
    // A window's Unload may load another (closing the search window brings the Courses window
    // back), so go round until none is left; each round unloads at least one window.
    while (!m_windows.isEmpty()) {
        for (const QPointer<FormWindow>& window : m_windows.values())
            unload(window);
    }
}

QStringList WindowRegistry::loadedNames() const
{
    QStringList names;
    for (const QPointer<FormWindow>& window : m_windows) {
        if (window)
            names << window->objectName();
    }
    return names;
}

bool WindowRegistry::isLoaded(const QString& formName) const
{
    return loadedNames().contains(formName);
}

void WindowRegistry::showLoaded(FormWindow* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
