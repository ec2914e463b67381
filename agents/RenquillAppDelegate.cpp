/*
 * Runs the updater as a chain of main-thread steps behind one window. Launch builds the
 * DownloadManager, quits Ostrelle, reads the archive address and the helper flag from the tag
 * store, and starts the download. The manager calls downloadFinished, which fetches the signature
 * on a detached thread and hands it back to install. install verifies and unpacks, swaps the
 * bundles, then refreshes the updater's own copy. State shared by these steps: abort,
 * downloadFinished_, helperUpdate and the button title, which buttonCancelClicked reads to decide
 * what a press does. Every failure goes through fail, leaving a Quit button.
 */
#include "RenquillAppDelegate.h"

#include <QPalette>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>
#include <system_error>
#include <utility>

#include "Authentication.h"
#include "Bundle.h"
#include "Clock.h"
#include "DownloadManager.h"
#include "Log.h"
#include "NetworkReachability.h"
#include "Paths.h"
#include "Threads.h"
#include "UpdatePackage.h"
#include "UpdateServer.h"
#include "UrlFetcher.h"

namespace renquill {

namespace fs = std::filesystem;

namespace {

// Quit requests go out once a second; after this many Ostrelle is left alone
// and the update stops.
constexpr int kQuitAttempts = 30;
// A detached Ed25519 signature is 64 bytes; anything much larger is not one.
constexpr std::size_t kMaxSignatureBytes = 1024;

// The two copies of the updater in the product folder.
constexpr const char* kOuterUpdater = "/Applications/Ostrelle/Renquill.app";
constexpr const char* kInnerUpdater = "/Applications/Ostrelle/Ostrelle.app/Contents/MacOS/Renquill.app";

// A link counts as present by itself, whether or not its target exists. Only a not_found status
// gives false, so any other lookup error reads as present.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

// statusShown is left empty and maxUnpackedBytes keeps its default, so only tests set them.
UpdaterEnvironment UpdaterEnvironment::real() {
    UpdaterEnvironment e;
    e.bundlePath = platform::Bundle::mainBundle().bundlePath();
    e.terminate = [] { platform::terminateApplication(); };
    e.runningApplications = [](const std::string& identifier) {
        return platform::Workspace::runningApplications(identifier);
    };
    e.requestQuit = [](const platform::RunningApplication& app) { return platform::Workspace::terminate(app); };
    e.sleep = [](double seconds) { platform::Clock::sleepFor(seconds); };
    e.isConnectedToInternet = [] { return platform::NetworkReachability::isConnectedToInternet(); };
    e.launchApplication = [](const fs::path& bundle) {
        return platform::Workspace::launchApplication(bundle).has_value();
    };
    e.updatePublicKey = platform::kUpdateSigningPublicKey;
    return e;
}

AppDelegate::AppDelegate() : AppDelegate(UpdaterEnvironment::real()) {}

AppDelegate::AppDelegate(UpdaterEnvironment environment) : env_(std::move(environment)) {
    platform::noteLifecycleStep("init");
}

AppDelegate::~AppDelegate() {
    // The token goes first, so a signature result still queued for the main thread finds it
    // expired and drops itself instead of using this object.
    token_.reset();
    DMgr.reset();
}

// ---- paths

fs::path AppDelegate::bundleFolder() const { return env_.bundlePath.parent_path(); }
// All paths hang off the folder holding Renquill. For a bundle at
// /Applications/Ostrelle/Renquill.app, this gives /Applications/Ostrelle/Ostrelle.zip, the unpack
// folder /Applications/Ostrelle/SoftwareZelvane, and the new bundle
// /Applications/Ostrelle/SoftwareZelvane/Ostrelle.app.
fs::path AppDelegate::zipPath() const { return bundleFolder() / "Ostrelle.zip"; }
fs::path AppDelegate::unpackFolder() const { return bundleFolder() / "SoftwareZelvane"; }
fs::path AppDelegate::installedApplication() const { return bundleFolder() / "Ostrelle.app"; }
fs::path AppDelegate::newApplication() const { return unpackFolder() / "Ostrelle.app"; }

// ---- the window

void AppDelegate::awakeFromNib() {
    // Guarded so a second call cannot build a second window. The widgets are parented to window_,
    // which owns them.
    if (awoken_) return;
    awoken_ = true;
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Renquill"));
    // The whole window is painted, never left to the desktop's window colour.
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    window_->resize(460, 130);
    auto* column = new QVBoxLayout(window_.get());
    textFieldProgress = new QLabel(window_.get());
    progressIndicator = new QProgressBar(window_.get());
    progressIndicator->setTextVisible(false);
    buttonCancel = new QPushButton(QStringLiteral("Cancel"), window_.get());
    column->addWidget(textFieldProgress);
    column->addWidget(progressIndicator);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttonCancel);
    column->addLayout(row);
    // The only entry point for a press; buttonCancelClicked works out from the current title what
    // the press means.
    QObject::connect(buttonCancel, &QPushButton::clicked, [this] { buttonCancelClicked(); });

