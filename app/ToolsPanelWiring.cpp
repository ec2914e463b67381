/*
 * Lays the Tools panel out in the page's panel area and moves the status labels onto their tiles.
 * It then hands the panel a set of callbacks. Most of them only emit one of this object's signals,
 * while application launches and URLs go straight to the workspace, and the solution texts are
 * read from the scan page. connect() reads the window's pages, so they must exist before it runs.
 */
#include "ToolsPanelWiring.h"

#include <QScrollArea>

#include "MainWindow.h"
#include "ToolsPanel.h"
#include "Workspace.h"

namespace ostrelle {

void ToolsPanelWiring::connect() {
    MainWindow* w = s_.window;
    ToolsPanel& panel = *s_.panel;
    panel.buildPage(w->toolsPage().panelArea());
    if (s_.memoryStatus) panel.placeStatus(ToolsPanel::kMemory, s_.memoryStatus);
    if (s_.diskStatus) panel.placeStatus(ToolsPanel::kDiskSpace, s_.diskStatus);
    ToolOpeners open;
    // These lambdas capture this, so this object must outlive the panel's openers.
    open.showSystemMemory = [this] { emit systemMemoryAsked(); };
    open.showSystemSpace = [this] { emit systemSpaceAsked(); };
    open.titleExtensionsCleanButton = [this] { emit extensionsCleanTitleAsked(); };
    open.openExtensionsManager = [this] { emit extensionsManagerAsked(); };
    open.openIPhotoCleaner = [this] { emit iPhotoCleanerAsked(); };
    open.openMailAttachments = [this] { emit mailAttachmentsAsked(); };
    // A tool opens over this window: it is told where the window's middle is.
    const auto over = [w]() -> std::vector<std::string> {
        // The centre is read at each launch, not at connect time, so a moved window is followed.
        // For example, centre (640, 400) gives the environment name followed by "=640,400".
        const QPoint centre = w->frameGeometry().center();
        return {std::string(platform::kOpenOverEnvironment) + "=" + std::to_string(centre.x()) + "," +
                std::to_string(centre.y())};
    };
    open.launchApp = [this, over](const std::string& name) { emit launchAsked(name, over()); };
    open.launchApplication = [over](const std::filesystem::path& bundle) {
        platform::Workspace::launchApplication(bundle, over());
    };
    open.openURL = [](const std::string& url) { platform::Workspace::openURL(url); };
    // Rows 0 and 1 of the scan page's solutions are read each time the panel asks.
    open.solution1Text = [w] { return w->systemScanPage().solutionStatus(0); };
    open.solution2Text = [w] { return w->systemScanPage().solutionStatus(1); };
    panel.setOpeners(std::move(open));
}

}  // namespace ostrelle
