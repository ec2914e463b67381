#pragma once
// The system tools and special cleaners as one part of the program: it owns
// the system tools (warnings, volumes, memory, startup items) with the
// memory panel that shows their memory figures, the Tools page's panel, the iPhoto originals cleaner, the extensions manager and the
// mail attachments cleaner, and offers the actions the window and the scan
// ask of them. The controller makes it first and lets it go last.
//
// Main thread only, unless a core says otherwise.
#include <filesystem>
#include <memory>

#include "IPhotoPanel.h"
#include "ExtensionsManager.h"
#include "MailCleaner.h"
#include "SystemMemoryPanel.h"
#include "SystemTools.h"
#include "ToolsPanel.h"

namespace ostrelle {

class SystemToolsServices {
public:
    SystemToolsServices();
    ~SystemToolsServices();
    SystemToolsServices(const SystemToolsServices&) = delete;
    SystemToolsServices& operator=(const SystemToolsServices&) = delete;

    // ---- the cores
    SystemTools& systemTools() const { return *systemTools_; }
    SystemMemoryPanel& memoryPanel() const { return *memoryPanel_; }
    ToolsPanel& toolsPanel() const { return *toolsPanel_; }
    IPhotoPanel& iPhotoPanel() const { return *iPhotoPanel_; }
    ExtensionsManager& extensionsManager() const { return *extensionsManager_; }
    MailCleaner& mailCleaner() const { return *mailCleaner_; }

    // Appends the five warnings, each with size 0 and its icon's name, unless
    // the list holds them already.
    void populateWarningsOnce();
    // Starts the warnings refresh on a thread of its own and returns at once.
    void scanForWarnings() { systemTools_->scanForWarnings(); }
    // The warnings refresh, here and now (main thread).
    void scanForWarningsThread() { systemTools_->scanForWarningsThread(); }
    void showSystemMemory() { systemTools_->showSystemMemory(); }
    void showSystemSpace() { systemTools_->showSystemSpace(); }

    // ---- the special cleaners opened
    void buttonMainExtManagerClicked() { extensionsManager_->buttonMainExtManagerClicked(); }
    void mailClicked() { mailCleaner_->mailClicked(); }
    void buttonMainIPhotoClicked() { iPhotoPanel_->buttonMainIPhotoClicked(); }

    // Ends the cores' threads (teardown, before the window goes).
    void shutDown();

private:
    const std::unique_ptr<SystemTools> systemTools_;
    const std::unique_ptr<SystemMemoryPanel> memoryPanel_;
    const std::unique_ptr<ToolsPanel> toolsPanel_;
    const std::unique_ptr<IPhotoPanel> iPhotoPanel_;
    const std::unique_ptr<ExtensionsManager> extensionsManager_;
    const std::unique_ptr<MailCleaner> mailCleaner_;
};

}  // namespace ostrelle
