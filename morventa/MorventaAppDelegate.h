#pragma once
// Morventa's controller.
#include <memory>

#include "Application.h"

class QWidget;

namespace morventa {

class AppDelegate : public platform::ApplicationDelegate {
public:
    AppDelegate();
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }

private:
    bool awoken_ = false;
    std::unique_ptr<QWidget> window_;
};

}  // namespace morventa
