#include "SystemToolsServices.h"

#include "Bundle.h"

namespace ostrelle {

int category = 0;

SystemToolsServices::SystemToolsServices()
    : systemTools(std::make_unique<SystemTools>()),
      arrayWarnings(systemTools->arrayWarnings),
      arrayStartupIssues(systemTools->arrayStartupIssues),
      arrayVolumes(systemTools->arrayVolumes),
      tableViewWarningsDelegate(systemTools->tableViewWarningsDelegate),
      tableViewStartupIssuesDelegate(systemTools->tableViewStartupIssuesDelegate),
      extensionsManager(std::make_unique<ExtensionsManager>()),
      mailCleaner(std::make_unique<MailCleaner>()),
      arrayExtMainList(extensionsManager->lists().kinds()) {}

SystemToolsServices::~SystemToolsServices() = default;

std::filesystem::path SystemToolsServices::imagesFolder() const {
    return platform::Bundle::mainBundle().resourcesPath();
}

// The last-used texts come with the tools page.
void SystemToolsServices::updateToolUsedTime() {}

// The special cleaners' actions come with the cleaners themselves.
void SystemToolsServices::buttonMainIPhotoClicked(QObject*) {}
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
void SystemToolsServices::iPhotoMainListCheckBoxButtonClicked(QObject*) {}
void SystemToolsServices::iPhotoMainListPopUpButtonClicked(QObject*) {}

}  // namespace ostrelle
