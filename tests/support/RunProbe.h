#pragma once
// Plays a run's flags where a test needs a scan or a clean under way (or a
// stop of it pending) without a worker behind it: what the other parts do
// then is what such tests look at. Everything else goes through the run's
// own verbs (pause, resume, stop, skipInternetIssues). It also plays what a
// scan found and how long it took, where a test's tree or report is one no
// scan of its home would leave. Main thread.
#include "Run.h"
#include "Scan.h"

namespace ostrelle {

class RunProbe {
public:
    static void setUnderWay(Run& run, bool on) { run.running_ = on; }
    static void setStopAsked(Run& run, bool on) { run.stopAsked_ = on; }
    static void setIssuesFound(Scan& scan, std::uint64_t issues) { scan.issuesFound_ = issues; }
    static void setDuration(Scan& scan, double seconds) { scan.duration_ = seconds; }
};

}  // namespace ostrelle
