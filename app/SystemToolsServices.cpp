/*
 * Builds the six cores once in the constructor, keeps the warnings list from being filled twice,
 * and passes teardown on to the cores that end threads of their own.
 */
#include "SystemToolsServices.h"

namespace ostrelle {

SystemToolsServices::SystemToolsServices()
    : systemTools_(std::make_unique<SystemTools>()),
      memoryPanel_(std::make_unique<SystemMemoryPanel>()),
      toolsPanel_(std::make_unique<ToolsPanel>()),
      iPhotoPanel_(std::make_unique<IPhotoPanel>()),
      extensionsManager_(std::make_unique<ExtensionsManager>()),
      mailCleaner_(std::make_unique<MailCleaner>()) {}

SystemToolsServices::~SystemToolsServices() = default;

void SystemToolsServices::populateWarningsOnce() {
    // The emptiness check means a repeat call appends no second set of warnings.
    if (systemTools_->arrayWarnings.empty()) systemTools_->populateWarnings();
}

void SystemToolsServices::shutDown() {
    // Five cores are told to shut down here; the memory panel is not one of them.
    systemTools_->shutDown();
    toolsPanel_->shutDown();
    iPhotoPanel_->shutDown();
    extensionsManager_->shutDown();
    mailCleaner_->shutDown();
}

}  // namespace ostrelle
