#include "app/Startup.h"
#include "app/WindowRegistry.h"

#include <QApplication>

#include <algorithm>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    // The program ends when the last window the user can see is unloaded. Checked once the
    // unloading handler is done, since it may load the next window (a reload) or show a message
    // first. A window left loaded but hidden (a search that found nothing) must not keep an
    // invisible process alive.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(
        &WindowRegistry::instance(), &WindowRegistry::windowUnloaded, &application,
        [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            const bool anyVisible = std::any_of(windows.begin(), windows.end(),
                                                [](const QWidget* window) { return window->isVisible(); });
            if (!anyVisible) {
                WindowRegistry::instance().unloadAll();
                QApplication::quit();
            }
        },
        Qt::QueuedConnection);
    Main();
    return QApplication::exec();
}
