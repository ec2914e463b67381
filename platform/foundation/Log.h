#pragma once
// Logging in the NSLog manner, to standard error:
// "2026-12-14 17:03:00.123 Ostrelle[1234:5678] message"
#include <string>

namespace platform {

void NSLog(const std::string& message);
// printf-style convenience.
void NSLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The program name shown in log lines (defaults to the executable's name;
// an empty name brings the default back). Each line is one write(2), with its
// time in local time from the clock, and ends in exactly one newline.
void setLogProgramName(const std::string& name);

}  // namespace platform
