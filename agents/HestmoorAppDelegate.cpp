#include "HestmoorAppDelegate.h"

#include <QWidget>

namespace hestmoor {

AppDelegate::AppDelegate() { platform::noteLifecycleStep("init"); }
AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib() {
    if (awoken_) return;
    awoken_ = true;
    // A background agent: no window.
}

void AppDelegate::applicationWillFinishLaunching() {}

void AppDelegate::applicationDidFinishLaunching() {

}

void AppDelegate::applicationWillTerminate() {}

}  // namespace hestmoor
