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

// Gives the program a private runtime folder of its own (a fresh temporary
// folder, owner-only, removed as the program ends) for what runs outside any
// test: the application's start, the listing of the tests. Call it first in
// main, before the application is made; each test then gets its own.
void isolateProgramRuntime();

// Appends the isolating listener to the tests' listeners.
void installIsolation(IsolationSteps steps = {});

}  // namespace testenv
