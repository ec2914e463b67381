// Morventa's pages: home, the settings with secure erasure chosen, the shred
// list empty and filled through the open panel, the progress sheet of an
// erase, and the list after it. What it erases are the walk's own files.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "Alerts.h"
#include "FileDeletion.h"
#include "MorventaAppDelegate.h"
#include "ShredPresets.h"
#include "ToolStage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <future>
#include <memory>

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

// Home again with secure erasure chosen: the tiles name the method.
Windows homeSecure(MorventaStage& s) {
    s.w().buttonHomeSettingsPage->click();
    return s.whenIdle();
}

Windows listEmpty(MorventaStage& s) {
    s.w().buttonHomeSettingsPage->click();
    s.w().eraseFile->click();
    return s.whenIdle();
}

// Adds `chosen` through the open panel and waits until the list is sized:
// that happens half a second after the addition, so a list that only looks
// idle may still show its rows unsized.
Windows addToList(MorventaStage& s, const std::vector<std::filesystem::path>& chosen) {
    platform::AlertResponder::script("Locate Folders/Files to add", {platform::AlertFirstButtonReturn, chosen});
    s.w().buttonAddToFolders->click();
    return s.when([&] {
        const std::vector<morventa::ShredEntry>& rows = s.app->list().entries();
        return s.idle() && rows.size() >= chosen.size() &&
               std::all_of(rows.begin(), rows.end(), [](const morventa::ShredEntry& e) { return e.size > 0; }) &&
               s.w().textFieldResult->text().startsWith("Total Size");
    });
}

Windows list(MorventaStage& s) {
    std::vector<std::filesystem::path> chosen{s.files / "Old tax return.pdf", s.files / "Passwords.txt",
                                              s.files / "Statements"};
    // Names no text holds as they stand, where the file system took them.
    for (const char* name : {"\xFF\xFE", "\xFE\xFF", "one\ntwo"})
        if (std::filesystem::exists(s.files / "Odd names" / name)) chosen.push_back(s.files / "Odd names" / name);
    return addToList(s, chosen);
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

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

bool resultShown(MorventaStage& s) {
    return s.w().tabView->selectedIdentifier() == "Result" && s.idle();
}

// The Trash erased from the home page, pictured as soon as the erase has
// begun, under its sheet.
Windows trashErasing(MorventaStage& s, const Walk& walk) {
    const std::filesystem::path trash = walk.home() / ".Trash";
    writeFile(trash / "Bank letter.pdf", std::string(64000, 'b'));
    writeFile(trash / "Old drafts" / "Chapter 1.txt", std::string(9000, 'd'));
    if (!pumpUntil([&] { return s.idle(); })) return {};
    s.w().buttonShredResultHome->click();
    s.w().eraseTrash->click();
    morventa::MorventaWindow& w = s.w();
    pumpUntil([&] { return !shown(w.windowProgress) || w.textFieldProgress->text().trimmed().size() > 0; });
    if (!shown(w.windowProgress)) return {};
    return {s.app->window(), w.windowProgress};
}

// The plain deletion chosen in the settings: the list erased so, and its
// result.
Windows erasedPlain(MorventaStage& s) {
    if (!pumpUntil([&] { return s.idle(); })) return {};
    s.w().buttonSettings->click();
    s.w().normalDeletionRow->click();
    s.w().buttonHomeSettingsPage->click();
    s.w().eraseFile->click();
    writeFile(s.files / "Plain" / "Shopping list.txt", std::string(3000, 's'));
    writeFile(s.files / "Plain" / "Receipts.pdf", std::string(48000, 'p'));
    if (addToList(s, {s.files / "Plain"}).empty()) return {};
    platform::AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    s.w().buttonErase->click();
    return s.when([&] { return resultShown(s) && s.app->fileDeletionOption() == morventa::kPlainDeletion; });
}

// The home page in secure mode with erase method `method`: each tile's line
// names the method and must fit under its tile.
Windows homeWithMethod(MorventaStage& s, int method) {
    if (!pumpUntil([&] { return s.idle(); })) return {};
    s.w().buttonSettings->click();
    s.w().secureDeletionRow->click();
    s.w().popUpButtonFileDeletionMethod->setCurrentIndex(method);
    s.app->popUpButtonFileDeletionMethodClicked();
    s.w().buttonHomeSettingsPage->click();
    return s.whenIdle();
}

// "Remove Trash Items" with a file the deleter refuses inside a folder of the
// Trash (as a locked file is refused): the result names that file.
Windows trashRemovedWithItemLeft(MorventaStage& s, const Walk& walk) {
    const std::filesystem::path trash = walk.home() / ".Trash";
    writeFile(trash / "Invoice.pdf", std::string(20000, 'i'));
    writeFile(trash / "Photos" / "Beach.jpg", std::string(30000, 'p'));
    writeFile(trash / "Photos" / "Locked.jpg", std::string(30000, 'l'));
    if (!pumpUntil([&] { return s.idle(); })) return {};
    const std::string folder = (trash / "Photos").string();
    s.app->shredEngine().setRemover([folder](const std::string& path) {
        if (path != folder) return engine::removeItemNoFollow(path);
        std::filesystem::remove(std::filesystem::path(folder) / "Beach.jpg");
        return EPERM;
    });
    platform::AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    s.w().deleteTrashButton->click();
    // The removal runs on the worker: the remover goes once its result is shown.
    Windows shown = s.when([&] { return resultShown(s); });
    s.app->shredEngine().setRemover(nullptr);
    return shown;
}

// "Remove Trash Items" aborted while its first item goes: the result lists
// every item that stayed, two of them files whose 255-byte names differ only
// at their end.
Windows trashRemovalAborted(MorventaStage& s, const Walk& walk) {
    const std::filesystem::path trash = walk.home() / ".Trash";
    std::string stem = "Scanned letter from the insurance company";
    while (stem.size() < 247) stem += " about the claim";
    stem.resize(247);
    writeFile(trash / "Archive" / "2019.zip", std::string(20000, 'a'));
    writeFile(trash / (stem + " (1).pdf"), std::string(30000, '1'));
    writeFile(trash / (stem + " (2).pdf"), std::string(30000, '2'));
    writeFile(trash / "Invoice.pdf", std::string(20000, 'i'));
    if (!pumpUntil([&] { return s.idle(); })) return {};
    auto reached = std::make_shared<std::atomic<bool>>(false);
    auto letGo = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = letGo->get_future().share();
    s.app->shredEngine().setRemover([reached, released](const std::string& path) {
        if (!reached->exchange(true)) released.wait();
        return engine::removeItemNoFollow(path);
    });
    platform::AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    s.w().deleteTrashButton->click();
    if (!pumpUntil([&] { return reached->load(); })) return {};
    s.w().buttonAbort->click();
    letGo->set_value();
    Windows shown = s.when([&] { return resultShown(s); });
    s.app->shredEngine().setRemover(nullptr);
    return shown;
}

// "Remove Trash Items" refused for two folders whose 255-byte names differ
// only at their end, each holding a file of the same name: the result names
// each file left, told apart by its folder.
Windows trashRemovedWithLongFoldersLeft(MorventaStage& s, const Walk& walk) {
    const std::filesystem::path trash = walk.home() / ".Trash";
    std::string stem = "Scanned letters from the insurance company";
    while (stem.size() < 251) stem += " about the claim";
    stem.resize(251);
    std::vector<std::string> refused;
    for (const char* number : {" (1)", " (2)"}) {
        writeFile(trash / (stem + number) / "Locked.jpg", std::string(30000, 'l'));
        refused.push_back((trash / (stem + number)).string());
    }
    if (!pumpUntil([&] { return s.idle(); })) return {};
    s.app->shredEngine().setRemover([refused](const std::string& path) {
        if (std::find(refused.begin(), refused.end(), path) != refused.end()) return EPERM;
        return engine::removeItemNoFollow(path);
    });
    platform::AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    s.w().buttonShredResultHome->click();
    s.w().deleteTrashButton->click();
    Windows shown = s.when([&] { return resultShown(s); });
    s.app->shredEngine().setRemover(nullptr);
    return shown;
}

}  // namespace

