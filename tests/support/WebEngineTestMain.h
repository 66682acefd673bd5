#pragma once

#include "help/WebEngineStart.h"

#include <QApplication>
#include <QtTest>

// QTEST_MAIN for a test that shows the help browser: the web engine is prepared before the
// application is made, as the program does.
#define KESTROVA_WEB_ENGINE_TEST_MAIN(TestObject)                                                                     \
    int main(int argc, char* argv[])                                                                                 \
    {                                                                                                                \
        prepareWebEngine();                                                                                          \
        QApplication application(argc, argv);                                                                        \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject test;                                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                   \
        return QTest::qExec(&test, argc, argv);                                                                      \
    }
