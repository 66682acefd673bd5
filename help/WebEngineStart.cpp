/*
 * Shares OpenGL contexts and, when the effective user is root, disables the web engine sandbox.
 */
#include "help/WebEngineStart.h"

#include <QCoreApplication>

#include <unistd.h>

void prepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
