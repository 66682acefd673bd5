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
    if (m_windows.isEmpty())
        Q_EMIT lastWindowUnloaded();
}

void WindowRegistry::unloadAll()
{
    const auto windows = m_windows.values();
    for (const QPointer<FormWindow>& window : windows) {
        if (window)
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
