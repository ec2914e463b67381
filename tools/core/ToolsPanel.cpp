/*
 * Carries out the Tools page's button actions and works out its last-used texts. A click opens the
 * tool, either by a signal, by asking for a bundle to be launched over the window, or by starting
 * or showing one of the maker's other applications. It then stores the current date under the
 * tool's tag in the tag store and starts a refresh. A refresh reads the six stored dates on a
 * worker thread and hands each text to the main thread. The shared running count rises when a
 * refresh is asked for and falls when that refresh's last text lands, so the timer skips ticks
 * while a refresh is pending.
 */
#include "ToolsPanel.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

#include "Authentication.h"
#include "Clock.h"
#include "Paths.h"
#include "Workspace.h"

namespace ostrelle {

namespace {

// The singular form is used only for exactly 1: counted(1, ...) gives "1 minute ago", counted(2,
// ...) gives "2 minutes ago".
QString counted(std::int64_t n, const char* one, const char* many) {
    return QString::asprintf(n == 1 ? one : many, int(n));
}

// The first of the bundles that exists, or nothing.
std::optional<std::filesystem::path> firstExisting(std::initializer_list<const char*> bundles) {
    // Bundles are tried in the order given. A path whose existence check fails with an error
    // counts as missing.
    for (const char* bundle : bundles) {
        const std::filesystem::path path = platform::systemPath(bundle);
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) return path;
    }
    return std::nullopt;
}

}  // namespace

struct ToolsPanel::Shared {
    // Refreshes that have not handed over all their texts.
    std::atomic<int> running{0};
};

ToolsPanel::ToolsPanel(SystemHooks system) : system_(std::move(system)), shared_(std::make_unique<Shared>()) {}

ToolsPanel::~ToolsPanel() { shutDown(); }

// The timer goes first, so no tick can ask for a refresh while the workers are being torn down.
void ToolsPanel::shutDown() {
    usedTimesTimer_.reset();
    workers_.tearDown();
}

void ToolsPanel::watchPage(PageQueries page) {
    // A second call keeps the first page and timer. The tick checks that `shown` is set before it
    // calls it.
    if (usedTimesTimer_) return;
    page_ = std::move(page);
    usedTimesTimer_ = std::make_unique<platform::Timer>(kUsedTimesInterval, true, [this] {
        if (page_.shown && page_.shown() && !refreshRunning()) refreshToolUsedTimes();
    });
    usedTimesTimer_->start();
}

const char* ToolsPanel::lastUseTag(int tag) {
    switch (tag) {
    case kExtensions: return "extnTime";
    case kIPhoto: return "iPhotoTime";
    case kPellowin: return "PLTime";
    case kMorventa: return "MVTime";
    case kTindrel: return "TDLTime";
    case kDravelin: return "DVTime";
    default: return nullptr;
    }
}

void ToolsPanel::ButtonToolOpenClicked(int tag) {
    open(tag);
    // Stamped once the tool was opened or started, also when a tool
    // application could not be started.
    if (const char* stamp = lastUseTag(tag))
        platform::Authentication().SetValueForTag(stamp, platform::Clock::dateDescription(platform::Clock::now()));
    // The stamp is written before this refresh, so the opened tool's text reads "Just Now".
    refreshToolUsedTimes();
}

void ToolsPanel::setOtherApplicationPresent(int which, bool present) {
    // An index outside 0 and 1 is ignored.
    if (which >= 0 && which < int(otherPresent_.size())) otherPresent_[size_t(which)] = present;
}

std::vector<std::string> ToolsPanel::overWindow() const {
    // With no hook or no window, the tool gets no extra environment. A centre of (640, 400) gives
    // a single entry ending in "=640,400".
    const std::optional<QPoint> found = page_.windowCentre ? page_.windowCentre() : std::nullopt;
    if (!found) return {};
    const QPoint centre = *found;
    return {std::string(platform::kOpenOverEnvironment) + "=" + std::to_string(centre.x()) + "," +
            std::to_string(centre.y())};
}

