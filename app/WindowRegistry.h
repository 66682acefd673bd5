#pragma once

#include "app/FormWindow.h"

#include <QMap>
#include <QObject>
#include <QPointer>

// Which windows are loaded. Loading a loaded window does nothing; showing loads first if need
// be; unloading runs the window's Unload and destroys it.
class WindowRegistry : public QObject
{
    Q_OBJECT

public:
    static WindowRegistry& instance();

    template <typename Window>
    Window* load()
    {
        const QString key = QString::fromLatin1(Window::staticMetaObject.className());
        if (FormWindow* loaded = m_windows.value(key))
            return static_cast<Window*>(loaded);
        auto* window = new Window;
        m_windows.insert(key, window);
        static_cast<FormWindow*>(window)->onLoad();
        return window;
    }

    template <typename Window>
    Window* show()
    {
        Window* window = load<Window>();
        showLoaded(window);
        return window;
    }

    template <typename Window>
    Window* find() const
    {
        return static_cast<Window*>(
            m_windows.value(QString::fromLatin1(Window::staticMetaObject.className())).data());
    }

    // Unloading a window that is not loaded does nothing.
    void unload(FormWindow* window);
    // The same, for a window known only by its form name (frmBrowser).
    void unload(const QString& formName);
    // Unloads every window, also those that their neighbours' Unload loads again.
    void unloadAll();

    // Object names (frmCourses, ...) of the loaded windows.
    QStringList loadedNames() const;
    bool isLoaded(const QString& formName) const;

Q_SIGNALS:
    void windowUnloaded();

private:
    static void showLoaded(FormWindow* window);

    QMap<QString, QPointer<FormWindow>> m_windows;
};
