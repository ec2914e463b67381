// The update check against a local HTTP server: the manual check's prompts
// and texts, the automatic check's alert and hand-over to the updater, the
// adoption of a new address file, bad answers from the server, and the timing
// of the automatic check.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTextEdit>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "Authentication.h"
#include "Bundle.h"
#include "Child.h"
#include "Clock.h"
#include "FakeDeletionFrontDoor.h"
#include "FakeRun.h"
#include "FakeWindowDialogs.h"
#include "KeyedArchive.h"
#include "LocalHttpServer.h"
#include "NetworkReachability.h"
#include "TestEnvironment.h"
#include "UpdateFlow.h"
#include "pages/UpdatePrompts.h"
#include "UrlFetcher.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::UpdateFlow;
using platform::PlistDict;
using platform::PlistValue;
using Response = testenv::LocalHttpServer::Response;

// Builds an address file in the bundle's own form: a keyed archive of folder address, folder name,
// version and support link. Tests vary the folder and name to point the flow at other server
// paths.
std::string urlsDat(const std::string& folderURL, const std::string& folderName, const std::string& version) {
    return platform::archiveToBytes(PlistValue(PlistDict{{"folder URL", folderURL},
                                                         {"folder name", folderName},
                                                         {"dat version", version},
                                                         {"support link", "https://h.example/support"}}));
}

// The server's update.plist and Info.plist answers are XML property lists built from a dictionary
// by this helper.
std::string plist(const PlistDict& dict) { return platform::plistToBytes(PlistValue(dict), platform::PlistFormat::Xml); }

// Holds a local server, a scratch bundle and fakes for each of the flow's needs. The fakes record
// into the fixture's fields, and each test reads those records and the prompts shown.
class UpdateFlowTest : public testing::Test {
protected:
    // Builds a 1.0 bundle whose address file points at the local server. It also serves that same
    // file, an update list and the 1.1 Info.plist, so by default a manual check finds an update.
    // Looping tests call SetUp again to start over.
    void SetUp() override {
        // The local server speaks plain HTTP on loopback, so such fetches must be allowed while a
        // test runs; TearDown turns this off again.
        platform::UrlFetcher::setAllowPlainHttpToLoopback(true);
        // Reachability is forced to online so the flow goes on to fetch; tests that take the
        // offline path set it to false.
        platform::NetworkReachability::setAnswerForTesting(true);
        bundle = testenv::scratch() / "Products" / "Ostrelle.app";
        testenv::writeFile(bundle / "Contents" / "Info.plist",
                           plist({{"CFBundleShortVersionString", "1.0"}, {"CFBundleExecutable", "Ostrelle"}}));
        // The folder URL ends in a slash and the folder name holds a space. The flow's requests
        // therefore arrive as "/Ost%20relle/...", which is why every server path here is
        // percent-encoded.
        folder = server.base() + "/";
        local = urlsDat(folder, "Ost relle", "1");
        testenv::writeFile(bundle / "Contents" / "Resources" / "URLs.dat", local);
        // The server answers with the very bytes the bundle holds, so nothing new is adopted
        // unless a test replaces this answer.
        server.set("/Ost%20relle/URLs.dat", local);
        // Keys are installed versions and values the versions offered to them; the installed 1.0
        // is offered 1.1.
        server.set("/Ost%20relle/update.plist", plist({{"1.0", "1.1"}, {"0.9", "1.1"}}));
        // The "$" separators in the release note come back as line breaks in the prompt's notes,
        // giving "One\nTwo\nThree".
        offerInfo({{"CFBundleShortVersionString", "1.1"}, {"releaseNote", "One$Two$Three"}, {"HTVersion", "1.0"}});
        makeFlow();
    }
    // The flow and its prompts view are destroyed before the HTTP and reachability overrides are
    // undone, so later tests start from the defaults.
    void TearDown() override {
        flow.reset();
        prompts.reset();
        platform::UrlFetcher::setAllowPlainHttpToLoopback(false);
        platform::NetworkReachability::setAnswerForTesting(std::nullopt);
    }

    // The offered version's Info.plist sits under the folder in a subfolder named for that
    // version, here 1.1.
    void offerInfo(const PlistDict& info) { server.set("/Ost%20relle/1.1/Info.plist", plist(info)); }

