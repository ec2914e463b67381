#include "ToolsPanelWiring.h"

#include <QScrollArea>

#include "MainWindow.h"
#include "ToolsPanel.h"
#include "Workspace.h"

namespace ostrelle {

void ToolsPanelWiring::connect() {
    MainWindow* w = s_.window;
    ToolsPanel& panel = *s_.panel;
    panel.buildPage(w->toolsPage().scrollTool->widget());
    if (s_.memoryStatus) panel.placeStatus(ToolsPanel::kMemory, s_.memoryStatus);
    if (s_.diskStatus) panel.placeStatus(ToolsPanel::kDiskSpace, s_.diskStatus);
    ToolOpeners open;
    open.showSystemMemory = s_.showSystemMemory;
    open.showSystemSpace = s_.showSystemSpace;
    open.titleExtensionsCleanButton = s_.titleExtensionsCleanButton;
    open.openExtensionsManager = s_.openExtensionsManager;
    open.openIPhotoCleaner = s_.openIPhotoCleaner;
    open.openMailAttachments = s_.openMailAttachments;
    open.launchApp = s_.launchApp;
    // A tool opens over this window: it is told where the window's middle is.
    open.launchApplication = [w](const std::filesystem::path& bundle) {
        const QPoint centre = w->frameGeometry().center();
        platform::Workspace::launchApplication(
            bundle, {std::string(platform::kOpenOverEnvironment) + "=" + std::to_string(centre.x()) + "," +
                     std::to_string(centre.y())});
    };
    open.openURL = [](const std::string& url) { platform::Workspace::openURL(url); };
    open.solution1Text = [w] { return w->systemScanPage().solution1Text->text(); };
    open.solution2Text = [w] { return w->systemScanPage().solution2Text->text(); };
    panel.setOpeners(std::move(open));
}

}  // namespace ostrelle
