#include "SystemToolsServices.h"

#include "Bundle.h"

namespace ostrelle {

SystemToolsServices::SystemToolsServices()
    : systemTools(std::make_unique<SystemTools>()),
      arrayWarnings(systemTools->arrayWarnings),
      arrayStartupIssues(systemTools->arrayStartupIssues),
      arrayVolumes(systemTools->arrayVolumes),
      tableViewWarningsDelegate(systemTools->tableViewWarningsDelegate),
      tableViewStartupIssuesDelegate(systemTools->tableViewStartupIssuesDelegate),
      toolsPanel(std::make_unique<ToolsPanel>()),
      iPhotoPanel(std::make_unique<IPhotoPanel>()),
      extensionsManager(std::make_unique<ExtensionsManager>()),
      mailCleaner(std::make_unique<MailCleaner>()),
      arrayExtMainList(extensionsManager->lists().kinds()) {}

SystemToolsServices::~SystemToolsServices() = default;

std::filesystem::path SystemToolsServices::imagesFolder() const {
    return platform::Bundle::mainBundle().resourcesPath();
}

// The special cleaners' controls.
void SystemToolsServices::buttonMainIPhotoClicked(QObject*) { iPhotoPanel->buttonMainIPhotoClicked(); }
void SystemToolsServices::iPhotoMainListCheckBoxButtonClicked(QObject*) {
    iPhotoPanel->iPhotoMainListCheckBoxButtonClicked();
}
void SystemToolsServices::iPhotoMainListPopUpButtonClicked(QObject*) { iPhotoPanel->iPhotoMainListPopUpButtonClicked(); }
void SystemToolsServices::extMainListCheckBoxButtonClicked(QObject* sender) {
    extensionsManager->extMainListCheckBoxButtonClicked(sender);
}
void SystemToolsServices::extSubListCheckBoxButtonClicked(QObject* sender) {
    extensionsManager->extSubListCheckBoxButtonClicked(sender);
}
void SystemToolsServices::extMainListPopUpButtonClicked(QObject* sender) {
    extensionsManager->extMainListPopUpButtonClicked(sender);
}
void SystemToolsServices::extSubListPopUpButtonClicked(QObject* sender) {
    extensionsManager->extSubListPopUpButtonClicked(sender);
}

}  // namespace ostrelle
