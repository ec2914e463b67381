#pragma once
// A run that is only its flags, for the parts that pause, resume and stop a
// run: what they asked of it shows in its flags and its count of stops. It
// answers for itself as the scan's or the clean's figures (nothing found,
// nothing fixed).
#include <functional>

#include "Run.h"
#include "RunFigures.h"

namespace testenv {

struct FakeRun : ostrelle::Run, ostrelle::ScanFigures, ostrelle::CleanFigures {
    FakeRun() : Run(Needs{}) {}
    void setRunning(bool on) { running_ = on; }
    void stopped() override {
        ++stops;
        if (onStop) onStop();
    }
    int stops = 0;
    // Called at each stop, after the flag is set.
    std::function<void()> onStop;
    // As the scan: the run under way is the schedule's.
    bool scheduled = false;

    bool scanRunning() const override { return isRunning(); }
    bool scanStopAsked() const override { return isStopAsked(); }
    bool scanSkipsInternetIssues() const override { return skipsInternetIssues(); }
    std::uint64_t scanIssuesFound() const override { return 0; }
    bool scanScheduled() const override { return scheduled; }
    double scanDuration() const override { return 0.0; }
    ostrelle::ScanReach scanReach() const override { return {}; }
    bool cleanRunning() const override { return isRunning(); }
    bool cleanStopAsked() const override { return isStopAsked(); }
    std::uint64_t cleanFixedCount() const override { return 0; }
    std::uint64_t cleanFixedSize() const override { return 0; }
    std::uint64_t cleanIssuesLeft() const override { return 0; }
};

}  // namespace testenv
