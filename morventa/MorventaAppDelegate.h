#pragma once
// Morventa's controller: the tool shell with Morventa's own window. It knows
// the main application as com.PradixSoftware.Quandrel.
#include <memory>

#include "ToolShell.h"

class QWidget;

namespace morventa {

class AppDelegate : public toolkit::ToolShell {
public:
    explicit AppDelegate(toolkit::ShellServices services = toolkit::ShellServices::standard());
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationDidFinishLaunching() override;

private:
    bool awoken_ = false;
    std::unique_ptr<QWidget> mainWindow_;
};

}  // namespace morventa
