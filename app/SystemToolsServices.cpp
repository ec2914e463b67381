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
      toolsPanel(std::make_unique<ToolsPanel>()),
      iPhotoPanel(std::make_unique<IPhotoPanel>()) {}

SystemToolsServices::~SystemToolsServices() = default;

std::filesystem::path SystemToolsServices::imagesFolder() const {
    return platform::Bundle::mainBundle().resourcesPath();
}

// The extensions manager and the mail attachments panel come with those tools.
void SystemToolsServices::buttonMainExtManagerClicked(QObject*) {}
void SystemToolsServices::mailClicked() {}

// The special cleaners' actions come with the cleaners themselves.
void SystemToolsServices::extMainListCheckBoxButtonClicked(QObject*) {}
void SystemToolsServices::extSubListCheckBoxButtonClicked(QObject*) {}
void SystemToolsServices::extMainListPopUpButtonClicked(QObject*) {}
void SystemToolsServices::extSubListPopUpButtonClicked(QObject*) {}

void SystemToolsServices::buttonMainIPhotoClicked(QObject*) { iPhotoPanel->buttonMainIPhotoClicked(); }
void SystemToolsServices::iPhotoMainListCheckBoxButtonClicked(QObject*) {
    iPhotoPanel->iPhotoMainListCheckBoxButtonClicked();
}
void SystemToolsServices::iPhotoMainListPopUpButtonClicked(QObject*) { iPhotoPanel->iPhotoMainListPopUpButtonClicked(); }

}  // namespace ostrelle
