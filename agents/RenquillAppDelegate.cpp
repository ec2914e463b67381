#include "RenquillAppDelegate.h"

#include <QWidget>

namespace renquill {

AppDelegate::AppDelegate() { platform::noteLifecycleStep("init"); }
AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib() {
    if (awoken_) return;
    awoken_ = true;
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Renquill"));
    window_->resize(800, 520);
}

void AppDelegate::applicationWillFinishLaunching() {}

void AppDelegate::applicationDidFinishLaunching() {
    window_->show();
}

void AppDelegate::applicationWillTerminate() {}

}  // namespace renquill
