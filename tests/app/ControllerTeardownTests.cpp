// The controller going while a tool core's worker waits for the main thread:
// every part ends its threads without turning the main loop, so nothing
// queued before the controller went runs inside its destructor.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <atomic>
#include <filesystem>
#include <memory>

#include "AppDelegate.h"
#include "Child.h"
#include "MainWindow.h"
#include "TestEnvironment.h"
#include "Threads.h"
#include "TitledButton.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;

TEST(ControllerTeardown, NoEventQueuedBeforeTheControllerGoesRunsWhileItGoes) {
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        ostrelle::AppDelegate controller(ostrelle::AppDelegate::Start::Plain, testenv::scratch() / "Fixture.app");
        controller.awakeFromNib();
        // The Fast Startups page refreshes the warnings on a worker of the
        // system tools, which waits for the main thread: the loop does not
        // turn from here on, so it waits as the controller goes.
        testenv::child<ostrelle::TitledButton>(*controller.window(), "buttonStartup")->click();
        platform::dispatchAsyncMain([ran] { *ran = true; });
    }
    EXPECT_FALSE(ran->load()) << "the controller's teardown served an event";
    testenv::pumpFor(0.02);
    EXPECT_TRUE(ran->load());
    platform::Workspace::setProcRoot("/proc");
}

}  // namespace
