#pragma once
// The main scan and clean as a tool sees them: not running unless told, and
// stopped at once when asked.
#include "OtherRuns.h"

namespace testenv {

struct FakeOtherRuns : ostrelle::OtherRuns {
    bool scanOrCleanRunning() const override { return running; }
    void abortAllOtherScansAndCleans() override { ++abortsAsked; }
    bool allScansAndCleansAborted() const override { return !running; }

    bool running = false;
    int abortsAsked = 0;
};

}  // namespace testenv
