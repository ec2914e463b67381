#pragma once
// Every test runs inside its own temporary folder: HOME and OSTRELLE_ROOT point
// into it, so nothing a test does reaches the real home or the real system.
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testenv {

// The current test's temporary folder, and the HOME and root inside it.
std::filesystem::path scratch();
std::filesystem::path home();
std::filesystem::path root();

// Writes `contents` to `path`, making the parent folders.
void writeFile(const std::filesystem::path& path, const std::string& contents);
std::string readFile(const std::filesystem::path& path);

// The names no text can hold as they stand: two of bytes that are no UTF-8,
// the same bytes the other way round ("\xFF\xFE", "\xFE\xFF"), and one
// with a line feed ("one\ntwo").
std::vector<std::string> oddNames();
// Writes `contents` to `folder`/`name` (making `folder`) and answers true;
// answers false, writing nothing, when the file system refuses the name
// (one that takes only UTF-8): the caller skips with that reason.
bool writeOddFile(const std::filesystem::path& folder, const std::string& name, const std::string& contents);

// The built product bundle (build/Ostrelle.app).
std::filesystem::path productBundle();

// Serves the main thread's events (timers, queued work) in slices of about a
// real millisecond until `done` holds, or gives up after `limitSeconds` of
// real time: a cap for a loaded machine, never a measure of speed. pumpFor
// serves them for that much real time, and always a few rounds: a test may use
// it to look at something it holds back (a paused worker, an unstarted timer)
// or to let work already queued on the main loop land, never to wait for
// another thread to do something. Neither moves a faked clock.
bool pumpUntil(const std::function<bool()>& done, double limitSeconds = 30.0);
// Real time in seconds from a steady clock (never scaled or faked).
double realSeconds();
void pumpFor(double seconds);

// Processes (other than zombies) whose HOME is `folder` or lies inside it:
// what a program started from a test, or started on its way out (the
// scheduler agent Ostrelle starts as it quits), still runs there.
std::vector<pid_t> processesWithHomeIn(const std::filesystem::path& folder);

}  // namespace testenv
