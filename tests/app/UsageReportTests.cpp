// The one-time usage report: the duration text, the click id, the report
// address with every value encoded on its own, the flag file, and the rule
// that the report goes out once and never again after its tag.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>

#include "AppDelegate.h"
#include "Authentication.h"
#include "FakeFigures.h"
#include "KeyedArchive.h"
#include "LocalHttpServer.h"
#include "Paths.h"
#include "RunProbe.h"
#include "TestEnvironment.h"
#include "UrlFetcher.h"
#include "UsageReport.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

TEST(UsageReport, DurationText) {
    const std::pair<double, const char*> cases[] = {
        {0.4, "00:00:00"},  {0.5, "00:00:01"},     {3725.4, "01:02:05"}, {90000, "01:00:00"},
        {59.5, "00:01:00"}, {86399.4, "23:59:59"}, {0, "00:00:00"},      {1e12, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(stringInProperDuration(seconds), text) << seconds;
}

TEST(UsageReport, ClickIdRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"ostrelle_AB12CD.pkg", "AB12CD"},       {"ostrelle_AB12CD-1.pkg", "AB12CD"},
        {"ostrelle_AB12CD (2).pkg", "AB12CD"},   {"ostrelle_AB12CD (12).pkg", "AB12CD"},
        {"ostrelle_AB12CD (123).pkg", "AB12CD"}, {"ostrelle_AB12CD().pkg", "AB12CD()"},
        {"x", "x"},                              {")", ")"},
        {"-", "-"},                              {"", ""},
        {"ostrelle_AB 12 CD.pkg", "AB12CD"},     {"AB12CD-", "AB12C"},
        {"AB12CD((", "AB12CD"},                  {"(1)", ""},
    };
    for (const auto& [text, id] : cases) EXPECT_EQ(clickIdFromText(text), id) << text;
}

TEST(UsageReport, ClickIdFile) {
    const fs::path file = clickIdFile();
    EXPECT_EQ(file, platform::homeDirectory() / "Library" / "Application Support" / "filePathQLX.txt");
    EXPECT_EQ(clickIdFromFile(file), "");
    testenv::writeFile(file, "ostrelle_AB12CD (2).pkg");
    EXPECT_EQ(clickIdFromFile(file), "AB12CD");
    testenv::writeFile(file, "ostrelle_\xc3\xa9t\xc3\xa9.pkg");  // not ASCII
    EXPECT_EQ(clickIdFromFile(file), "");
    testenv::writeFile(file, std::string(100000, 'A'));  // no file name
    EXPECT_EQ(clickIdFromFile(file), "");
}

TEST(UsageReport, EveryValueIsEncodedOnItsOwn) {
    UsageReportValues v{"a&version=9", "1.0", "1", "0", "1", "00:00:28"};
    EXPECT_EQ(usageReportAddress("https://site.example", v),
              "https://site.example/lp1/masuccess.php?clickid=a%26version%3D9&version=1.0&scanstatus=1"
              "&clickedcontinue=0&clickedfix=1&scanduration=00%3A00%3A28");
    v.clickid = "x y#z?";
    v.scanstatus = "";
    EXPECT_EQ(usageReportAddress("https://site.example", v),
              "https://site.example/lp1/masuccess.php?clickid=x%20y%23z%3F&version=1.0&scanstatus="
              "&clickedcontinue=0&clickedfix=1&scanduration=00%3A00%3A28");
}

class UsageReportTest : public testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        platform::UrlFetcher::setAllowPlainHttpToLoopback(true);
    }
    void TearDown() override { platform::UrlFetcher::setAllowPlainHttpToLoopback(false); }
    std::unique_ptr<AppDelegate> makeController() {
        auto controller = std::make_unique<AppDelegate>();
        controller->awakeFromNib();
        controller->usageReport().setSite(server.base());
        controller->dictURLs().set({{"folder URL", server.base() + "/"}, {"folder name", "Up dates"}});
        return controller;
    }
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const std::string& r : server.requests())
            if (r.rfind("/lp1/masuccess.php", 0) == 0) out.push_back(r);
        return out;
    }
    testenv::LocalHttpServer server;
};

