#pragma once
// What every test runs in: a fresh temporary HOME, OSTRELLE_ROOT and
// OSTRELLE_SYSTEM_ROOT, its own runtime folder and process table, real time
// at scale 1, no file-access denial and no reach beyond the loopback. The
// test programs' mains (TestMain.cpp, WindowTestMain.cpp) install it.
#include <functional>

namespace testenv {

struct IsolationSteps {
    std::function<void()> afterStart;  // the last step before a test runs
    std::function<void()> beforeEnd;   // the first step after it has run
};

// Appends the isolating listener to the tests' listeners.
void installIsolation(IsolationSteps steps = {});

}  // namespace testenv
