#pragma once
// Tindrel's controller: the tool shell with Tindrel's own window. It knows
// the main application as com.ZelvaneSoftware.Ostrelle.
#include <memory>

#include "ToolShell.h"

class QWidget;

namespace tindrel {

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

}  // namespace tindrel