void ToolsPanel::open(int tag) {
    const auto launch = [this](const char* name) { emit launchAsked(name, overWindow()); };
    // An application of the maker: its products page while it was missing at
    // start-up, else the first of its bundles that exists now.
    const auto openOther = [this](int which, std::initializer_list<const char*> bundles) {
        // `which` comes only from the switch below, as 0 or 1. A present application with none of
        // its bundles on disk opens nothing.
        if (!otherPresent_[size_t(which)]) {
            if (system_.openURL)
                system_.openURL(kProductsPage);
            else
                platform::Workspace::openURL(kProductsPage);
            return;
        }
        const auto bundle = firstExisting(bundles);
        if (!bundle) return;
        if (system_.launchApplication)
            system_.launchApplication(*bundle, overWindow());
        else
            platform::Workspace::launchApplication(*bundle, overWindow());
    };
    switch (tag) {
    case kMemory: emit systemMemoryAsked(); break;
    case kDiskSpace: emit systemSpaceAsked(); break;
    case kExtensions:
        emit extensionsCleanTitleAsked();
        emit extensionsManagerAsked();
        break;
    case kIPhoto: emit iPhotoCleanerAsked(); break;
    case kPellowin: launch("Pellowin.app"); break;
    case kMorventa: launch("Morventa.app"); break;
    case kTindrel: launch("Tindrel.app"); break;
    case kDravelin: launch("Dravelin.app"); break;
    case kMail: emit mailAttachmentsAsked(); break;
    case kOmbrisk: launch("Ombrisk.app"); break;
    case kWendrift: openOther(0, {"/Applications/Wendrift/Wendrift.app", "/Applications/Wendrift.app"}); break;
    case kKellabor: openOther(1, {"/Applications/Kellabor.app", "/Applications/Kellabor/Kellabor.app"}); break;
    default: break;
    }
}

void ToolsPanel::refreshToolUsedTimes() {
    if (workers_.stopping()) return;
    // The count rises before the worker starts, so refreshRunning() is true at once. The refresh's
    // last text takes it back.
    ++shared_->running;
    workers_.start([this] { refresh(); });
}

void ToolsPanel::updateToolUsedTime() {
    if (workers_.stopping()) return;
    ++shared_->running;
    refresh();
}

void ToolsPanel::refresh() {
    const platform::Authentication tagStore;
    const platform::SystemTime now = platform::Clock::now();
    // `interval` is the stored date minus now, so it is negative for the past. A missing or
    // unparsable date leaves 0, which reads "Not Used".
    for (size_t i = 0; i < kStampedTools.size(); ++i) {
        double interval = 0.0;
        if (const auto stored = tagStore.GetValueForTag(lastUseTag(kStampedTools[i]))) {
            platform::SystemTime date;
            if (platform::Clock::parseDateDescription(*stored, &date))
                interval = std::chrono::duration<double>(date - now).count();
        }
        const QString text = statusFromDate(interval);
        const bool last = i + 1 == kStampedTools.size();
        // Given up as the panel goes: no text lands after it.
        if (!workers_.onMain([this, i, &text, last] {
                emit usedTimeChanged(kStampedTools[i], text);
                if (last) --shared_->running;
            }))
            return;
    }
}

bool ToolsPanel::refreshRunning() const { return shared_->running.load() != 0; }

QString ToolsPanel::statusFromDate(double interval) {
    // Months are 30 days and the cut-off is 360 days. For example, -7200 is below 86400, so it
    // gives 7200 / 3600 = "2 hours ago", and -45 gives "45 seconds ago".
    const double a = std::fabs(interval);
    if (a == 0.0) return QStringLiteral("Not Used");
    if (a < 30) return QStringLiteral("Just Now");
    const auto seconds = std::int64_t(a);
    if (a < 60) return QString::asprintf("%d seconds ago", int(seconds));
    if (a < 3600) return counted(seconds / 60, "%d minute ago", "%d minutes ago");
    if (a < 86400) return counted(seconds / 3600, "%d hour ago", "%d hours ago");
    if (a < 2592000) return counted(seconds / 86400, "%d day ago", "%d days ago");
    if (a < 31104000) return counted(seconds / 2592000, "%d month ago", "%d months ago");
    return QStringLiteral("Long ago");
}

}  // namespace ostrelle