    // Resets any old flow and prompts before making new ones, so SetUp and the cleanup test can
    // call it repeatedly to get a fresh pair.
    void makeFlow() {
        flow.reset();
        prompts.reset();
        UpdateFlow::Needs s;
        s.scan = &scan;
        s.clean = &clean;
        dialogs.fixture = this;
        // Every alert the flow raises must carry the automatic-update message. Its title is noted,
        // and the fixture's answerYes decides the reply.
        dialogs.answer = [this](const std::string& title, const std::string& message) {
            alerts.push_back(title);
            EXPECT_EQ(message, ostrelle::kAutoUpdateAlertMessage);
            return answerYes;
        };
        s.dialogs = &dialogs;
        // Removes each path for real and then notes it under the mutex, since removals can run on
        // the flow's worker thread.
        deletion.removePlainly = [this](const std::vector<std::string>& paths) {
            for (const auto& p : paths) fs::remove_all(p);
            std::lock_guard<std::mutex> lock(mutex);
            deleted.insert(deleted.end(), paths.begin(), paths.end());
        };
        s.deletion = &deletion;
        // Termination is only counted, so a flow that quits the program leaves the test process
        // running.
        s.terminate = [this] { ++terminated; };
        // Launches are noted under the mutex because they may come from another thread. The atomic
        // launchSucceeds decides what each launch returns.
        s.launch = [this](const fs::path& b, const std::vector<std::string>& args) {
            std::lock_guard<std::mutex> lock(mutex);
            launches.push_back({b, args});
            return launchSucceeds.load();
        };
        addresses = std::make_shared<ostrelle::UpdateAddresses>();
        // The addresses come from the scratch bundle's URLs.dat and are shared with the flow.
        // Tests then read what the flow adopted through addresses->get().
        addresses->loadFromBundle(bundle);
        s.addresses = addresses;
        s.bundlePath = bundle;
        // The installed helper tool reports 1.0. So an offer with HTVersion 1.0 sets the
        // helper-update tag to "NO", and one with 2.0 sets it to "YES".
        s.helperToolVersion = [] { return std::optional<std::string>("1.0"); };
        flow = std::make_unique<UpdateFlow>(std::move(s));
        // The prompts' view, wired to the flow as the controller wires it; its
        // dialogs note what is shown.
        prompts = std::make_unique<ostrelle::UpdatePrompts>(nullptr, nullptr);
        prompts->setDialogs(&dialogs);
        // The prompts view uses the same fake dialogs, so a prompt the flow shows lands in the
        // fixture's shown list.
        ostrelle::connectView(*flow, *prompts);
        // These signals are counted so that waits can tell apart three outcomes: the busy dialog
        // answered the check, the window was brought forward, or a cleanup ended.
        QObject::connect(flow.get(), &UpdateFlow::processRunningDialogAsked, [this] { ++processRunningShown; });
        QObject::connect(flow.get(), &UpdateFlow::mainWindowAsked, [this] { ++broughtForward; });
        QObject::connect(flow.get(), &UpdateFlow::leftoversRemoved, [this] { ++leftoversRemoved; });
    }
    // Starts the removal of an update's leftovers and waits until it tells
    // its end.
    bool cleanedUp() {
        // The count is taken before the start, so an end signalled by an earlier cleanup cannot
        // satisfy this wait.
        const int before = leftoversRemoved;
        flow->updateCleanupThread();
        // Returns false if the pump gives up before the flow signals the removal's end; callers
        // assert on the result.
        return testenv::pumpUntil([&] { return leftoversRemoved > before; });
    }

