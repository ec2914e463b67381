// Raising windows, the workspace call that lives with the widgets.
#include <gtest/gtest.h>

#include <unistd.h>

#include "Workspace.h"

namespace {

using platform::Workspace;

TEST(WorkspaceActivation, ActivatesOnlyOurOwnProcess) {
    EXPECT_TRUE(Workspace::activate({::getpid(), "com.example.self", {}}));
    EXPECT_FALSE(Workspace::activate({::getppid(), "com.example.parent", {}}));
    EXPECT_FALSE(Workspace::activate({0, {}, {}}));
}

}  // namespace
