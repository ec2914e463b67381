// The Tools page's part of the window set-up: the panel is laid out on the
// page's scrolling content and each of its buttons is given what opens its
// tool.
#include <QScrollArea>

#include "AppDelegate.h"
#include "DiskSpacePanel.h"
#include "MainWindow.h"
#include "SystemMemoryPanel.h"
#include "SystemTools.h"
#include "TitledButton.h"
#include "Workspace.h"

namespace ostrelle {

void AppDelegate::connectToolsPanel() {
    MainWindow& w = *window_;
    toolsPanel->buildPage(w.toolsPage().scrollTool->widget());
    // The memory and disk panels' repeated used percentage shows on their tiles.
    if (SystemMemoryPanel* memory = systemTools->memoryPanel())
        toolsPanel->placeStatus(ToolsPanel::kMemory, memory->textSystemMemStatus);
    if (DiskSpacePanel* space = systemTools->spacePanel())
        toolsPanel->placeStatus(ToolsPanel::kDiskSpace, space->textDriveStatus);
    ToolOpeners open;
    open.showSystemMemory = [this] { showSystemMemory(); };
    open.showSystemSpace = [this] { showSystemSpace(); };
    open.titleExtensionsCleanButton = [this] {
        setAttributedTitle(window_->extensionsPage().buttonEraseExt, setAttributes(Qt::white, QStringLiteral("           Clean"), 16));
    };
    open.openExtensionsManager = [this] {
        toolPageFromWarnings_ = false;
        buttonMainExtManagerClicked(nullptr);
    };
    open.openIPhotoCleaner = [this] {
        toolPageFromWarnings_ = false;
        buttonMainIPhotoClicked(nullptr);
    };
    open.openMailAttachments = [this] { mailClicked(); };
    open.launchApp = [this](const std::string& name) { LaunchApp(name); };
    // A tool opens over this window: it is told where the window's middle is.
    open.launchApplication = [this](const std::filesystem::path& bundle) {
        const QPoint centre = window_->frameGeometry().center();
        platform::Workspace::launchApplication(
            bundle, {std::string(platform::kOpenOverEnvironment) + "=" + std::to_string(centre.x()) + "," +
                     std::to_string(centre.y())});
    };
    open.openURL = [](const std::string& url) { platform::Workspace::openURL(url); };
    open.solution1Text = [this] { return window_->systemScanPage().solution1Text->text(); };
    open.solution2Text = [this] { return window_->systemScanPage().solution2Text->text(); };
    toolsPanel->setOpeners(std::move(open));
}

}  // namespace ostrelle
