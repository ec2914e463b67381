/*
 * Holds what a scan or clean run shares: its stop, quit, pause and asking-to-stop flags as
 * atomics, waits that sleep in short slices and end early on teardown or quit, and posts to the
 * main thread through which rows, paths, the ring and holds go out as signals. pause, resume and
 * setAskingToStop each pass through holdsChanged, which keeps the removal hold set while either
 * flag is on. pausePoint, sleep and waitOutQuitBrowsersAlert block their caller; the other methods
 * only set flags or emit.
 */
#include "Run.h"

#include <algorithm>
#include <utility>

#include "Clock.h"
#include "Presets.h"
#include "QuitAlertState.h"
#include "RunWorker.h"
#include "RunningBrowsers.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "Threads.h"

namespace ostrelle {

namespace {

// The longest stretch a wait sleeps before looking at the teardown flag.
constexpr double kSleepSlice = 0.05;
// How often a run looks whether the browser-quit alert has been answered.
constexpr double kAlertPoll = 1.0;

}  // namespace

// The removal hold's callback may run off the main thread, so it posts its signals. Registering
// RunOutcome lets it pass through queued signal connections.
Run::Run(Needs needs)
    : base_(std::move(needs)), removalHold_([this](bool waiting) {
          post([this, waiting] {
              if (waiting)
                  emit holdBegan();
              else
                  emit holdEnded();
          });
      }) {
    qRegisterMetaType<RunOutcome>();
}

Run::~Run() = default;

void Run::stop() {
    // Set before anything else so that pausePoint's held() turns false and a paused wait ends with
    // the stop.
    stopAsked_ = true;
    stopped();
    // A removal held at its next entry looks at its stop now.
    removalHold_.wake();
}

void Run::stopForQuit() {
    // Only the first quit records its time; later calls still stop again. quitAt_ is stored before
    // quitting_, so once quitting_ reads true the time is there.
    if (!quitting_.load()) {
        quitAt_ = platform::Clock::monotonicSeconds();
        quitting_ = true;
    }
    stop();
}

std::optional<double> Run::quitSince() const {
    if (!quitting_.load()) return std::nullopt;
    return quitAt_.load();
}

void Run::pause() {
    paused_ = true;
    holdsChanged();
}

void Run::resume() {
    paused_ = false;
    holdsChanged();
}

void Run::setAskingToStop(bool asking) {
    const bool was = askingToStop_.exchange(asking);
    holdsChanged();
    // askingEnded fires only when asking goes from true to false, not on a repeated false.
    if (was && !asking) askingEnded();
}

void Run::holdsChanged() {
    // Read and set under one lock: the last change decides, whatever thread
    // made it.
    std::lock_guard lock(holdMutex_);
    removalHold_.set(paused_.load() || askingToStop_.load());
}

// False when no presets are given.
bool Run::autoQuitsBrowsers() const {
    return base_.presets && presetFlag(base_.presets->dictCookies, kAutoQuitBrowsers);
}

void Run::showRow(int row, const char* image, const QString& text) {
    // A null image becomes an empty string, which the receiving row reads as keeping its picture.
    emit rowChanged(row, image ? QString::fromLatin1(image) : QString(), text);
}

std::function<void(const std::optional<std::string>&, std::optional<float>)> Run::progressShow() {
    // Either part may be absent: text without a ring value emits only pathChanged.
    return [this](const std::optional<std::string>& text, std::optional<float> ring) {
        if (text) emit pathChanged(*text);
        if (ring) emit ringChanged(double(*ring));
    };
}

void Run::post(std::function<void()> fn) { platform::postToMainThreadWhileAlive(alive_, std::move(fn)); }

const std::atomic<bool>& Run::goingAway() { return worker().tearingDown(); }

bool Run::onMain(std::function<void()> fn) {
    return platform::performOnMainThreadUnlessGivenUp(std::move(fn), goingAway());
}

void Run::endForTeardown() { worker().tearDown(); }

void Run::sleep(double seconds) {
    const std::atomic<bool>& away = goingAway();
    // For example, sleep(0.12) sleeps 0.05, 0.05, then 0.02, looking at the flags between slices.
    while (seconds > 0 && !away.load() && !quitting_.load()) {
        const double step = std::min(seconds, kSleepSlice);
        platform::Clock::sleepFor(step);
        seconds -= step;
    }
}

void Run::pausePoint() {
    // A stop overrides both holds, so a stopped run never waits here.
    const auto held = [this] { return (paused_.load() || askingToStop_.load()) && !stopAsked_.load(); };
    if (!held()) return;
    post([this] { emit holdBegan(); });
    const std::atomic<bool>& away = goingAway();
    while (held() && !away.load()) platform::Clock::sleepFor(drivers::kPausePoll);
    post([this] { emit holdEnded(); });
}

void Run::waitOutQuitBrowsersAlert(bool hold) {
    if (base_.browserRunning()) post([this] { emit quitAlertDue(); });
    if (hold) post([this] { emit holdBegan(); });
    const std::atomic<bool>& away = goingAway();
    // Each second it asks the main thread whether the alert is still shown, and leaves when it is
    // not, on teardown, or when the main-thread call is given up.
    while (!away.load()) {
        bool shown = false;
        // Given up: the controller goes, and the wait with it.
        if (!onMain([this, &shown] { shown = quitAlert_ && quitAlert_->isShown(); })) break;
        if (!shown) break;
        sleep(kAlertPoll);
    }
    if (hold) post([this] { emit holdEnded(); });
    sleep(kAlertPoll);
}

std::vector<drivers::BrowserShape> Run::browserShapes(const platform::PlistValue& internetIssues) {
    // One shape per child of the internet issues node, holding its leaves' descriptions; missing
    // descriptions become empty strings, and no children give an empty list.
    std::vector<drivers::BrowserShape> shapes;
    if (const platform::PlistArray* nodes = engine::itemChildren(internetIssues))
        for (const platform::PlistValue& node : *nodes) {
            drivers::BrowserShape shape;
            shape.description = engine::itemDescription(node).value_or("");
            if (const platform::PlistArray* leaves = engine::itemChildren(node))
                for (const platform::PlistValue& leaf : *leaves)
                    shape.leaves.push_back(engine::itemDescription(leaf).value_or(""));
            shapes.push_back(std::move(shape));
        }
    return shapes;
}

void Run::quitBrowserOfNode(const std::string& browserNode) {
    namespace node = engine::browsernode;
    // A node matching none of the four names quits nothing.
    if (browserNode == node::kSafari)
        browsers::RunningBrowsers::quitSafari();
    else if (browserNode == node::kFirefox)
        browsers::RunningBrowsers::quitFirefox();
    else if (browserNode == node::kChrome)
        browsers::RunningBrowsers::quitChrome();
    else if (browserNode == node::kOpera)
        browsers::RunningBrowsers::quitOpera();
}

}  // namespace ostrelle
