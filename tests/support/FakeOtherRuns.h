#pragma once
// The main scan and clean as a tool asks after them, for tests: running or
// not, as the test says; asking them to stop is counted (they do not stop
// by it).
#include "OtherRuns.h"

namespace testenv {

class FakeOtherRuns : public ostrelle::OtherRuns {
public:
    bool scanOrCleanRunning() const override { return running; }
    void abortAllOtherScansAndCleans() override { ++abortsAsked; }
    bool allScansAndCleansAborted() const override { return !running; }

    bool running = false;
    int abortsAsked = 0;
};

}  // namespace testenv