    QWidget* updatePrompt() const { return prompts->view(ostrelle::UpdatePrompt::Update); }
    QWidget* noUpdatePrompt() const { return prompts->view(ostrelle::UpdatePrompt::NoUpdate); }
    QLabel* noUpdateText() const { return testenv::child<QLabel>(noUpdatePrompt(), "textFieldNoUpdatePrompt"); }
    bool isShown(QWidget* view) const { return std::find(shown.begin(), shown.end(), view) != shown.end(); }
    std::string tag(const char* name) { return platform::Authentication().GetValueForTag(name).value_or("<none>"); }
    // Returns a copy taken under the mutex, so the test reads launches without racing the thread
    // that adds them.
    std::vector<std::pair<fs::path, std::vector<std::string>>> launched() {
        std::lock_guard<std::mutex> lock(mutex);
        return launches;
    }
    // This is the default folder's path as the flow requests it, percent-encoded.
    std::string base() const { return server.base() + "/Ost%20relle"; }
    // Runs the manual check and waits for its prompt.
    void manualCheck() {
        // Waits for a new showing or for the busy dialog. A check made while a scan runs shows no
        // prompt, and without the second condition it would wait in vain.
        const int before = showings;
        flow->update();
        ASSERT_TRUE(testenv::pumpUntil([&] { return showings > before || processRunningShown > 0; }));
    }

    testenv::LocalHttpServer server;
    fs::path bundle;
    std::string folder, local;
    std::shared_ptr<ostrelle::UpdateAddresses> addresses;
    std::unique_ptr<UpdateFlow> flow;
    std::unique_ptr<ostrelle::UpdatePrompts> prompts;
    // Lists overlay views shown and not yet removed, each at most once; showings counts every
    // show, repeats included.
    std::vector<QWidget*> shown;
    int showings = 0, broughtForward = 0, processRunningShown = 0, terminated = 0, leftoversRemoved = 0;
    // Counts dialogs opened by something other than the flow. The polling test raises it so that
    // intervals look busy.
    unsigned extraDialogs = 0;
    // The window's dialogs count those the flow shows and any others.
    struct Dialogs : testenv::FakeWindowDialogs {
        UpdateFlowTest* fixture = nullptr;
        // The flow sees as open both the views it showed and the extra dialogs; a nonzero count
        // makes polling skip an interval.
        unsigned dialogsShown() const override { return unsigned(fixture->shown.size()) + fixture->extraDialogs; }
        void showOverlayDialog(QWidget* view, const std::vector<controls::HoverTrackingButton*>&) override {
            std::vector<QWidget*>& shown = fixture->shown;
            // A view shown again is not listed twice, so isShown stays a membership test. Showings
            // still grows, so manualCheck's wait ends.
            if (std::find(shown.begin(), shown.end(), view) == shown.end()) shown.push_back(view);
            ++fixture->showings;
        }
        // std::erase drops every entry equal to view; removing a view that is not shown changes
        // nothing.
        void removeOverlayDialog(QWidget* view) override { std::erase(fixture->shown, view); }
    } dialogs;
    testenv::FakeDeletionFrontDoor deletion;
    testenv::FakeRun scan, clean;
    // Atomic because the launch callback may read it on a worker thread while the test body writes
    // it.
    std::atomic<bool> launchSucceeds{true};
    bool answerYes = true;
    std::vector<std::string> alerts, deleted;
    // Guards deleted and launches, which the callbacks may fill from threads other than the test's
    // own.
    std::mutex mutex;
    std::vector<std::pair<fs::path, std::vector<std::string>>> launches;
};

TEST_F(UpdateFlowTest, ManualCheckWithEqualVersionsSaysUpToDate) {
    // Installed 1.0 is offered 1.0, and equal versions count as no update.
    server.set("/Ost%20relle/update.plist", plist({{"1.0", "1.0"}}));
    manualCheck();
    // A manual check brings the main window forward once before answering.
    EXPECT_EQ(broughtForward, 1);
    EXPECT_TRUE(isShown(noUpdatePrompt()));
    EXPECT_EQ(noUpdateText()->text().toStdString(), ostrelle::kUpToDateText);
    // An older version offered is no update either.
    server.set("/Ost%20relle/update.plist", plist({{"1.0", "0.9"}}));
    // Clearing the text makes the second check write it again, rather than the first check's text
    // passing by being left over.
    noUpdateText()->clear();
    manualCheck();
    EXPECT_EQ(noUpdateText()->text().toStdString(), ostrelle::kUpToDateText);
    // With no offer, the zip location tag is left unset.
    EXPECT_EQ(tag(ostrelle::kTagZipLocation), "<none>");
}

