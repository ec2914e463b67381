/*
 * Checks the shell's button bar for each tool controller: which buttons a tool's window shows,
 * that each has an icon, and what a click reaches. Services that record their side effects as
 * strings take the place of the real ones, so a click can be judged by what it recorded. A scratch
 * bundle with an Info.plist is returned as the tool's own bundle path, so the about panel can read
 * a name and a version from it. The about panel's fallbacks are checked too, and so is the rule
 * that building the bar keeps an about panel set earlier.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AboutPanel.h"
#include "DravelinAppDelegate.h"
#include "MorventaAppDelegate.h"
#include "PellowinAppDelegate.h"
#include "PlistValue.h"
#include "TestEnvironment.h"
#include "TindrelAppDelegate.h"
#include "ToolShell.h"

namespace fs = std::filesystem;
using toolkit::ShellButton;
using toolkit::ShellServices;

namespace {

// A tool bundle of the layout the build makes, with its Info.plist.
fs::path makeToolBundle(const std::string& name, const std::string& version) {
    // Nests the tool bundle as <name>.app inside the main bundle's Contents/MacOS, so dropping its
    // last three components leads back to the main bundle, as ToolShell::mainApplicationBundle
    // does.
    const fs::path bundle = testenv::scratch() / "Ostrelle.app/Contents/MacOS" / (name + ".app");
    fs::create_directories(bundle / "Contents");
    platform::PlistDict info;
    info["CFBundleName"] = platform::PlistValue(name);
    info["CFBundleIdentifier"] = platform::PlistValue("com.example." + name);
    // An empty version leaves the short version key out, so the plist then carries no version at
    // all.
    if (!version.empty()) info["CFBundleShortVersionString"] = platform::PlistValue(version);
    EXPECT_TRUE(platform::plistToFile(platform::PlistValue(info), bundle / "Contents/Info.plist",
                                      platform::PlistFormat::Xml));
    return bundle;
}

// Standard services with the outward-facing ones replaced: each records a string in seen, and
// launching reports no process. The lambdas capture this, so a Calls must outlive every
// ShellServices made from it.
struct Calls {
    std::vector<std::string> seen;
    fs::path bundle;
    ShellServices services() {
        ShellServices s = ShellServices::standard();
        // Reads bundle at call time, not when services() runs.
        s.ownBundlePath = [this] { return bundle; };
        s.launchApplication = [](const fs::path&) { return std::optional<pid_t>(); };
        s.openURL = [this](const std::string& url) {
            seen.push_back("open " + url);
            return true;
        };
        s.openMakerPage = [this](int index) { seen.push_back("page " + std::to_string(index)); };
        s.terminate = [this] { seen.push_back("terminate"); };
        return s;
    }
};

struct ToolCase {
    const char* tool;
    std::function<std::unique_ptr<toolkit::ToolShell>(ShellServices)> make;
    std::vector<std::string> buttons;  // object names, in the bar's order
};

// Lists the buttons whose object name begins with shellButton, in the order findChildren returns
// them; rfind at position 0 is a prefix test. isVisibleTo(window) leaves out buttons hidden inside
// the shown window.
std::vector<std::string> shownShellButtons(QWidget* window) {
    std::vector<std::string> names;
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        const std::string name = b->objectName().toStdString();
        if (name.rfind("shellButton", 0) == 0 && b->isVisibleTo(window)) names.push_back(name);
    }
    return names;
}

// Built once, on the first call. Each entry makes one tool's controller from services and lists
// the buttons its bar must show, so the tools differ: Tindrel has no About button, and Pellowin
// has only About and Portal.
const std::vector<ToolCase>& toolCases() {
    static const std::vector<ToolCase> cases = {
        {"Dravelin", [](ShellServices s) { return std::make_unique<dravelin::AppDelegate>(std::move(s)); },
         {"shellButtonAbout", "shellButtonFacebook", "shellButtonTwitter", "shellButtonGooglePlus", "shellButtonHelp",
          "shellButtonFAQ", "shellButtonSupport", "shellButtonPortal"}},
        {"Morventa", [](ShellServices s) { return std::make_unique<morventa::AppDelegate>(std::move(s)); },
         {"shellButtonAbout", "shellButtonFacebook", "shellButtonTwitter", "shellButtonGooglePlus", "shellButtonHelp",
          "shellButtonPortal"}},
        {"Pellowin", [](ShellServices s) { return std::make_unique<pellowin::AppDelegate>(std::move(s)); },
         {"shellButtonAbout", "shellButtonPortal"}},
        {"Tindrel", [](ShellServices s) { return std::make_unique<tindrel::AppDelegate>(std::move(s)); },
         {"shellButtonFacebook", "shellButtonTwitter", "shellButtonGooglePlus", "shellButtonHelp", "shellButtonPortal"}},
    };
    return cases;
}

// Each tool's window shows the shell buttons its table gives it, and a click
// on each reaches the page, portal or panel behind it.
TEST(ShellButtons, EachToolShowsAndWiresItsOwnTable) {
    // A click on one of these buttons must record exactly one openMakerPage call with this index.
    // The About button is judged through its panel, and any other button only by its icon.
    const std::pair<const char*, std::string> effects[] = {
        {"shellButtonFacebook", "page 0"}, {"shellButtonTwitter", "page 1"}, {"shellButtonGooglePlus", "page 2"},
        {"shellButtonHelp", "page 4"},     {"shellButtonFAQ", "page 5"},     {"shellButtonSupport", "page 6"},
    };
    for (const ToolCase& tool : toolCases()) {
        SCOPED_TRACE(tool.tool);
        Calls calls;
        // Each tool gets its own bundle, so its about panel reads that tool's name.
        calls.bundle = makeToolBundle(tool.tool, "7.4.1");
        auto delegate = tool.make(calls.services());
        // The window is looked up only after awakeFromNib has run.
        delegate->awakeFromNib();
        QWidget* window = delegate->window();
        ASSERT_NE(window, nullptr);
        window->show();
        EXPECT_EQ(shownShellButtons(window), tool.buttons);
        for (const std::string& name : tool.buttons) {
            auto* button = window->findChild<QPushButton*>(QString::fromStdString(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_FALSE(button->icon().isNull()) << name;
            // Cleared before each click, so each click's record is judged on its own.
            calls.seen.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            const auto effect = std::find_if(std::begin(effects), std::end(effects),
                                             [&](const auto& e) { return name == e.first; });
            if (effect != std::end(effects)) {
                EXPECT_EQ(calls.seen, std::vector<std::string>{effect->second}) << name;
            } else if (name == "shellButtonAbout") {
                ASSERT_NE(delegate->windowAboutPanel(), nullptr);
                EXPECT_TRUE(delegate->windowAboutPanel()->isVisible());
                // Hidden again so that it does not stay shown while the rest of the loop runs.
                delegate->windowAboutPanel()->hide();
            }
        }
        window->hide();
    }
}

// The name comes from CFBundleName, and the version is the short version string with Version put
// in front. A bundle with no Info.plist falls back to the name passed in and an empty version.
TEST(ShellButtons, AboutPanelShowsTheNameAndVersionOfTheToolsInfoPlist) {
    const fs::path bundle = makeToolBundle("Dravelin", "3.2.0");
    const toolkit::AboutPanel panel(bundle, "fallback");
    EXPECT_EQ(panel.name(), "Dravelin");
    EXPECT_EQ(panel.version(), "Version 3.2.0");

    const toolkit::AboutPanel bare(testenv::scratch() / "Nothing.app", "Nothing");
    EXPECT_EQ(bare.name(), "Nothing");
    EXPECT_TRUE(bare.version().isEmpty());
}

// Building a bar that holds the About button must not replace an about panel set before it. The
// row returned by shellButtons is owned by the test through the unique_ptr.
TEST(ShellButtons, AToolsOwnAboutPanelIsKept) {
    Calls calls;
    calls.bundle = makeToolBundle("Morventa", "1.0");
    toolkit::ToolShell shell(toolkit::kQuandrelIdentifier, calls.services());
    QWidget own;
    shell.setWindowAboutPanel(&own);
    std::unique_ptr<QWidget> row(shell.shellButtons({ShellButton::About}));
    EXPECT_EQ(shell.windowAboutPanel(), &own);
}

}  // namespace
