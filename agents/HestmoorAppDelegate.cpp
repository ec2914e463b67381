/*
 * Runs the helper's single sequence through an injectable environment: real() binds each hook to
 * the platform, and tests can pass their own. On launch, openThankyouPage runs
 * currentDefaultBrowser on the main thread, which may start Chrome and block briefly. It then
 * defers the rest by kPageWait: through env_.after when one is given, otherwise through a timer
 * held in pageWait_. real() leaves after empty, so the real helper uses the timer. The deferred
 * step opens the page, starts the installed Ostrelle and terminates.
 */
#include "HestmoorAppDelegate.h"

#include <utility>

#include "Clock.h"
#include "Threads.h"
#include "UpdateServer.h"
#include "Workspace.h"

namespace hestmoor {

namespace {

constexpr double kBrowserStartWait = 1.0;
constexpr double kPageWait = 1.5;

}  // namespace

HelperEnvironment HelperEnvironment::real() {
    HelperEnvironment e;
    e.defaultWebBrowser = [] { return platform::Workspace::defaultWebBrowser(); };
    // Running means the platform lists at least one process under the identifier; an empty list
    // reads as not running.
    e.isRunning = [](const std::string& identifier) {
        return !platform::Workspace::runningApplications(identifier).empty();
    };
    e.openTool = [](const std::vector<std::string>& arguments) { return platform::Workspace::openTool(arguments); };
    e.openURL = [](const std::string& url) { return platform::Workspace::openURL(url); };
    e.sleep = [](double seconds) { platform::Clock::sleepFor(seconds); };
    e.terminate = [] { platform::terminateApplication(); };
    return e;
}

AppDelegate::AppDelegate() : AppDelegate(HelperEnvironment::real()) {}

AppDelegate::AppDelegate(HelperEnvironment environment) : env_(std::move(environment)) {
    platform::noteLifecycleStep("init");
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib() {
    if (awoken_) return;
    awoken_ = true;
    // A background helper: no window.
}

void AppDelegate::applicationWillFinishLaunching() {}

void AppDelegate::applicationDidFinishLaunching() { openThankyouPage(); }

void AppDelegate::applicationWillTerminate() {}

std::string AppDelegate::thankYouPage() {
    return std::string(platform::kMakerSite) + "/thank-you.html?pd=zv-ostrelle";
}

void AppDelegate::openThankyouPage() {
    const std::string page = thankYouPage();
    // Any Chrome start, and its wait, happens before the page timer is even created, so the page
    // waits kBrowserStartWait plus kPageWait in all.
    platform::performOnMainThread([this] { currentDefaultBrowser(); }, true);
    // The page goes once the browser had its moment; the event loop runs meanwhile.
    auto rest = [this, page] {
        env_.openURL(page);
        env_.openTool({kInstalledMainApplication});
        env_.terminate();
    };
    if (env_.after) {
        env_.after(kPageWait, std::move(rest));
        return;
    }
    // Kept in a member so the timer lives as long as the delegate instead of ending with this
    // call.
    pageWait_ = std::make_unique<platform::Timer>(kPageWait, false, std::move(rest));
    pageWait_->start();
}

void AppDelegate::currentDefaultBrowser() {
    const std::optional<std::string> browser = env_.defaultWebBrowser();
    // The desktop names Chrome's entry "google-chrome.desktop".
    if (!browser || browser->rfind("google-chrome", 0) != 0) return;
    // The prefix check above matches any entry starting with google-chrome, so a running Chrome,
    // or any other default browser, means nothing is started.
    if (env_.isRunning(kChromeBundleIdentifier)) return;
    env_.openTool({kChromeApplication});
    // Blocks the main thread for kBrowserStartWait so the browser is starting before the deferred
    // page is sent to it.
    env_.sleep(kBrowserStartWait);
}

}  // namespace hestmoor