TEST_F(UpdateFlowTest, ManualCheckOfflineOrBusy) {
    // When offline, the check ends before any request and shows the not-connected text.
    platform::NetworkReachability::setAnswerForTesting(false);
    manualCheck();
    EXPECT_TRUE(isShown(noUpdatePrompt()));
    EXPECT_EQ(noUpdateText()->text().toStdString(), ostrelle::kNotConnectedText);
    EXPECT_TRUE(server.requests().empty());

    flow->buttonNoUpdatePromptOkClicked();
    EXPECT_FALSE(isShown(noUpdatePrompt()));
    platform::NetworkReachability::setAnswerForTesting(true);
    // A running scan makes the manual check show the busy dialog instead of a prompt, and fetch
    // nothing.
    scan.setRunning(true);
    manualCheck();
    EXPECT_EQ(processRunningShown, 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(server.requests().empty()) << "nothing is fetched while a scan runs";
}

TEST_F(UpdateFlowTest, ManualCheckOffersTheUpdateWithOrWithoutNotes) {
    manualCheck();
    EXPECT_TRUE(isShown(updatePrompt()));
    // The version line and notes come from the served 1.1 Info.plist, with each "$" in releaseNote
    // turned into a new line.
    EXPECT_EQ(testenv::child<QLabel>(updatePrompt(), "textFieldVersionInfo")->text(), QStringLiteral("A new version (1.1) is available."));
    EXPECT_EQ(testenv::child<QTextEdit>(updatePrompt(), "textViewReleaseNotes")->toPlainText(), QStringLiteral("Release Notes:\nOne\nTwo\nThree"));
    // The tags appear only after the prompt is up, so the test waits for the helper tag before
    // reading both.
    ASSERT_TRUE(testenv::pumpUntil([&] { return tag(ostrelle::kTagHelperUpdate) != "<none>"; }));
    // The zip lies in the offered version's subfolder of the current folder, at
    // "/Ost%20relle/1.1/Ostrelle.zip" on the server.
    EXPECT_EQ(tag(ostrelle::kTagZipLocation), base() + "/1.1/Ostrelle.zip");
    EXPECT_EQ(tag(ostrelle::kTagHelperUpdate), "NO");

    // Update starts the updater beside the bundle and leaves the prompt up.
    flow->buttonUpdatePromptUpdateClicked();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !launched().empty(); }));
    // The updater started sits in the bundle's parent folder, beside the app, and gets no
    // arguments.
    EXPECT_EQ(launched()[0].first, testenv::scratch() / "Products" / "Renquill.app");
    EXPECT_TRUE(launched()[0].second.empty());
    EXPECT_TRUE(isShown(updatePrompt()));

    // Cancel empties both tags.
    flow->buttonUpdatePromptCancelClicked();
    EXPECT_FALSE(isShown(updatePrompt()));
    EXPECT_EQ(tag(ostrelle::kTagZipLocation), "");
    EXPECT_EQ(tag(ostrelle::kTagHelperUpdate), "");

    // No notes, a new helper tool; Close empties the tags as well.
    offerInfo({{"CFBundleShortVersionString", "1.1"}, {"HTVersion", "2.0"}});
    manualCheck();
    // With no releaseNote key, the notes read "Not Specified".
    EXPECT_EQ(testenv::child<QTextEdit>(updatePrompt(), "textViewReleaseNotes")->toPlainText(), QStringLiteral("Release Notes:\nNot Specified"));
    ASSERT_TRUE(testenv::pumpUntil([&] { return tag(ostrelle::kTagHelperUpdate) == "YES"; }));
    flow->buttonUpdatePromptCloseClicked();
    EXPECT_FALSE(isShown(updatePrompt()));
    EXPECT_EQ(tag(ostrelle::kTagZipLocation), "");
    EXPECT_EQ(tag(ostrelle::kTagHelperUpdate), "");
}

