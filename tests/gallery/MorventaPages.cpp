// Morventa's pages: home, the settings with secure erasure chosen, the shred
// list empty and filled through the open panel, the progress sheet of an
// erase, and the list after it. What it erases are the walk's own files.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>

#include "Alerts.h"
#include "MorventaAppDelegate.h"
#include "ToolStage.h"

namespace gallery {

namespace {

using morventa::AppDelegate;

struct MorventaStage : ToolStage<AppDelegate> {
    static constexpr const char* kProgram = "morventa";
    // The progress sheet pumps the main loop for a program second as it
    // opens; at this scale that is a millisecond, so the sheet is still up
    // when the erase's first steps are under way.
    explicit MorventaStage(Walk& walk) : ToolStage(0.001, "Morventa"), files(walk.scratch() / "Shred") {
        start(std::make_unique<AppDelegate>(quietShell(walk, "Morventa")));
        idle = [this] {
            return app->workersActive() == 0 && !app->shredderScanRunning() && !app->shredderCleanRunning() &&
                   !w().windowProgress->isVisible();
        };
    }
    // Its checks are called through this stage: it ends while the stage is whole.
    ~MorventaStage() override { end(); }
    morventa::MorventaWindow& w() { return app->ui(); }
    Windows whenIdle() { return when(idle); }

    std::filesystem::path files;
};

Windows settings(MorventaStage& s) {
    s.w().buttonSettings->click();
    s.w().secureDeletionRow->click();
    s.w().popUpButtonFileDeletionMethod->setCurrentIndex(2);
    s.app->popUpButtonFileDeletionMethodClicked();
    return s.whenIdle();
}

Windows listEmpty(MorventaStage& s) {
    s.w().buttonHomeSettingsPage->click();
    s.w().eraseFile->click();
    return s.whenIdle();
}

Windows list(MorventaStage& s) {
    const std::vector<std::filesystem::path> chosen = {s.files / "Old tax return.pdf", s.files / "Passwords.txt",
                                                       s.files / "Statements"};
    platform::AlertResponder::script("Locate Folders/Files to add", {platform::AlertFirstButtonReturn, chosen});
    s.w().buttonAddToFolders->click();
    // The list is sized half a second after the addition.
    if (!pumpUntil([&] { return s.w().textFieldResult->text().startsWith("Total Size"); })) return {};
    return s.whenIdle();
}

// Pictured as soon as the erase has begun, under its sheet.
Windows erasing(MorventaStage& s) {
    if (!pumpUntil([&] { return s.w().buttonErase->isEnabled() && s.idle(); })) return {};
    platform::AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    s.w().buttonErase->click();
    // The erase tells the sheet what it does on its first steps.
    morventa::MorventaWindow& w = s.w();
    pumpUntil([&] { return !shown(w.windowProgress) || w.textFieldProgress->text().trimmed().size() > 0; });
    if (!shown(w.windowProgress)) return {};
    return {s.app->window(), w.windowProgress};
}

// A second erase with normal deletion: the result says the items were only
// deleted. The files are the stage's own.
Windows deleted(MorventaStage& s) {
    if (!pumpUntil(s.idle)) return {};
    const std::filesystem::path drafts = s.files / "Drafts";
    for (const char* name : {"letter.txt", "notes.txt", "old/plan.txt"}) {
        std::filesystem::create_directories((drafts / name).parent_path());
        std::ofstream(drafts / name) << "draft";
    }
    s.w().buttonShredResultHome->click();
    s.w().buttonSettings->click();
    s.w().normalDeletionRow->click();
    s.w().buttonBackSettingsPage->click();
    s.w().eraseFile->click();
    platform::AlertResponder::script("Locate Folders/Files to add",
                                     {platform::AlertFirstButtonReturn, {drafts}});
    s.w().buttonAddToFolders->click();
    if (!pumpUntil([&] { return s.app->list().size() == 1 && s.idle(); })) return {};
    if (!pumpUntil([&] { return s.w().buttonErase->isEnabled() && s.idle(); })) return {};
    platform::AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    s.w().buttonErase->click();
    return s.when([&] { return s.idle() && s.app->tabView()->selectedIdentifier() == "Result"; });
}

}  // namespace

std::vector<Page> morventaPages() {
    return {
        pageOf<MorventaStage>("home", [](MorventaStage& s) { return s.launch(s.idle); }),
        pageOf<MorventaStage>("settings", settings),
        pageOf<MorventaStage>("list-empty", listEmpty),
        pageOf<MorventaStage>("list", list),
        pageOf<MorventaStage>("erasing", erasing),
        pageOf<MorventaStage>("erased", [](MorventaStage& s) { return s.whenIdle(); }),
        pageOf<MorventaStage>("deleted", deleted),
    };
}

}  // namespace gallery
