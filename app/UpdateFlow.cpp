/*
 * Runs the manual and automatic update checks on detached threads, and the post-update cleanup on
 * an owned worker. Each thread gets its own Context: a weak token that expires when the flow is
 * destroyed, plus the shared atomics, the addresses and the paths. A thread touches the flow only
 * through onMain, which runs a function on the main thread and skips it once the token is gone.
 * Results become signals (prompts, texts, dialog requests) and tags stored for the updater.
 * Starting an update launches the updater copy beside the bundle. The automatic loop polls every
 * 20 seconds and starts a check once an interval has passed and nothing is busy.
 */
#include "UpdateFlow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "Authentication.h"
#include "Bundle.h"
#include "Clock.h"
#include "Log.h"
#include "NetworkReachability.h"
#include "Process.h"
#include "Threads.h"

namespace fs = std::filesystem;

namespace ostrelle {

struct UpdateFlow::Shared {
    // Set by the destructor; the automatic loop tests it at the start of each round.
    std::atomic<bool> abortUpdateScan{false};
    // Allows only one automatic loop: it is exchanged on start and cleared when the loop leaves.
    std::atomic<bool> threadRunning{false};
    // Start of the current interval, monotonic seconds.
    std::atomic<double> intervalStart{0.0};
};

struct UpdateFlow::Context {
    UpdateFlow* self = nullptr;
    std::weak_ptr<bool> token;
    std::shared_ptr<Shared> shared;
    std::shared_ptr<UpdateAddresses> addresses;
    fs::path bundlePath;
    std::optional<std::string> helperToolVersion;
    std::function<bool(const fs::path&, const std::vector<std::string>&)> launch;