// Each bad answer must end in the no-update prompt with its first text, and must leave the loaded
// addresses as the bundle's own file.
TEST_F(UpdateFlowTest, BadAnswersEndInTheNoUpdatePromptWithItsOwnText) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"garbage URLs.dat", [&] { server.set("/Ost%20relle/URLs.dat", "\x01\x02garbage"); }},
        {"HTML error page", [&] { server.set("/Ost%20relle/URLs.dat", Response{500, "<html>Error</html>", {}, false}); }},
        {"HTML page as plist", [&] { server.set("/Ost%20relle/update.plist", "<html><body>hi</body></html>"); }},
        {"huge body", [&] { server.set("/Ost%20relle/update.plist", std::string(5u << 20, ' ')); }},
        {"redirect to plain HTTP",
         [&] { server.set("/Ost%20relle/update.plist", Response{301, "", {{"Location", "http://example.com/u"}}, false}); }},
        {"URLs.dat with wrong types",
         [&] {
             // Here the folder URL is a number and the version key is missing.
             server.set("/Ost%20relle/URLs.dat",
                        platform::archiveToBytes(PlistValue(PlistDict{{"folder URL", 7}, {"folder name", "x"}})));
         }},
        {"no entry for the installed version", [&] { server.set("/Ost%20relle/update.plist", plist({{"0.5", "1.1"}})); }},
        {"offered version that is no version", [&] { server.set("/Ost%20relle/update.plist", plist({{"1.0", "../x"}})); }},
        {"Info.plist of another version", [&] { offerInfo({{"CFBundleShortVersionString", "1.2"}}); }},
        {"new folder that is not HTTPS",
         [&] { server.set("/Ost%20relle/URLs.dat", urlsDat("http://example.com/", "x", "2")); }},
    };
    // SetUp rebuilds the server answers, bundle, flow and prompts for each case. It does not clear
    // shown, so the loop clears it at the end of each case.
    for (const Case& c : cases) {
        SetUp();
        c.arrange();
        manualCheck();
        EXPECT_TRUE(isShown(noUpdatePrompt())) << c.what;
        EXPECT_FALSE(isShown(updatePrompt())) << c.what;
        EXPECT_EQ(noUpdateText()->text().toStdString(), ostrelle::kNoUpdatePromptInitialText) << c.what;
        // The addresses must still decode to the local file's values, so no bad answer replaced
        // them.
        EXPECT_EQ(addresses->get(), *platform::decodeURLsDat(local)) << c.what;
        shown.clear();
    }
}

TEST_F(UpdateFlowTest, ANewAddressFileIsAdoptedAndWrittenIntoTheBundle) {
    // A file with version "2" and a new folder name. After adopting it, the flow must ask the new
    // folder's update.plist, which offers nothing.
    const std::string moved = urlsDat(folder, "Moved Folder", "2");
    server.set("/Ost%20relle/URLs.dat", moved);
    server.set("/Moved%20Folder/update.plist", plist({{"1.0", "1.0"}}));
    manualCheck();
    EXPECT_EQ(noUpdateText()->text().toStdString(), ostrelle::kUpToDateText);
    EXPECT_EQ(platform::urlsValue(addresses->get(), "folder name"), "Moved Folder");
    // The bundle's file on disk now decodes to the same values as the served one.
    EXPECT_EQ(platform::readURLsDat(bundle / "Contents" / "Resources" / "URLs.dat"), platform::decodeURLsDat(moved));

    // An unwritable bundle ends the check, but the new folder is kept for later checks.
    SetUp();
    server.set("/Ost%20relle/URLs.dat", moved);
    fs::remove(bundle / "Contents" / "Resources" / "URLs.dat");
    manualCheck();
    EXPECT_EQ(noUpdateText()->text().toStdString(), ostrelle::kNoUpdatePromptInitialText);
    EXPECT_EQ(platform::urlsValue(addresses->get(), "folder name"), "Moved Folder");
}

TEST_F(UpdateFlowTest, AStalledServerNeverHoldsUpTheCaller) {
    // The last field marks a stalled answer: the server holds this request and sends nothing.
    server.set("/Ost%20relle/URLs.dat", Response{200, "", {}, true});
    // Time runs a hundred times faster, so the flow's time-out passes quickly in real time.
    platform::Clock::setTimeScale(0.01);
    flow->update();
    // A fetch made on the caller's thread would have reached the server (and
    // waited there for its time-out) before the call returned.
    EXPECT_TRUE(server.requests().empty());
    ASSERT_TRUE(testenv::pumpUntil([&] { return showings > 0; }));
    // One request only, the stalled address file; the check then gives up with the first text.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(noUpdateText()->text().toStdString(), ostrelle::kNoUpdatePromptInitialText);
}