std::vector<Page> morventaPages() {
    return {
        pageOf<MorventaStage>("home", [](MorventaStage& s) { return s.launch(s.idle); }),
        pageOf<MorventaStage>("settings", settings),
        pageOf<MorventaStage>("home-secure", homeSecure),
        pageOf<MorventaStage>("list-empty", listEmpty),
        pageOf<MorventaStage>("list", list),
        pageOf<MorventaStage>("erasing", erasing),
        pageOf<MorventaStage>("erased", [](MorventaStage& s) { return s.whenIdle(); }),
        {"morventa", "trash-erasing", [](Walk& walk) { return trashErasing(walk.stage<MorventaStage>(), walk); }},
        pageOf<MorventaStage>("trash-erased", [](MorventaStage& s) { return s.when([&] { return resultShown(s); }); }),
        pageOf<MorventaStage>("erased-plain", erasedPlain),
        {"morventa", "trash-removed-left",
         [](Walk& walk) { return trashRemovedWithItemLeft(walk.stage<MorventaStage>(), walk); }},
        {"morventa", "trash-removal-aborted",
         [](Walk& walk) { return trashRemovalAborted(walk.stage<MorventaStage>(), walk); }},
        {"morventa", "trash-removed-long-folders-left",
         [](Walk& walk) { return trashRemovedWithLongFoldersLeft(walk.stage<MorventaStage>(), walk); }},
        pageOf<MorventaStage>("home-secure-0", [](MorventaStage& s) { return homeWithMethod(s, 0); }),
        pageOf<MorventaStage>("home-secure-1", [](MorventaStage& s) { return homeWithMethod(s, 1); }),
        pageOf<MorventaStage>("home-secure-2", [](MorventaStage& s) { return homeWithMethod(s, 2); }),
        pageOf<MorventaStage>("home-secure-3", [](MorventaStage& s) { return homeWithMethod(s, 3); }),
        pageOf<MorventaStage>("home-secure-4", [](MorventaStage& s) { return homeWithMethod(s, 4); }),
        pageOf<MorventaStage>("home-secure-5", [](MorventaStage& s) { return homeWithMethod(s, 5); }),
        pageOf<MorventaStage>("home-secure-6", [](MorventaStage& s) { return homeWithMethod(s, 6); }),
        pageOf<MorventaStage>("home-secure-7", [](MorventaStage& s) { return homeWithMethod(s, 7); }),
        pageOf<MorventaStage>("home-secure-8", [](MorventaStage& s) { return homeWithMethod(s, 8); }),
    };
}

}  // namespace gallery