    // Runs `fn` on the main thread and waits, unless the flow is gone.
    // Answers whether it ran.
    bool onMain(const std::function<void(UpdateFlow&)>& fn) const {
        bool ran = false;
        // The call waits, so the captures by reference stay valid; fn runs only while the token
        // lives.
        platform::performOnMainThread(
            [&] {
                if (token.expired()) return;
                fn(*self);
                ran = true;
            },
            true);
        return ran;
    }
    bool start(const fs::path& bundle, const std::vector<std::string>& arguments) const {
        // When Needs supplies a launcher, it replaces starting the bundle's executable detached.
        if (launch) return launch(bundle, arguments);
        const platform::Bundle program(bundle);
        std::vector<std::string> argv = {program.executablePath().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // argv[0] is the bundle's executable path, and an invalid bundle or a launch that yields
        // no value fails.
        return program.isValid() && platform::launchDetached(argv).has_value();
    }
    // Starts the updater's copy beside the bundle: it works in the folder
    // that holds it, where this bundle is. A failed start is logged.
    bool startUpdater(const std::vector<std::string>& arguments) const {
        const fs::path updater = outerUpdater(bundlePath);
        if (start(updater, arguments)) return true;
        platform::NSLog("Error Launching Renquill: could not start " + updater.string());
        return false;
    }
    void writeTags(const std::string& zipLocation, const std::string& helperUpdate) const {
        platform::Authentication tags;
        tags.SetValueForTag(kTagZipLocation, zipLocation);
        tags.SetValueForTag(kTagHelperUpdate, helperUpdate);
    }
    std::string helperUpdate(const UpdateOffer& offer) const {
        // Both versions are optional, so an offer and an installation that both lack one also give
        // "NO".
        return offer.helperToolVersion == helperToolVersion ? "NO" : "YES";
    }
};

namespace {

double monotonicProgramSeconds() {
    // Divides the clock's reading by its time scale to get seconds.
    return platform::Clock::monotonicSeconds() / platform::Clock::timeScale();
}

}  // namespace

UpdateFlow::UpdateFlow(Needs needs) : s_(std::move(needs)), shared_(std::make_shared<Shared>()) {
    // Without a shared dictionary from the caller, the flow keeps an empty one of its own.
    if (!s_.addresses) s_.addresses = std::make_shared<UpdateAddresses>();
}

UpdateFlow::~UpdateFlow() {
    // Resetting the token first makes any pending onMain call skip, so no thread reaches this
    // object after it goes.
    token_.reset();
    shared_->abortUpdateScan = true;
    // A removal under way stops at its next item rather than holding the join.
    if (cleanup_.running() && s_.deletion) s_.deletion->stop();
    cleanup_.tearDown();
}

UpdateFlow::Context UpdateFlow::context() {
    Context c;
    c.self = this;
    c.token = token_;
    c.shared = shared_;
    c.addresses = s_.addresses;
    c.bundlePath = s_.bundlePath;
    // The helper tool version is read once per context, on the thread that builds it.
    c.helperToolVersion = s_.helperToolVersion ? s_.helperToolVersion() : std::nullopt;
    c.launch = s_.launch;
    return c;
}

fs::path UpdateFlow::innerUpdater(const fs::path& bundlePath) {
    return fs::path(bundlePath.string() + "/Contents/MacOS/Renquill.app");
}
fs::path UpdateFlow::outerUpdater(const fs::path& bundlePath) {
    return fs::path(bundlePath.parent_path().string() + "/Renquill.app");
}

// ---- the manual check

bool UpdateFlow::busy() const {
    return (s_.scan && s_.scan->scanRunning()) || (s_.clean && s_.clean->cleanRunning());
}

void UpdateFlow::update() {
    emit mainWindowAsked();
    // The context is copied into the thread, so the thread never reads the flow's fields directly.
    platform::detachThread([c = context()] { updateThread(c); });
}

void UpdateFlow::updateThread(Context c) {
    bool busy = true;
    // Busy is read on the main thread, and a flow that is already gone ends the thread.
    if (!c.onMain([&](UpdateFlow& flow) { busy = flow.busy(); })) return;
    if (busy) {
        // This call does not wait, since nothing after it needs the dialog.
        platform::performOnMainThread(
            [c] {
                if (!c.token.expired()) emit c.self->processRunningDialogAsked();
            },
            false);
        return;
    }
    if (!platform::NetworkReachability::isConnectedToInternet()) {
        c.onMain([](UpdateFlow& flow) {
            emit flow.noUpdateTextChanged(QString::fromUtf8(kNotConnectedText));
            flow.showViewNoUpdatePrompt();
        });
        return;
    }
    const UpdateCheckResult result = runUpdateCheck(*c.addresses, c.bundlePath);
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::UpToDate:
        c.onMain([](UpdateFlow& flow) {
            emit flow.noUpdateTextChanged(QString::fromUtf8(kUpToDateText));
            flow.showViewNoUpdatePrompt();
        });
        return;
    case UpdateCheckResult::Outcome::Failed:
        // A failure shows the no-update prompt with whatever text it last held; the reason itself
        // only reaches the log.
        c.onMain([](UpdateFlow& flow) { flow.showViewNoUpdatePrompt(); });
        return;
    case UpdateCheckResult::Outcome::Offered:
        break;
    }
    const UpdateOffer& offer = result.offer;
    const bool shown = c.onMain([&offer](UpdateFlow& flow) {
        QString notes = QStringLiteral("Release Notes:\n%1")
                            .arg(offer.releaseNote ? QString::fromStdString(*offer.releaseNote)
                                                   : QStringLiteral("Not Specified"));
        // Each '$' in a release note becomes a line break.
        notes.replace(QLatin1Char('$'), QLatin1Char('\n'));
        emit flow.offerTextsChanged(
            QStringLiteral("A new version (%1) is available.").arg(QString::fromStdString(offer.version)), notes);
        flow.showViewUpdatePrompt();
    });
    // Tags are written only once the prompt has shown, so a flow that went meanwhile leaves them
    // as they were.
    if (shown) c.writeTags(offer.zipLocation, c.helperUpdate(offer));
}

void UpdateFlow::showViewUpdatePrompt() {
    // A removal is emitted before each show, so receivers can drop a copy already shown.
    removeViewUpdatePrompt();
    emit promptShown(UpdatePrompt::Update);
}

void UpdateFlow::removeViewUpdatePrompt() { emit promptRemoved(UpdatePrompt::Update); }

void UpdateFlow::showViewNoUpdatePrompt() {
    removeViewNoUpdatePrompt();
    emit promptShown(UpdatePrompt::NoUpdate);
}

void UpdateFlow::removeViewNoUpdatePrompt() { emit promptRemoved(UpdatePrompt::NoUpdate); }

void UpdateFlow::buttonUpdatePromptUpdateClicked() {
    // The updater closes this program itself; the prompt stays meanwhile.
    const Context c = context();
    platform::detachThread([c] { c.startUpdater({}); });
}

void UpdateFlow::buttonUpdatePromptCancelClicked() {
    removeViewUpdatePrompt();
    // Empty tags withdraw the offer from the updater.
    context().writeTags("", "");
}

void UpdateFlow::buttonUpdatePromptCloseClicked() { buttonUpdatePromptCancelClicked(); }

void UpdateFlow::buttonNoUpdatePromptOkClicked() { removeViewNoUpdatePrompt(); }

void UpdateFlow::buttonNoUpdatePromptCloseClicked() { removeViewNoUpdatePrompt(); }

// ---- the automatic check

bool UpdateFlow::autoUpdateScanRunning() const { return shared_->threadRunning; }

void UpdateFlow::setDateAutoUpdateScanStarted() { shared_->intervalStart = monotonicProgramSeconds(); }

void UpdateFlow::autoUpdateScan() {
    // exchange returns the old value, so a call while the loop runs returns at once.
    if (shared_->threadRunning.exchange(true)) return;
    setDateAutoUpdateScanStarted();
    // Cleared in case an earlier abort left it set, so the new loop runs.
    shared_->abortUpdateScan = false;
    platform::detachThread([c = context()] { autoUpdateScanningThread(c); });
}

void UpdateFlow::autoUpdateScanningThread(Context c) {
    while (!c.shared->abortUpdateScan) {
        bool due = false;
        c.onMain([&](UpdateFlow& flow) {
            // For example, a start of 100 s, a current time of 3700 s and an interval of 3600 s
            // give 3600, which is not greater, so the check waits for a later poll.
            due = monotonicProgramSeconds() - flow.shared_->intervalStart > flow.autoUpdateScanTimeInterval;
            if (!due) return;
            // An interval that ends while the program is busy is skipped.
            const bool dialogs = flow.s_.dialogs && flow.s_.dialogs->dialogsShown() != 0;
            if (!dialogs && !flow.busy()) flow.checkForUpdate();
            // The interval restarts whether or not the check ran, so a busy interval is skipped
            // rather than retried at the next poll.
            flow.setDateAutoUpdateScanStarted();
        });
        // Tested after onMain, so the loop ends one poll after the flow goes.
        if (c.token.expired()) break;
        platform::Clock::sleepFor(20.0);
    }
    // Cleared on exit so that a later autoUpdateScan can start a new loop.
    c.shared->threadRunning = false;
}

void UpdateFlow::checkForUpdate() {
    platform::detachThread([c = context()] { updateThreadAuto(c); });
}

void UpdateFlow::updateThreadAuto(Context c) {
    if (!platform::NetworkReachability::isConnectedToInternet()) return;
    const UpdateCheckResult result = runUpdateCheck(*c.addresses, c.bundlePath);
    if (result.outcome != UpdateCheckResult::Outcome::Offered) return;
    bool yes = false;
    const bool asked = c.onMain([&yes](UpdateFlow& flow) {
        // Without dialogs, yes stays false and the hidden update below is taken.
        if (flow.s_.dialogs) yes = flow.s_.dialogs->askYesNo(kAutoUpdateAlertTitle, kAutoUpdateAlertMessage);
    });
    if (!asked) return;
    if (yes) {
        // An accepted offer is tagged "NO" for the helper update, whatever the versions are.
        c.writeTags(result.offer.zipLocation, "NO");
        c.startUpdater({});
        return;
    }
    c.writeTags(result.offer.zipLocation, c.helperUpdate(result.offer));
    std::error_code ec;
    // The copy beside the bundle is usually there already (the build and
    // every finished update lay it out): it is refreshed, not refused.
    fs::copy(innerUpdater(c.bundlePath), outerUpdater(c.bundlePath),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
             ec);
    if (ec) {
        platform::NSLog("Could not copy the updater: " + ec.message());
        return;
    }
    // The program is terminated only after the updater has started with "hide".
    if (c.startUpdater({"hide"})) {
        c.onMain([](UpdateFlow& flow) {
            if (flow.s_.terminate) flow.s_.terminate();
        });
    }
}

// ---- leftovers of an update

void UpdateFlow::updateCleanupThread() {
    // The worker holds the folder and the front door (which outlives this
    // object, whose going joins the worker); it tells this object only
    // through the main thread, while it lives.
    cleanup_.start([this, parent = s_.bundlePath.parent_path(), deletion = s_.deletion] {
        cleanup_.sleepFor(10.0);
        // stopping() is checked after the wait and again before each leftover.
        if (cleanup_.stopping() || !deletion) return;
        // Only what the updater leaves: its download, a file, and its unpack
        // folder, each the user's own. A link or anything else by those
        // names stays.
        const std::pair<const char*, mode_t> leftovers[] = {{"Ostrelle.zip", S_IFREG}, {"SoftwareZelvane", S_IFDIR}};
        for (const auto& [name, type] : leftovers) {
            if (cleanup_.stopping()) return;
            const fs::path leftover = parent / name;
            struct stat st {};
            // lstat does not follow links, so a link by a leftover's name has a link mode and
            // stays; an item must also belong to the effective user.
            if (::lstat(leftover.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type && st.st_uid == ::geteuid())
                deletion->simpleDeleteFiles({leftover.string()});
        }
        // Sent through the main thread, and emitted even when nothing matched.
        cleanup_.post([this] { emit leftoversRemoved(); });
    });
}

}  // namespace ostrelle