TEST_F(UpdateFlowTest, AutomaticCheckYesStartsTheUpdaterBesideTheBundle) {
    // The automatic check raises the alert, and the fixture answers yes by default.
    flow->checkForUpdate();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !launched().empty(); }));
    EXPECT_EQ(alerts, std::vector<std::string>{ostrelle::kAutoUpdateAlertTitle});
    // outerUpdater(bundle) is the updater's place beside the bundle, as the manual check's launch
    // also showed.
    EXPECT_EQ(launched()[0].first, UpdateFlow::outerUpdater(bundle));
    EXPECT_EQ(tag(ostrelle::kTagZipLocation), base() + "/1.1/Ostrelle.zip");
    EXPECT_EQ(tag(ostrelle::kTagHelperUpdate), "NO");
    EXPECT_EQ(terminated, 0);
}

TEST_F(UpdateFlowTest, AutomaticCheckNoCopiesTheUpdaterStartsItHiddenAndQuits) {
    // A new helper tool (2.0) and an updater inside the bundle. With the answer no, the flow
    // copies the updater out beside the bundle, starts it with "hide", and terminates.
    offerInfo({{"CFBundleShortVersionString", "1.1"}, {"HTVersion", "2.0"}});
    testenv::writeFile(UpdateFlow::innerUpdater(bundle) / "Contents" / "Info.plist", "x");
    answerYes = false;
    flow->checkForUpdate();
    ASSERT_TRUE(testenv::pumpUntil([&] { return terminated > 0; }));
    ASSERT_EQ(launched().size(), 1u);
    EXPECT_EQ(launched()[0].first, UpdateFlow::outerUpdater(bundle));
    EXPECT_EQ(launched()[0].second, std::vector<std::string>{"hide"});
    // The copy carries the inner updater's Info.plist to the outer place.
    EXPECT_TRUE(fs::exists(UpdateFlow::outerUpdater(bundle) / "Contents" / "Info.plist"));
    EXPECT_EQ(tag(ostrelle::kTagHelperUpdate), "YES");

    // A copy left there by the last time is refreshed, not refused.
    testenv::writeFile(UpdateFlow::innerUpdater(bundle) / "Contents" / "Info.plist", "newer");
    // The counter is reset, so the wait below needs a second termination.
    terminated = 0;
    flow->checkForUpdate();
    ASSERT_TRUE(testenv::pumpUntil([&] { return terminated > 0; }));
    ASSERT_EQ(launched().size(), 2u);
    // The second copy replaced the first: the outer file now holds "newer".
    EXPECT_EQ(testenv::readFile(UpdateFlow::outerUpdater(bundle) / "Contents" / "Info.plist"), "newer");

    // A failed start is only logged: the program goes on.
    fs::remove_all(UpdateFlow::outerUpdater(bundle));
    launchSucceeds = false;
    terminated = 0;
    flow->checkForUpdate();
    ASSERT_TRUE(testenv::pumpUntil([&] { return launched().size() == 3; }));
    // The extra pump gives a termination the time to show before the count is checked.
    testenv::pumpFor(0.1);
    EXPECT_EQ(terminated, 0);
}

TEST_F(UpdateFlowTest, UpdateStartsARenquillTheBuiltProductReallyHolds) {
    // The product as the build lays it out, not a folder made by the test.
    bundle = testenv::productBundle();
    makeFlow();
    flow->buttonUpdatePromptUpdateClicked();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !launched().empty(); }));
    const fs::path started = launched()[0].first;
    EXPECT_EQ(started, UpdateFlow::outerUpdater(bundle));
    const platform::Bundle updater(started);
    ASSERT_TRUE(updater.isValid()) << started;
    // The started bundle must be valid, carry the updater's identifier, and hold a regular file
    // its owner can execute.
    EXPECT_EQ(updater.bundleIdentifier(), "com.ZelvaneSoftware.Renquill");
    // Renquill works in the folder that holds it: it must be the main bundle's.
    EXPECT_EQ(started.parent_path(), bundle.parent_path());
    struct stat st {};
    ASSERT_EQ(::stat(updater.executablePath().c_str(), &st), 0) << updater.executablePath();
    EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR));
}

