#pragma once
// Plays a run's flags where a test needs a scan or a clean under way (or a
// stop of it pending) without a worker behind it: what the other parts do
// then is what such tests look at. Everything else goes through the run's
// own verbs (pause, resume, stop, skipInternetIssues). Main thread.
#include "Run.h"

namespace ostrelle {

class RunProbe {
public:
    static void setUnderWay(Run& run, bool on) { run.running_ = on; }
    static void setStopAsked(Run& run, bool on) { run.stopAsked_ = on; }
};

}  // namespace ostrelle
