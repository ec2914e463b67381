#pragma once
// The text of a time interval as the tools show elapsed time:
// "<days>:<hh>:<mm>:<ss>", hours, minutes and seconds with two digits and
// days unpadded. Keeps no state; any thread.
#include <string>

namespace toolkit {

// Seconds are whole seconds (59.9 reads as 59). A negative, infinite or
// undefined interval reads as 0; one beyond the largest count of minutes is
// held at that count.
std::string getTimeFormStringForInterval(double seconds);

}  // namespace toolkit