TEST_F(UpdateFlowTest, AutomaticCheckIsSilentWithoutAnOffer) {
    server.set("/Ost%20relle/update.plist", plist({{"1.0", "1.0"}}));
    flow->checkForUpdate();
    // The wait for two requests, the address file and the update list, shows the check ran through
    // before its silence is judged.
    ASSERT_TRUE(testenv::pumpUntil([&] { return server.requests().size() >= 2; }));
    testenv::pumpFor(0.2);
    // When offline, a second automatic check must also show nothing.
    platform::NetworkReachability::setAnswerForTesting(false);
    flow->checkForUpdate();
    testenv::pumpFor(0.2);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(launched().empty());
}

TEST_F(UpdateFlowTest, PollingChecksAfterEachIntervalAndSkipsBusyOnes) {
    platform::Clock::setTimeScale(0.001);  // 20-second polls take 20 ms
    // An interval of 100 seconds takes 100 ms at this scale.
    flow->autoUpdateScanTimeInterval = 100.0;
    server.set("/Ost%20relle/update.plist", plist({{"1.0", "1.0"}}));
    // A dialog is open at the end of the first intervals: they are skipped.
    extraDialogs = 1;
    flow->autoUpdateScan();
    // Starting polling twice leaves a single poller, which autoUpdateScanRunning reports.
    flow->autoUpdateScan();  // a second start does nothing
    EXPECT_TRUE(flow->autoUpdateScanRunning());
    // Half a real second spans several 100 ms intervals. All are skipped while the extra dialog
    // counts as open, so no request reaches the server.
    testenv::pumpFor(0.5);
    EXPECT_TRUE(server.requests().empty());
    extraDialogs = 0;
    ASSERT_TRUE(testenv::pumpUntil([&] { return !server.requests().empty(); }));
    flow.reset();
    // The polling thread ends with the flow.
    testenv::pumpFor(0.1);
}

// The zip and the unpacked folder beside the bundle are removed; another zip and the bundle itself
// stay.
TEST_F(UpdateFlowTest, CleanupRemovesTheDownloadAndUnpackFolderBesideTheBundle) {
    platform::Clock::setTimeScale(0.001);
    const fs::path parent = bundle.parent_path();
    testenv::writeFile(parent / "Ostrelle.zip", "zip");
    testenv::writeFile(parent / "SoftwareZelvane" / "Ostrelle.app" / "x", "x");
    testenv::writeFile(parent / "Other.zip", "keep");
    ASSERT_TRUE(cleanedUp());
    EXPECT_FALSE(fs::exists(parent / "Ostrelle.zip"));
    EXPECT_FALSE(fs::exists(parent / "SoftwareZelvane"));
    EXPECT_TRUE(fs::exists(parent / "Other.zip"));
    EXPECT_TRUE(fs::exists(bundle));
}

// Only the updater's own leftovers go: a link by those names, an entry of
// another kind, or one of another user's stays as it is.
TEST_F(UpdateFlowTest, CleanupLeavesWhatIsNotTheUpdatersOwn) {
    platform::Clock::setTimeScale(0.001);
    const fs::path parent = bundle.parent_path();
    // victim lies outside the bundle's folder. The links planted below point into it, so its file
    // shows whether a removal followed them.
    const fs::path victim = testenv::scratch() / "victim";
    const fs::path zip = parent / "Ostrelle.zip";
    const fs::path unpacked = parent / "SoftwareZelvane";
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"links", [&] {
             // The zip name becomes a link to a file, and the unpacked name a link to a folder.
             fs::create_symlink(victim / "file", zip);
             fs::create_directory_symlink(victim, unpacked);
         }},
        {"the other kinds", [&] {
             // Both names exist, but each as the other kind: the zip as a folder, the unpacked
             // entry as a plain file.
             fs::create_directories(zip);
             testenv::writeFile(unpacked, "a file");
         }},
        {"another user's", [&] {
             testenv::writeFile(zip, "zip");
             fs::create_directories(unpacked);
             // lchown gives the entry itself, not a link target, to a different user and group.
             ASSERT_EQ(::lchown(zip.c_str(), 65534, 65534), 0);
             ASSERT_EQ(::lchown(unpacked.c_str(), 65534, 65534), 0);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && ::geteuid() != 0) continue;  // only root can give a file away
        std::error_code ec;
        // Clears the last case's entries; errors are ignored, since nothing may be there.
        fs::remove_all(zip, ec);
        fs::remove_all(unpacked, ec);
        testenv::writeFile(victim / "file", "keep");
        c.plant();
        ASSERT_TRUE(cleanedUp());
        // symlink_status does not follow links, so a planted link counts as present whatever its
        // target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(zip)));
        EXPECT_TRUE(fs::exists(fs::symlink_status(unpacked)));
        EXPECT_EQ(testenv::readFile(victim / "file"), "keep");
    }
}

