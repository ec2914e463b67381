#include "SystemToolsServices.h"

namespace ostrelle {

SystemToolsServices::SystemToolsServices()
    : systemTools_(std::make_unique<SystemTools>()),
      toolsPanel_(std::make_unique<ToolsPanel>()),
      iPhotoPanel_(std::make_unique<IPhotoPanel>()),
      extensionsManager_(std::make_unique<ExtensionsManager>()),
      mailCleaner_(std::make_unique<MailCleaner>()) {}

SystemToolsServices::~SystemToolsServices() = default;

void SystemToolsServices::bindWarningTables(QTableView* warnings, QTableView* startupItems) {
    SystemTools& tools = *systemTools_;
    tools.tableViewWarningsDelegate = std::make_unique<TableViewWarningsDelegate>();
    tools.tableViewWarningsDelegate->setArray(&tools.arrayWarnings);
    tools.tableViewWarningsDelegate->setTableView(warnings);
    tools.tableViewStartupIssuesDelegate = std::make_unique<TableViewStartupIssuesDelegate>();
    tools.tableViewStartupIssuesDelegate->setArray(&tools.arrayStartupIssues);
    tools.tableViewStartupIssuesDelegate->setTableView(startupItems);
}

void SystemToolsServices::populateWarningsOnce(const std::filesystem::path& imagesFolder) {
    if (systemTools_->arrayWarnings.empty()) systemTools_->populateWarnings(imagesFolder);
}

void SystemToolsServices::shutDown() {
    systemTools_->shutDown();
    toolsPanel_->shutDown();
    iPhotoPanel_->shutDown();
    extensionsManager_->shutDown();
    mailCleaner_->shutDown();
}

}  // namespace ostrelle
