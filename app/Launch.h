#pragma once
// Ostrelle's start as a program: one instance per user and home, the
// controller made once the application exists.
#include <functional>

namespace ostrelle {

// The alert of a start that cannot claim the one instance: something stands
// at the claim's place that it may not remove.
inline constexpr char kStartRefusedTitle[] = "Ostrelle cannot start";

// A second start hands over to the running instance and ends with
// `handedOverStatus`; a start whose claim is refused says why and ends with
// EXIT_FAILURE; otherwise the program runs and its status is returned.
// `beforeController`, when given, runs once the application exists and
// before the controller is made.
int runOstrelle(int handedOverStatus = 0, const std::function<void()>& beforeController = {});

}  // namespace ostrelle
