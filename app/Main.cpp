#include "app/Startup.h"
#include "app/WindowRegistry.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    // The program ends when its last window is unloaded, not when one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(
        &WindowRegistry::instance(), &WindowRegistry::lastWindowUnloaded, &application,
        [] {
            if (WindowRegistry::instance().loadedNames().isEmpty())
                QApplication::quit();
        },
        Qt::QueuedConnection);
    Main();
    return QApplication::exec();
}
