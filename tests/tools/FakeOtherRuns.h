#pragma once
// The main scan and clean as a tool asks after them: running or not, as the
// test says; asked to stop, they do not.
#include "OtherRuns.h"

namespace toolstest {

class FakeOtherRuns : public ostrelle::OtherRuns {
public:
    bool scanOrCleanRunning() const override { return running; }
    void abortAllOtherScansAndCleans() override {}
    bool allScansAndCleansAborted() const override { return !running; }

    bool running = false;
};

}  // namespace toolstest
