#pragma once
// Every test runs inside its own temporary folder: HOME and OSTRELLE_ROOT point
// into it, so nothing a test does reaches the real home or the real system.
#include <filesystem>
#include <functional>
#include <string>

namespace testenv {

// The current test's temporary folder, and the HOME and root inside it.
std::filesystem::path scratch();
std::filesystem::path home();
std::filesystem::path root();

// Writes `contents` to `path`, making the parent folders.
void writeFile(const std::filesystem::path& path, const std::string& contents);
std::string readFile(const std::filesystem::path& path);

// The built product bundle (build/Ostrelle.app).
std::filesystem::path productBundle();

// Serves the main thread's events (timers, queued work) in slices of about a
// real millisecond until `done` holds, or gives up after `limitSeconds` of
// real time. pumpFor serves them for that much real time.
bool pumpUntil(const std::function<bool()>& done, double limitSeconds = 5.0);
// Real time in seconds from a steady clock (never scaled or faked).
double realSeconds();
void pumpFor(double seconds);

}  // namespace testenv
