#pragma once
// Ostrelle's start as a program: one instance per user and home, the
// controller made once the application exists.
#include <functional>

namespace ostrelle {

// A second start hands over to the running instance and ends with
// `handedOverStatus`; otherwise the program runs and its status is returned.
// `beforeController`, when given, runs once the application exists and
// before the controller is made.
int runOstrelle(int handedOverStatus = 0, const std::function<void()>& beforeController = {});

}  // namespace ostrelle
