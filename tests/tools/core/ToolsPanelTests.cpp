// The Tools panel alone, with no page: the last-used texts across their
// ranges, which buttons stamp a date, and what each button opens.
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "Authentication.h"
#include "Clock.h"
#include "Paths.h"
#include "TestEnvironment.h"
#include "ToolsPanel.h"

using ostrelle::ToolsPanel;

namespace {

namespace fs = std::filesystem;

TEST(ToolsPanel, LastUsedTextsAcrossTheRanges) {
    struct Case {
        double interval;
        const char* text;
    };
    const double day = 86400, month = 2592000;
    const Case cases[] = {
        {0, "Not Used"},
        {-0.5, "Just Now"},
        {-29.99, "Just Now"},
        {-30, "30 seconds ago"},
        {-45.7, "45 seconds ago"},
        {-59.99, "59 seconds ago"},
        {-60, "1 minute ago"},
        {-90, "1 minute ago"},
        {-120, "2 minutes ago"},
        {-3599.9, "59 minutes ago"},
        {-3600, "1 hour ago"},
        {-7200, "2 hours ago"},
        {-(day - 1), "23 hours ago"},
        {-day, "1 day ago"},
        {-36 * 3600, "1 day ago"},
        {-2 * day, "2 days ago"},
        {-(month - 1), "29 days ago"},
        {-month, "1 month ago"},
        {-2 * month, "2 months ago"},
        {-(12 * month - 1), "11 months ago"},
        {-12 * month, "Long ago"},
        {-400 * day, "Long ago"},
        // A date in the future reads like one as far in the past.
        {45, "45 seconds ago"},
        {2 * day, "2 days ago"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolsPanel::statusFromDate(c.interval), c.text) << c.interval;
}

// A panel alone, recording what it asked for, what it asked of the system and
// the last-used texts it told, as a page shown or not would.
struct PanelHarness {
    bool shown = false;
    std::vector<std::string> opened;
    std::map<int, QString> texts;
    ToolsPanel panel{{[this](const fs::path& bundle, const std::vector<std::string>&) {
                          opened.push_back("bundle " + bundle.string());
                      },
                      [this](const std::string& url) { opened.push_back("url " + url); }}};

    PanelHarness() {
        panel.watchPage({[this] { return shown; }, {}});
        const auto record = [this](const char* what) { return [this, what] { opened.push_back(what); }; };
        QObject::connect(&panel, &ToolsPanel::systemMemoryAsked, record("memory"));
        QObject::connect(&panel, &ToolsPanel::systemSpaceAsked, record("space"));
        QObject::connect(&panel, &ToolsPanel::extensionsCleanTitleAsked, record("clean title"));
        QObject::connect(&panel, &ToolsPanel::extensionsManagerAsked, record("extensions"));
        QObject::connect(&panel, &ToolsPanel::iPhotoCleanerAsked, record("iphoto"));
        QObject::connect(&panel, &ToolsPanel::mailAttachmentsAsked, record("mail"));
        QObject::connect(&panel, &ToolsPanel::launchAsked,
                         [this](const std::string& name, const std::vector<std::string>&) { opened.push_back("app " + name); });
        QObject::connect(&panel, &ToolsPanel::usedTimeChanged,
                         [this](int tag, const QString& text) { texts[tag] = text; });
        setPresent(false, false);
    }
    ~PanelHarness() { testenv::pumpUntil([this] { return !panel.refreshRunning(); }); }
    bool refreshed() { return testenv::pumpUntil([this] { return !panel.refreshRunning(); }); }
    // As the System Scan page found the maker's two other applications at start-up.
    void setPresent(bool wendrift, bool kellabor) {
        panel.setOtherApplicationPresent(0, wendrift);
        panel.setOtherApplicationPresent(1, kellabor);
    }
    // The last-used text told for a tool, empty while none was.
    QString text(int tag) const {
        const auto it = texts.find(tag);
        return it == texts.end() ? QString() : it->second;
    }
};

TEST(ToolsPanel, EachButtonOpensItsToolAndOnlyTheSixStampTheirDate) {
    // Half a second past a whole one, as a real "now" mostly is: the stamp
    // keeps whole seconds, so a refresh at the same "now" reads it as just past.
    platform::Clock::setFakeNow(std::chrono::system_clock::from_time_t(1'700'000'000) +
                                std::chrono::milliseconds(500));
    struct Case {
        int tag;
        std::vector<std::string> opened;
        const char* stamp;
    };
    const Case cases[] = {
        {1, {"memory"}, nullptr},
        {2, {"space"}, nullptr},
        {3, {"clean title", "extensions"}, "extnTime"},
        {4, {"iphoto"}, "iPhotoTime"},
        {5, {"app Pellowin.app"}, "PLTime"},
        {6, {"app Morventa.app"}, "MVTime"},
        {7, {"app Tindrel.app"}, "TDLTime"},
        {8, {"app Dravelin.app"}, "DVTime"},
        {9, {"mail"}, nullptr},
        {10, {"app Ombrisk.app"}, nullptr},
        {11, {std::string("url ") + ToolsPanel::kProductsPage}, nullptr},
        {12, {std::string("url ") + ToolsPanel::kProductsPage}, nullptr},
        {13, {}, nullptr},
        {0, {}, nullptr},
    };
    const char* tags[] = {"extnTime", "iPhotoTime", "PLTime", "MVTime", "TDLTime", "DVTime"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        PanelHarness h;
        platform::Authentication store;
        for (const char* tag : tags) store.SetValueForTag(tag, "");
        const std::string now = platform::Clock::dateDescription(platform::Clock::now());
        h.panel.ButtonToolOpenClicked(c.tag);
        EXPECT_EQ(h.opened, c.opened);
        for (const char* tag : tags)
            EXPECT_EQ(store.GetValueForTag(tag).value_or("?"), c.stamp && std::string(tag) == c.stamp ? now : "")
                << tag;
        // Every press refreshes the texts, also one that opened nothing.
        ASSERT_TRUE(h.refreshed());
        EXPECT_EQ(h.text(ToolsPanel::kPellowin), c.tag == 5 ? "Just Now" : "Not Used");
    }
    platform::Clock::resetToRealTime();
}

TEST(ToolsPanel, RefreshReadsEachToolsDate) {
    const platform::SystemTime now = std::chrono::system_clock::from_time_t(1'700'000'000);
    platform::Clock::setFakeNow(now);
    const auto ago = [&](double seconds) {
        return platform::Clock::dateDescription(now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                          std::chrono::duration<double>(seconds)));
    };
    platform::Authentication store;
    store.SetValueForTag("extnTime", ago(45));
    store.SetValueForTag("iPhotoTime", ago(90));
    store.SetValueForTag("PLTime", ago(36 * 3600));
    store.SetValueForTag("MVTime", ago(400 * 86400.0));
    store.SetValueForTag("TDLTime", "yesterday, more or less");  // unreadable: no date
    // "DVTime" never written.

    PanelHarness h;
    for (int tag : ToolsPanel::kStampedTools) EXPECT_EQ(h.text(tag), "");
    // However long the refresh's thread takes to start, the faked "now" stays put.
    h.panel.refreshToolUsedTimes();
    ASSERT_TRUE(h.refreshed());
    EXPECT_EQ(h.text(ToolsPanel::kExtensions), "45 seconds ago");
    EXPECT_EQ(h.text(ToolsPanel::kIPhoto), "1 minute ago");
    EXPECT_EQ(h.text(ToolsPanel::kPellowin), "1 day ago");
    EXPECT_EQ(h.text(ToolsPanel::kMorventa), "Long ago");
    EXPECT_EQ(h.text(ToolsPanel::kTindrel), "Not Used");
    EXPECT_EQ(h.text(ToolsPanel::kDravelin), "Not Used");

    // A date written by another program in another zone counts the same.
    store.SetValueForTag("DVTime", "2023-11-14 20:12:30 +0100");  // 3 h 50 s before now
    h.panel.updateToolUsedTime();
    ASSERT_TRUE(h.refreshed());
    EXPECT_EQ(h.text(ToolsPanel::kDravelin), "3 hours ago");
    platform::Clock::resetToRealTime();
}

TEST(ToolsPanel, OtherApplicationsOpenByPresenceAtStartUp) {
    const fs::path wendriftInFolder = platform::systemPath("/Applications/Wendrift/Wendrift.app");
    const fs::path wendrift = platform::systemPath("/Applications/Wendrift.app");
    const fs::path kellabor = platform::systemPath("/Applications/Kellabor.app");
    const fs::path kellaborInFolder = platform::systemPath("/Applications/Kellabor/Kellabor.app");
    for (const fs::path& bundle : {wendriftInFolder, wendrift, kellabor, kellaborInFolder})
        fs::create_directories(bundle);

    PanelHarness h;
    // Installed since start-up: still the products page.
    h.panel.ButtonToolOpenClicked(ToolsPanel::kWendrift);
    ASSERT_EQ(h.opened, std::vector<std::string>{std::string("url ") + ToolsPanel::kProductsPage});

    // Present: the first bundle that exists, in each tool's own order.
    h.setPresent(true, true);
    h.opened.clear();
    h.panel.ButtonToolOpenClicked(ToolsPanel::kWendrift);
    h.panel.ButtonToolOpenClicked(ToolsPanel::kKellabor);
    EXPECT_EQ(h.opened, (std::vector<std::string>{"bundle " + wendriftInFolder.string(), "bundle " + kellabor.string()}));

    fs::remove_all(wendriftInFolder);
    fs::remove_all(kellabor);
    h.opened.clear();
    h.panel.ButtonToolOpenClicked(ToolsPanel::kWendrift);
    h.panel.ButtonToolOpenClicked(ToolsPanel::kKellabor);
    EXPECT_EQ(h.opened, (std::vector<std::string>{"bundle " + wendrift.string(), "bundle " + kellaborInFolder.string()}));

    // Gone since start-up: nothing opens.
    fs::remove_all(wendrift);
    h.opened.clear();
    h.panel.ButtonToolOpenClicked(ToolsPanel::kWendrift);
    EXPECT_TRUE(h.opened.empty());
}

// The page keeps its texts current while it is shown: a minute later the
// extensions tile no longer reads "45 seconds ago".
TEST(ToolsPanel, ShownTextsFollowTheClock) {
    platform::Clock::setTimeScale(0.001);
    const platform::SystemTime then = std::chrono::system_clock::from_time_t(1'700'000'000);
    platform::Clock::setFakeNow(then);
    platform::Authentication store;
    store.SetValueForTag("extnTime", platform::Clock::dateDescription(then - std::chrono::seconds(45)));
    PanelHarness h;
    h.shown = true;
    h.panel.refreshToolUsedTimes();
    ASSERT_TRUE(h.refreshed());
    EXPECT_EQ(h.text(ToolsPanel::kExtensions), "45 seconds ago");
    platform::Clock::setFakeNow(then + std::chrono::minutes(2));
    EXPECT_TRUE(testenv::pumpUntil([&] { return h.text(ToolsPanel::kExtensions) == "2 minutes ago"; }))
        << h.text(ToolsPanel::kExtensions).toStdString();
    platform::Clock::resetToRealTime();
}

}  // namespace
