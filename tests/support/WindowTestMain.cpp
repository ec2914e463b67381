// Test entry for windows: an offscreen Qt application, the isolation of
// TestIsolation.h, and scripted dialogs (an unscripted one fails the test).
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Alerts.h"
#include "TestIsolation.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testenv::isolateProgramRuntime();
    testing::InitGoogleTest(&argc, argv);
    // Discovery (--gtest_list_tests) needs no application.
    QApplication app(argc, argv);
    testenv::installIsolation({[] {
                                   platform::AlertResponder::enable([](const std::string& title) {
                                       ADD_FAILURE() << "unscripted dialog: " << title;
                                   });
                               },
                               [] { platform::AlertResponder::disable(); }});
    return RUN_ALL_TESTS();
}
