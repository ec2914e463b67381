#pragma once
// What the category animations ask of the scan percentage display: move it
// to a fraction and hear when it is there. The progress display implements
// it; the category animations hold it from their construction.
//
// Main thread only.
#include <functional>

namespace ostrelle {

class PercentageClimb {
public:
    // Moves the display up to `fraction` (1.0 is 100 per cent); `reached`
    // runs on the main thread once it is there.
    virtual void setProgressAnimated(double fraction, std::function<void()> reached) = 0;

protected:
    ~PercentageClimb() = default;
};

}  // namespace ostrelle
