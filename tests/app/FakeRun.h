#pragma once
// A run that is only its flags, for the parts that pause, resume and stop a
// run: what they asked of it shows in its flags and its count of stops.
#include "Run.h"

namespace testenv {

struct FakeRun : ostrelle::Run {
    FakeRun() : Run(Needs{}) {}
    void setRunning(bool on) { running_ = on; }
    void stopped() override { ++stops; }
    int stops = 0;
};

}  // namespace testenv
