// Pellowin's pages: home, a scan of the walk's folder of copies just begun
// and ended, the duplicates marked, and the result panel after they went to
// the sample's Trash.
#include <QCheckBox>
#include <QPushButton>

#include <QTreeView>

#include "Alerts.h"
#include "PellowinAppDelegate.h"
#include "PellowinViews.h"
#include "TabView.h"
#include "ToolStage.h"

namespace gallery {

namespace {

using pellowin::AppDelegate;

struct PellowinStage : ToolStage<AppDelegate> {
    static constexpr const char* kProgram = "pellowin";
    explicit PellowinStage(Walk& walk) : ToolStage(0.05, "Pellowin"), copies(walk.scratch() / "Copies") {
        start(std::make_unique<AppDelegate>(quietShell(walk, "Pellowin")));
        idle = [this] { return !app->scanning() && !app->removing(); };
    }
    // Its checks are called through this stage: it ends while the stage is whole.
    ~PellowinStage() override { end(); }

    std::filesystem::path copies;
    int scansBefore = 0;
};

// Pictured as soon as the scan is under way (the open panel answers on a
// later turn of the main loop).
Windows scanning(PellowinStage& s) {
    platform::AlertResponder::script("Locate Drive/Folder to add", {platform::AlertFirstButtonReturn, {s.copies}});
    s.scansBefore = s.app->scansEnded();
    s.app->buttonScanFolder()->click();
    const auto underWay = [&] { return s.app->scanning() && s.app->tabView()->selectedIdentifier() == "2"; };
    if (!pumpUntil([&] { return underWay() || s.app->scansEnded() > s.scansBefore; }) || !underWay())
        return {};
    return {s.app->window()};
}

Windows results(PellowinStage& s) {
    return s.when([&] { return s.app->scansEnded() > s.scansBefore && s.app->tabView()->selectedIdentifier() == "2"; });
}

Windows marked(PellowinStage& s) {
    if (!s.app->buttonTopCheckBox()->isEnabled()) return {};
    s.app->buttonTopCheckBox()->click();  // Duplicates Selected
    // Every group open: its copies' long paths, under one common folder,
    // each keeping the folder that tells it from the others.
    s.app->outlineView()->expandAll();
    return s.when([&] { return s.app->buttonMoveToTrash()->isEnabled(); });
}

Windows moved(PellowinStage& s) {
    platform::AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
    s.app->buttonMoveToTrashClicked();
    return once([&] { return !s.app->removing() && shown(s.app->resultPanel()); },
                {s.app->window(), s.app->resultPanel()});
}

}  // namespace

std::vector<Page> pellowinPages() {
    return {
        pageOf<PellowinStage>("home",
                              [](PellowinStage& s) { return s.launch([&] { return shown(s.app->window()); }); }),
        pageOf<PellowinStage>("scanning", scanning),
        pageOf<PellowinStage>("results", results),
        pageOf<PellowinStage>("marked", marked),
        pageOf<PellowinStage>("moved-to-trash", moved),
    };
}

}  // namespace gallery
