#include "TindrelAppDelegate.h"

#include <QWidget>

namespace tindrel {

AppDelegate::AppDelegate(toolkit::ShellServices services)
    : toolkit::ToolShell(toolkit::kOstrelleIdentifier, std::move(services)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib() {
    if (awoken_) return;
    awoken_ = true;
    mainWindow_ = std::make_unique<QWidget>();
    mainWindow_->setWindowTitle(QStringLiteral("Tindrel"));
    mainWindow_->resize(800, 520);
    setWindow(mainWindow_.get());
}

void AppDelegate::applicationDidFinishLaunching() { window()->show(); }

}  // namespace tindrel
