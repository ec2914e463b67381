#include "OstrelleStage.h"

#include <QLabel>

#include <cstdlib>

#include "Clock.h"
#include "HoverButton.h"

namespace gallery {

OstrelleStage::OstrelleStage(Walk&) {
    // Slow enough that a page can be pictured inside one step of a scan or a
    // clean, fast enough that a whole run takes a second or two.
    platform::Clock::setTimeScale(0.05);
    controller = std::make_unique<ostrelle::AppDelegate>(ostrelle::AppDelegate::Start::Plain, GALLERY_BUNDLE_DIR);
    controller->awakeFromNib();
}

OstrelleStage::~OstrelleStage() {
    workEnded();
    controller.reset();
    settle();
}

void OstrelleStage::launch() {
    if (launched) return;
    launched = true;
    if (ostrelle::SplashWindow* splash = controller->windowSplashScreen()) splash->close();
    // A login-item start shows no splash and waits four minutes before its
    // scan; that wait is called off, so the home page shows as it is before
    // any scan.
    setenv(ostrelle::kLaunchedAsLoginItemVariable, "1", 1);
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    controller->setScanTimerAtLogin(nullptr);
    ostrelle::MainWindow& window = w();
    window.show();
    window.raise();
    window.activateWindow();
    // The computer's description comes from the system profiler's thread.
    pumpUntil([&] { return !window.findChild<QLabel*>(QStringLiteral("textFieldComputerModel"))->text().isEmpty(); });
}

bool OstrelleStage::workEnded() {
    return pumpUntil(
        [&] {
            return !controller->runWorker().running() && !controller->scanPart().isRunning() &&
                   !controller->cleanPart().isRunning();
        },
        60.0);
}

}  // namespace gallery
