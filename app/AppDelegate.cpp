#include "AppDelegate.h"

#include <QWidget>

namespace ostrelle {

AppDelegate::AppDelegate() { platform::noteLifecycleStep("init"); }
AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib() {
    if (awoken_) return;
    awoken_ = true;
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Ostrelle"));
    window_->resize(800, 520);
}

void AppDelegate::applicationWillFinishLaunching() {}

void AppDelegate::applicationDidFinishLaunching() {
    window_->show();
}

void AppDelegate::applicationWillTerminate() {}

}  // namespace ostrelle