    textFieldProgress->setText(QString());
    // In Qt, a range of 0 to 0 shows a busy bar rather than a percentage.
    progressIndicator->setRange(0, 0);
    progressIndicator->hide();
    // The button stays disabled until launch has finished and set up the state a press relies on.
    buttonCancel->setEnabled(false);
    helperUpdate = false;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void AppDelegate::applicationWillFinishLaunching() {}

void AppDelegate::applicationDidFinishLaunching() {
    abort = false;
    setStatus(kPreparingText);
    progressIndicator->setRange(0, 0);
    progressIndicator->show();
    buttonCancel->setEnabled(true);
    window_->raise();
    window_->activateWindow();

    // The manager reports completion through downloadFinished and shares the environment's
    // connectivity check and status listener.
    DownloadManager::Services services;
    services.downloadFinished = [this] { downloadFinished(); };
    services.isConnectedToInternet = env_.isConnectedToInternet;
    services.statusShown = env_.statusShown;
    DMgr = std::make_unique<DownloadManager>(std::move(services));

    // The quit comes before the address is read, so an Ostrelle that will not quit stops the
    // update before any network check or download.
    if (!quitMainApplication()) return fail(kMainAppStillRunningText);

    platform::Authentication tags;
    const std::optional<std::string> location = tags.GetValueForTag(kTagZipLocation);
    if (!env_.isConnectedToInternet()) return fail(kNotConnectedText);
    if (!location || location->empty()) return fail(kNoLocationText);
    std::string address;
    for (char c : *location) {
        if (c == ' ')
            address += "%20";
        else
            address += c;
    }
    // Only an address the download may use at all (HTTPS) is a location.
    if (!platform::UrlFetcher::isAllowedAddress(address)) return fail(kNoLocationText);
    const std::optional<std::string> helper = tags.GetValueForTag(kTagHelperUpdate);
    if (!helper || helper->empty()) return fail(kNoHelperRequirementText);
    // Any non-empty value other than exactly YES leaves helperUpdate false. A true value later
    // changes both the final status and whether Finish starts Ostrelle.
    if (*helper == "YES") helperUpdate = true;

    setStatus(kDownloadingText);
    // False here makes the button toggle between Cancel and Resume of the download until
    // downloadFinished runs.
    downloadFinished_ = false;
    downloadAddress_ = address;
    DMgr->setTextField(textFieldProgress);
    DMgr->setPi(progressIndicator);
    DMgr->setUrl(address);
    // Setting outputPath also marks the download as started: cleanup does nothing while it is
    // still empty.
    outputPath = zipPath();
    DMgr->setOutputPath(outputPath);
    DMgr->startDownload();
}

void AppDelegate::applicationWillTerminate() {}

bool AppDelegate::quitMainApplication() {
    // Calvesk starts no Ostrelle while an updater runs, so the quit sticks;
    // the wait is bounded all the same.
    for (int attempt = 0; attempt < kQuitAttempts; ++attempt) {
        // Each round checks first, then waits a second, then asks the first listed instance to
        // quit. The next round's check sees the result, so the loop sends at most 30 requests and
        // the check after the loop judges the last one.
        const std::vector<platform::RunningApplication> running = env_.runningApplications(kMainAppBundleIdentifier);
        if (running.empty()) return true;
        env_.sleep(1.0);
        env_.requestQuit(running.front());
    }
    return env_.runningApplications(kMainAppBundleIdentifier).empty();
}

void AppDelegate::fail(const char* text) {
    setStatus(text);
    // With this title, the next press runs cleanup and terminates.
    setButtonTitle("Quit");
    // Nothing runs any more: a busy bar left spinning, or an empty one, would
    // say otherwise. The window shows the message alone.
    progressIndicator->setRange(0, 1);
    progressIndicator->setValue(0);
    progressIndicator->hide();
}

// ---- the install phase

void AppDelegate::downloadFinished() {
    downloadFinished_ = true;
    // The title may still say Resume from a paused download. Cancel now means giving up on the
    // install, not on the download.
    setButtonTitle("Cancel");
    if (!abort && helperUpdate) {
        progressIndicator->setRange(0, 0);
        setStatus(kRemovingHelperText);
    }
    if (!present(outputPath)) return fail(kFileNotFoundText);

    // The archive's signature is published beside it; nothing of the archive
    // is used before it has been checked.
    setStatus(kVerifyingText);
    // A weak copy, so the worker never keeps the delegate's token alive; the destructor's reset is
    // what it checks.
    std::weak_ptr<bool> token = token_;
    const std::string signatureAddress = downloadAddress_ + platform::kUpdateSignatureSuffix;
    platform::detachThread([this, token, signatureAddress] {
        platform::FetchPolicy policy;
        policy.maxBytes = kMaxSignatureBytes;
        const platform::FetchResult result = platform::UrlFetcher::fetch(signatureAddress, policy);
        if (!result.ok) platform::NSLog("Could not fetch the update's signature: " + result.error);
        platform::performOnMainThread(
            [this, token, result] {
                // Dropped once the delegate is gone or terminating, so install never runs against
                // a torn-down window.
                if (token.expired() || terminated_) return;
                install(result.body, result.ok);
            },
            false);
    });
}

void AppDelegate::install(const std::string& signature, bool signatureFetched) {
    // Cancelled while the signature was fetched: nothing is unpacked, and
    // the button already says "Quit".
    if (abort) return;
    if (!present(outputPath)) return fail(kFileNotFoundText);
    // The archive is read once, and what is unpacked is the very bytes the
    // signature was checked on: the file may be changed afterwards.
    std::string why;
    const engine::Fd archive = openArchive(outputPath, &why);
    if (!archive.valid()) {
        platform::NSLog("Could not open the downloaded update: " + why);
        return fail(kNotGenuineText);
    }
    const std::optional<std::vector<unsigned char>> verified =
        signatureFetched ? readVerifiedArchive(archive.get(), signature, env_.updatePublicKey) : std::nullopt;
    if (!verified) {
        platform::NSLog("The downloaded update's signature does not match; nothing was installed.");
        return fail(kNotGenuineText);
    }

    setStatus(kUnpackingText);
    const fs::path folder = unpackFolder();
    // Clears a leftover unpack folder first, because create_directory reports false for a folder
    // that already exists.
    if (present(folder) && !removeItem(folder)) return;
    std::error_code ec;
    if (!fs::create_directory(folder, ec) || ec) return;
    // Unpacks from the verified bytes in memory, not from the file on disk.
    if (!unpackArchive(*verified, folder, &why, env_.maxUnpackedBytes)) {
        platform::NSLog("Could not unpack the update: " + why);
        removeItem(folder);
        return fail(kCouldNotUnpackText);
    }
    // What came out must be Ostrelle itself.
    if (!isApplicationBundle(newApplication(), kMainAppBundleIdentifier)) {
        platform::NSLog("The update does not hold Ostrelle's bundle.");
        removeItem(folder);
        return fail(kCouldNotUnpackText);
    }

    setStatus(kCopyingText);
    // The archive has served its purpose once unpacked; removal errors are ignored.
    if (present(outputPath)) fs::remove(outputPath, ec);
    // The exchange below needs both paths to exist, so a missing installed bundle stops here.
    if (!present(installedApplication())) return fail(kUnableToRemoveText);
    // Runs while the new bundle is still in the unpack folder, which is where carryURLsFile looks
    // for it.
    carryURLsFile();

    // One step: the new bundle takes the installed one's place and the old
    // one lands in the unpack folder, which then goes.
    if (!exchangePaths(newApplication(), installedApplication(), &why)) {
        platform::NSLog("Could not put the new Ostrelle in place: " + why);
        return fail(kUnableToPlaceText);
    }
    // After the exchange the old Ostrelle sits in the unpack folder, so removing the folder
    // removes the old version.
    removeItem(folder);
    setButtonTitle("Finish");
    setStatus(kCompletedText);
    // Runs after the swap, so the inner updater it copies is the one shipped inside the new
    // Ostrelle.
    replaceOwnCopy();
    if (helperUpdate) setStatus(kPleaseStartText);
}

// Three cases. If the new bundle ships NewURLs.dat, it becomes URLs.dat unless one already exists.
// Otherwise, if the new bundle has a URLs.dat and the installed one has a regular URLs.dat, the
// installed file replaces the new one. Otherwise nothing changes. Copy and remove errors are
// ignored.
void AppDelegate::carryURLsFile() {
    const fs::path resources = newApplication() / "Contents" / "Resources";
    const fs::path urls = resources / "URLs.dat";
    std::error_code ec;
    if (fs::is_regular_file(resources / "NewURLs.dat", ec)) {
        // An address file the new version already has stays.
        if (!present(urls)) fs::copy_file(resources / "NewURLs.dat", urls, ec);
        return;
    }
    if (!present(urls)) return;
    const fs::path installed = installedApplication() / "Contents" / "Resources" / "URLs.dat";
    if (!fs::is_regular_file(installed, ec)) return;
    fs::remove(urls, ec);
    fs::copy_file(installed, urls, ec);
}

void AppDelegate::replaceOwnCopy() {
    const fs::path outer = platform::systemPath(kOuterUpdater);
    const fs::path inner = platform::systemPath(kInnerUpdater);
    // Without an updater inside the installed Ostrelle there is nothing to copy, and the outer
    // copy stays as it is.
    if (!present(inner)) return;
    // Staged beside the running copy and swapped in, as the application is.
    const fs::path staged = outer.parent_path() / ".Renquill.app.new";
    // Clears any stale staging copy first, because copyTree refuses an existing target.
    removeItem(staged);
    if (!copyTree(inner, staged)) return;
    std::string why;
    if (present(outer)) {
        // After a successful exchange the old updater sits at the staged path, which the final
        // removeItem deletes.
        if (!exchangePaths(staged, outer, &why)) platform::NSLog("Could not replace the updater: " + why);
    } else {
        std::error_code ec;
        fs::rename(staged, outer, ec);
    }
    removeItem(staged);
}

// ---- the button

void AppDelegate::buttonCancelClicked() {
    // The title is the state. While downloading, Cancel pauses and becomes Resume, and Resume
    // restarts and becomes Cancel. After the download, Cancel sets abort and becomes Quit, and
    // Finish cleans up, starts Ostrelle and quits. Quit always cleans up and quits.
    const QString title = buttonTitle();
    if (title == QLatin1String("Quit")) {
        cleanup();
        return terminate();
    }
    if (!downloadFinished_) {
        if (!DMgr) return;
        if (title == QLatin1String("Cancel")) {
            DMgr->setAbort(true);
            setButtonTitle("Resume");
        } else if (title == QLatin1String("Resume")) {
            DMgr->resumeDownload();
            setButtonTitle("Cancel");
        }
        return;
    }
    if (title == QLatin1String("Cancel")) {
        abort = true;
        setButtonTitle("Quit");
    } else if (title == QLatin1String("Finish")) {
        cleanup();
        // With a helper update the user is told to start Ostrelle instead, so it is not launched
        // here.
        if (!helperUpdate && present(installedApplication())) env_.launchApplication(installedApplication());
        terminate();
    }
}

void AppDelegate::cleanup() {
    // Removes the archive, the unpack folder and location.dat beside the bundle, each only if
    // present.
    if (outputPath.empty()) return;
    for (const fs::path& leftover : {outputPath, unpackFolder(), bundleFolder() / "location.dat"}) {
        if (present(leftover)) removeItem(leftover);
    }
}

void AppDelegate::terminate() {
    // Idempotent, and the set flag also stops a pending signature result from starting install.
    if (terminated_) return;
    terminated_ = true;
    // The download manager is released before the application is told to terminate.
    DMgr.reset();
    env_.terminate();
}

// ---- controls

void AppDelegate::setStatus(const char* text) {
    textFieldProgress->setText(QString::fromUtf8(text));
    // Mirrors every status text to the optional listener, so tests can follow the sequence without
    // reading the label.
    if (env_.statusShown) env_.statusShown(text);
}

void AppDelegate::setButtonTitle(const char* title) { buttonCancel->setText(QString::fromUtf8(title)); }

QString AppDelegate::buttonTitle() const { return buttonCancel->text(); }

}  // namespace renquill
