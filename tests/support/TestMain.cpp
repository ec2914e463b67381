// Test entry for the widget-free libraries: a Qt core application (event
// loop, timers, queued calls, no window) and the isolation of TestIsolation.h.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "TestIsolation.h"

int main(int argc, char** argv) {
    testenv::isolateProgramRuntime();
    testing::InitGoogleTest(&argc, argv);
    // Discovery (--gtest_list_tests) needs no application.
    QCoreApplication app(argc, argv);
    testenv::installIsolation();
    return RUN_ALL_TESTS();
}