TEST_F(UsageReportTest, SentOnceAndNeverAgainAfterItsTag) {
    testenv::writeFile(clickIdFile(), "ostrelle_AB12CD-1.pkg");
    auto controller = makeController();
    ASSERT_FALSE(controller->usageReport().alreadyLoaded());
    controller->usageReport().noteContinueClicked();
    controller->usageReport().noteScanOutcome(true);
    ostrelle::RunProbe::setDuration(controller->scanPart(), 28.4);
    controller->usageReport().checkLoading();  // queued for the next turn of the main loop
    ASSERT_TRUE(testenv::pumpUntil([&] { return reports().size() == 1; }));
    const std::string report = reports()[0];
    EXPECT_EQ(report.rfind("/lp1/masuccess.php?clickid=AB12CD&version=", 0), 0u) << report;
    EXPECT_NE(report.find("&scanstatus=1&clickedcontinue=1&clickedfix=0&scanduration=00%3A00%3A28"),
              std::string::npos)
        << report;
    EXPECT_EQ(platform::Authentication().GetValueForTag(kTagDetailSent), "YES");
    EXPECT_TRUE(controller->usageReport().alreadyLoaded());

    // Neither another event nor the flag file's "send at once" repeats it,
    // in this run or the next.
    controller->usageReport().noteFlagFile(true);
    controller->usageReport().checkLoading();
    controller->usageReport().loadWebView();
    controller.reset();
    auto next = makeController();
    EXPECT_TRUE(next->usageReport().alreadyLoaded());
    next->usageReport().noteFlagFile(true);
    next->usageReport().checkLoading();
    testenv::pumpFor(0.3);
    EXPECT_EQ(reports().size(), 1u);
}

// The part alone: the report carries what its needs answer and what it was
// told, goes (and says so) once however often it is asked for, and a call
// queued by a part that is gone sends nothing.
TEST_F(UsageReportTest, ThePartSendsWhatItsNeedsAnswerOnce) {
    testenv::writeFile(clickIdFile(), "ostrelle_AB12CD-1.pkg");
    UsageReport::Needs needs;
    needs.addresses = std::make_shared<UpdateAddresses>();
    const testenv::FakeScanFigures scan({.duration = 3725.4});
    needs.scan = &scan;
    {
        UsageReport gone(needs);
        gone.setSite(server.base());
        gone.setVersion("4.5");
        gone.checkLoading();  // queued for the next turn of the main loop
    }
    testenv::pumpFor(0.2);
    EXPECT_TRUE(reports().empty());

    UsageReport report(needs);
    QSignalSpy sent(&report, &UsageReport::sent);
    report.setSite(server.base());
    report.setVersion("4.5");
    report.noteScanOutcome(false);
    report.noteFixTaken();
    report.loadWebView();
    report.loadWebView();
    report.noteFlagFile(true);
    report.checkLoading();
    // Once sent, the main button's chance to send it asks for nothing more.
    report.checkLoadingUnlessSent();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !reports().empty(); }));
    testenv::pumpFor(0.2);
    EXPECT_EQ(reports(), std::vector<std::string>{"/lp1/masuccess.php?clickid=AB12CD&version=4.5&scanstatus=0"
                                                  "&clickedcontinue=0&clickedfix=1&scanduration=01%3A02%3A05"});
    EXPECT_EQ(sent.count(), 1);
    EXPECT_TRUE(report.alreadyLoaded());
    EXPECT_EQ(report.loadWebViewCalls(), 3);
    EXPECT_EQ(report.checkLoadingCalls(), 1);
}

TEST_F(UsageReportTest, FlagFileDecidesWhetherTheReportGoesAtOnce) {
    const std::pair<testenv::LocalHttpServer::Response, bool> cases[] = {
        {{200, "2", {}, false}, true},
        {{200, "2\n", {}, false}, false},
        {{200, "1", {}, false}, false},
        {{404, "<html>Not Found</html>", {}, false}, false},
    };
    for (const auto& [answer, always] : cases) {
        server.set("/Up%20dates/xmlnet.dat", answer);
        auto controller = makeController();
        controller->usageReport().noteFlagFile(!always);
        controller->usageReport().checkfileOnSerwer();
        EXPECT_FALSE(controller->usageReport().alwaysLoad()) << "cleared at once, answered later";
        // The answer comes back through the main loop, which has not run yet:
        // the opposite value shows when it has arrived.
        controller->usageReport().noteFlagFile(!always);
        ASSERT_TRUE(testenv::pumpUntil([&] { return controller->usageReport().alwaysLoad() == always; })) << answer.body;
        EXPECT_EQ(server.requests().back(), "/Up%20dates/xmlnet.dat");
    }
}

}  // namespace
