#pragma once
// Which of the four browsers run, and quitting them before their data are
// counted or cleaned. A browser is asked to quit politely (a normal quit
// request, never a forced one) and is then waited for a bounded time; one
// that will not go is left running, and its data are worked on as they are.
//
// The browsers are found by their Linux process names through the workspace
// (only this user's session); a quit request goes only to a process that
// still runs the program it was found running.
//
// Every call may block its thread on the clock's sleeps: the scan and clean
// threads call the quits before each browser item.
#include <cstddef>
#include <string>
#include <vector>

#include "Workspace.h"

namespace browsers {

inline constexpr const char* kSafariBundleIdentifier = "com.apple.Safari";
inline constexpr const char* kFirefoxBundleIdentifier = "org.mozilla.firefox";
inline constexpr const char* kOperaBundleIdentifier = "com.operasoftware.Opera";
inline constexpr const char* kChromeBundleIdentifier = "com.google.Chrome";

// The wait after the quit requests: a look every quarter second, at most 41
// sleeps (10.25 s), then the caller goes on whatever the browser did.
inline constexpr double kQuitPollSeconds = 0.25;
inline constexpr int kQuitPollLimit = 41;

class RunningBrowsers {
public:
    // The running instances of the application with this bundle identifier,
    // in increasing pid order.
    static std::vector<platform::RunningApplication> instances(const std::string& bundleIdentifier);
    static std::size_t instanceCount(const std::string& bundleIdentifier);

    // checkForRunning: exactly one instance runs (none, or two and more, is no).
    static bool checkForRunning(const std::string& bundleIdentifier);
    // scanBrowserRunning: exactly one instance of Safari, of Google Chrome or
    // of Firefox runs, asked in this order. Opera is not asked: only these
    // three warrant the auto-quit alert, although all four are quit.
    static bool scanBrowserRunning();

    // The quit family: asks every running instance, in pid order, to quit,
    // then looks again every kQuitPollSeconds until none runs, sleeping at
    // most kQuitPollLimit times. Returns at once when none runs. Answers
    // whether the browser is gone; nothing is forced and nothing is shown.
    static bool quit(const std::string& bundleIdentifier);
    static void quitSafari() { quit(kSafariBundleIdentifier); }
    static void quitFirefox() { quit(kFirefoxBundleIdentifier); }
    static void quitOpera() { quit(kOperaBundleIdentifier); }
    static void quitChrome() { quit(kChromeBundleIdentifier); }
    // What the auto-quit alert's Go Ahead quits, in its order: Safari,
    // Google Chrome, Opera, Firefox.
    static void quitAll();
};

}  // namespace browsers
