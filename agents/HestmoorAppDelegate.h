#pragma once
// Hestmoor's controller: run once at the end of an installation, it makes
// sure the default browser is up, opens the maker's thank-you page there,
// starts Ostrelle from its installed place and quits. It shows nothing and
// reports nothing: every step goes on whatever the one before it did.
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ApplicationEntry.h"
#include "Clock.h"

namespace hestmoor {

inline constexpr const char* kInstalledMainApplication = "/Applications/Ostrelle/Ostrelle.app";
inline constexpr const char* kChromeApplication = "/Applications/Google Chrome.app";
inline constexpr const char* kChromeBundleIdentifier = "com.google.Chrome";

// What the helper needs from outside; the defaults are the real ones.
struct HelperEnvironment {
    // The desktop entry of the default web browser.
    std::function<std::optional<std::string>()> defaultWebBrowser;
    std::function<bool(const std::string& bundleIdentifier)> isRunning;
    // The open tool, given its arguments.
    std::function<bool(const std::vector<std::string>& arguments)> openTool;
    // Opens an address in the default browser.
    std::function<bool(const std::string& url)> openURL;
    // Blocks for program seconds.
    std::function<void(double)> sleep;
    // Runs `then` after program seconds, from the event loop; empty means a
    // timer of the program clock.
    std::function<void(double seconds, std::function<void()> then)> after;
    std::function<void()> terminate;

    static HelperEnvironment real();
};

class AppDelegate : public platform::ApplicationDelegate {
public:
    AppDelegate();
    explicit AppDelegate(HelperEnvironment environment);
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return false; }

    // The whole sequence.
    void openThankyouPage();
    // Starts Google Chrome when it is the default browser and not running.
    void currentDefaultBrowser();

    // The maker's thank-you page for this product.
    static std::string thankYouPage();

private:
    HelperEnvironment env_;
    std::unique_ptr<platform::Timer> pageWait_;
    bool awoken_ = false;
};

}  // namespace hestmoor