// The leftovers' removal runs on the flow's own worker, off the main thread,
// while the flow lives: the flow's going cuts the worker's wait short (nothing
// is removed then) or stops a removal under way, and joins the worker before
// anything the deletion front door belongs to can go; its end is told only
// to a flow that lives.
TEST_F(UpdateFlowTest, CleanupRemovesOffTheMainThreadOnlyWhileTheFlowLives) {
    const fs::path zip = bundle.parent_path() / "Ostrelle.zip";
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> onMain{0}, removed{0};
    // A removal is held on its worker while `hold` is set, until the flow
    // stops the deletions.
    std::atomic<bool> hold{false};
    // reached tells the test that the held removal has begun; stopped releases it once the flow
    // stops the deletions.
    std::promise<void> reached;
    std::promise<void> stopped;
    // exchange clears hold and reads it in one step, so the promise is set at most once even if
    // stop comes again.
    deletion.onStop = [&] {
        if (hold.exchange(false)) stopped.set_value();
    };
    const auto removePlainly = [&](const std::vector<std::string>& paths) {
        // Counts any removal made on the main thread; the test expects none.
        if (std::this_thread::get_id() == mainThread) ++onMain;
        // A held removal returns without deleting, so the zip is still there after the flow goes.
        if (hold) {
            reached.set_value();
            stopped.get_future().wait();
            return;
        }
        for (const auto& p : paths) fs::remove_all(p);
        ++removed;
    };
    deletion.removePlainly = removePlainly;
    // These are the three moments at which the flow can end, relative to the removal.
    enum class When { FlowLives, FlowGoesDuringTheWait, FlowGoesDuringTheRemoval };
    for (const When when : {When::FlowLives, When::FlowGoesDuringTheWait, When::FlowGoesDuringTheRemoval}) {
        SCOPED_TRACE(int(when));
        // The last two cases destroy the flow, so the next builds a new one. makeFlow installs its
        // own removePlainly, which is then replaced again.
        if (!flow) {
            makeFlow();
            deletion.removePlainly = removePlainly;
        }
        testenv::writeFile(zip, "zip");
        // told is the signal count before this case, so an end signalled by a destroyed flow would
        // show as a change.
        const int told = leftoversRemoved;
        switch (when) {
        case When::FlowLives:
            platform::Clock::setTimeScale(0.001);
            ASSERT_TRUE(cleanedUp());
            EXPECT_FALSE(fs::exists(zip));
            ASSERT_EQ(onMain.load(), 0) << "removed on the main thread";
            break;
        case When::FlowGoesDuringTheWait:
            // Ten real seconds: the flow goes long before they pass.
            platform::Clock::setTimeScale(1.0);
            flow->updateCleanupThread();
            // Destroying the flow now cuts the worker's wait short, before it removes anything.
            flow.reset();
            break;
        case When::FlowGoesDuringTheRemoval:
            platform::Clock::setTimeScale(0.001);
            hold = true;
            flow->updateCleanupThread();
            // Waiting on reached makes sure the flow is destroyed while the removal is under way,
            // not before it starts.
            reached.get_future().wait();
            flow.reset();
            break;
        }
        if (when != When::FlowLives) {
            // A short pump lets any late removal or end signal happen before the checks.
            testenv::pumpFor(0.02);
            EXPECT_TRUE(fs::exists(zip));
            EXPECT_EQ(leftoversRemoved, told);
        }
    }
    EXPECT_EQ(onMain.load(), 0);
    // Across the three cases only the first removal ran, and none ran on the main thread.
    EXPECT_EQ(removed.load(), 1);
}

}  // namespace
