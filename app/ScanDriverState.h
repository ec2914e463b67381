#pragma once
// What the scan and clean drivers and the category animations keep beside
// the controller's declared state. Internal to ScanDriver.cpp,
// CleanDriver.cpp and CategoryAnimations.cpp.
#include <QPixmap>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Clock.h"
#include "CountProgress.h"
#include "MainWindow.h"

class QLabel;

namespace ostrelle {

// Shared by the scan and clean drivers.
namespace drivers {

// Row images: found or left, nothing found or cleaned, skipped or not selected.
inline constexpr const char* kImageCancel = "cancel.png";
inline constexpr const char* kImageCheckMark = "check-mark.png";
inline constexpr const char* kImageInfo = "info.png";
// How often a paused thread looks whether it may go on.
inline constexpr double kPausePoll = 0.5;

inline std::uint64_t nodeNumber(const platform::PlistValue& node, const char* name) {
    const platform::PlistValue* value = node.find(name);
    return value && !value->isNull() ? std::uint64_t(value->toInt()) : 0;
}

// The five category rows of the scan page, in tree order: their status text
// and their picture.
struct CategoryRow {
    void (AppDelegate::*setText)(const QString&);
    QLabel* (*image)(const MainWindow&);
};
inline const CategoryRow kCategoryRows[] = {
    {&AppDelegate::setTextFieldJunkFiles, [](const MainWindow& w) { return w.systemScanPage().imageViewJunkFiles; }},
    {&AppDelegate::setTextFieldInternetIssues,
     [](const MainWindow& w) { return w.systemScanPage().imageViewInternetIssues; }},
    {&AppDelegate::setTextFieldTrashFiles, [](const MainWindow& w) { return w.systemScanPage().imageViewTrashFiles; }},
    {&AppDelegate::setTextFieldAppJunk1, [](const MainWindow& w) { return w.homeScreens().imageViewAppJunk; }},
    {&AppDelegate::setTextFieldBinaryCutter1, [](const MainWindow& w) { return w.homeScreens().imageViewBinaryCutter; }},
};

// The progress text and ring of the scan and clean threads. The worker
// writes the latest values into `progress`; while a run is watched the main
// thread shows them on a timer, so the worker hands nothing to the main
// thread per entry it looks at. Every member but `progress()` and
// `watching()` belongs to the main thread.
class ProgressWatch {
public:
    using Show = std::function<void(const std::optional<std::string>& text, std::optional<float> ring)>;

    // Starts showing on a timer (nested: one run may watch inside another).
    void begin(Show show);
    // Shows what is waiting now.
    void flush();
    // Shows what is waiting and, at the outermost end, stops the timer.
    void end();

    engine::CountProgress& progress() { return *progress_; }
    // Whether what the worker writes will be shown; a worker that is not
    // watched hands its updates to the main queue as they come.
    bool watching() const { return depth_.load() > 0; }

private:
    std::shared_ptr<engine::CountProgress> progress_ = std::make_shared<engine::CountProgress>();
    std::atomic<int> depth_{0};
    Show show_;
    std::unique_ptr<platform::Timer> timer_;
};

// Begins or ends watching the controller's worker progress (main thread):
// the text goes to the progress text, the ring to the percentage display.
void watchProgress(AppDelegate& controller, bool on);

}  // namespace drivers

struct AppDelegate::ScanDriverState {
    // The driver's worker runs: the scan thread or the clean thread, never
    // both (a clean starts only once the scan thread is done). Set by scan()
    // and clean(), cleared by the thread's last step; teardown waits for it.
    std::atomic<bool> threadRunning{false};
    // The controller is going: every wait of the worker ends at once.
    std::atomic<bool> tearingDown{false};

    std::unique_ptr<browsers::SafariCleaner> safari;
    std::unique_ptr<browsers::FirefoxCleaner> firefox;
    std::unique_ptr<browsers::ChromeCleaner> chrome;
    std::unique_ptr<browsers::OperaCleaner> opera;
    std::unique_ptr<QuitBrowsersAlert> alert;
    drivers::ProgressWatch progress;

    // Frames of the two frame animations, read once.
    bool animationLoaded = false;
    std::vector<QPixmap> animationFrames;
    bool initAnimLoaded = false;
    std::vector<QPixmap> initAnimFrames;
    // The picture of the clean-initializing view, made on first use.
    QPointer<QLabel> imageViewInitAnim;
};

}  // namespace ostrelle
