#pragma once
// What the scan driver and the category animations keep beside the
// controller's declared state. Internal to ScanDriver.cpp and
// CategoryAnimations.cpp.
#include <QPixmap>
#include <QPointer>

#include <atomic>
#include <memory>
#include <vector>

#include "AppDelegate.h"

class QLabel;

namespace ostrelle {

struct AppDelegate::ScanDriverState {
    // The scan thread runs (set by scan(), cleared by the thread's last step).
    std::atomic<bool> threadRunning{false};
    // The controller is going: every wait of the scan thread ends at once.
    std::atomic<bool> tearingDown{false};

    std::unique_ptr<browsers::SafariCleaner> safari;
    std::unique_ptr<QuitBrowsersAlert> alert;

    // Frames of the two frame animations, read once.
    bool animationLoaded = false;
    std::vector<QPixmap> animationFrames;
    bool initAnimLoaded = false;
    std::vector<QPixmap> initAnimFrames;
    // The picture of the clean-initializing view, made on first use.
    QPointer<QLabel> imageViewInitAnim;
};

}  // namespace ostrelle
