#include "app/CommandLine.h"
#include "app/Startup.h"
#include "app/Version.h"
#include "app/WindowRegistry.h"
#include "help/WebEngineStart.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationVersion(programVersion());
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    prepareWebEngine();
    QApplication application(argc, argv);
    // Checked once the unloading handler is done, since it may load the next window (a reload)
    // or show a message first.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&WindowRegistry::instance(), &WindowRegistry::windowUnloaded, &application,
                     &afterWindowUnloaded, Qt::QueuedConnection);
    Main();
    const int status = QApplication::exec();
    // Windows unloaded on the way out go now, while the web engine that the help browser holds
    // is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
