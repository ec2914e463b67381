// The iPhoto cleaner's alerts and library chooser are asked of the prompts
// it is given, with no widget in this program: a scripted stand-in answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "IPhotoPanel.h"
#include "Paths.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

struct ScriptedIPhotoPrompts : IPhotoPrompts {
    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<IPhotoLibraryChooser> choosers;
    // The chooser's answer; nothing: it stays open.
    std::optional<std::vector<fs::path>> chosen;

    void showAlert(const std::string& title, const std::string& informativeText) override {
        alerts.emplace_back(title, informativeText);
    }
    void chooseLibrary(const IPhotoLibraryChooser& chooser, std::function<void(std::vector<fs::path>)> done) override {
        choosers.push_back(chooser);
        if (chosen) done(*chosen);
    }
};

struct PromptedCleaner {
    ScriptedIPhotoPrompts prompts;
    IPhotoPanel panel;
    explicit PromptedCleaner(bool withPrompts = true) {
        IPhotoPanelContext context;
        if (withPrompts) context.prompts = &prompts;
        panel.setUp(std::move(context));
        panel.buttonMainIPhotoClicked();
    }
};

// With no library in the Pictures folder a clean is refused by one alert,
// asked of the prompts with its title and text; no run starts.
TEST(IPhotoPrompts, ARefusedCleanIsAskedOfThePrompts) {
    PromptedCleaner c;
    ASSERT_TRUE(c.prompts.alerts.empty()) << "opening with no library shows no alert";
    c.panel.buttonCleanLibraryClicked();
    ASSERT_EQ(c.prompts.alerts.size(), 1u);
    EXPECT_EQ(c.prompts.alerts[0].first, "! Cannot Proceed");
    EXPECT_EQ(c.prompts.alerts[0].second,
              "! Library not found. It may have been moved or renamed. Please click the \"Start Over\" button to "
              "again browse and select the iPhoto Library you want to scan.");
    EXPECT_FALSE(c.panel.threadsRunning());
}

// Change Library asks the prompts for a folder in the Pictures folder; a
// cancelled chooser leaves the library as it was.
TEST(IPhotoPrompts, ChangeLibraryAsksThePromptsForAFolder) {
    PromptedCleaner c;
    const std::string before = c.panel.libraryName();
    c.prompts.chosen = std::vector<fs::path>{};
    c.panel.buttonChangeLibraryClicked();
    ASSERT_EQ(c.prompts.choosers.size(), 1u);
    EXPECT_EQ(c.prompts.choosers[0].title, "Locate iPhoto Library to scan");
    EXPECT_EQ(c.prompts.choosers[0].prompt, "Open");
    EXPECT_EQ(c.prompts.choosers[0].directory, platform::homeDirectory() / "Pictures");
    EXPECT_EQ(c.panel.libraryName(), before);
    EXPECT_FALSE(c.panel.threadsRunning());
}

// A cleaner given no prompts shows nothing of its own: no dialog, no chooser.
TEST(IPhotoPrompts, WithoutPromptsNothingIsShown) {
    PromptedCleaner c(false);
    c.panel.buttonCleanLibraryClicked();
    c.panel.buttonChangeLibraryClicked();
    EXPECT_TRUE(c.prompts.alerts.empty());
    EXPECT_TRUE(c.prompts.choosers.empty());
    EXPECT_FALSE(c.panel.threadsRunning());
}

}  // namespace
