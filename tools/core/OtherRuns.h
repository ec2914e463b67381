#pragma once
// What a tool asks of the main scan and clean before it starts its own work:
// whether either runs, asking both to stop, and whether they have. The
// program's quitting part answers it.
namespace ostrelle {

class OtherRuns {
public:
    virtual ~OtherRuns() = default;

    // A scan or a clean is under way (main thread).
    virtual bool scanOrCleanRunning() const = 0;
    // Asks a running scan and a running clean to stop; does not wait (main thread).
    virtual void abortAllOtherScansAndCleans() = 0;
    // No clean is left to wait for (any thread).
    virtual bool allScansAndCleansAborted() const = 0;
};

}  // namespace ostrelle
