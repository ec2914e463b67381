// Tindrel on remote orders left in the tag store: a start with a known drive,
// cancels by tag and by the session-bus notification, malformed orders.
#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>

#include "Alerts.h"
#include "Authentication.h"
#include "Clock.h"
#include "DistributedNotificationCenter.h"
#include "ErasePatterns.h"
#include "TindrelTestSupport.h"

namespace fs = std::filesystem;
using tindrel::AppDelegate;
using namespace tindreltest;

namespace {

// Three full 32768-byte chunks plus an 8192-byte tail (106496 bytes), so a fill of this size
// splits into four chunks at the 32768 chunk size passed in launch().
constexpr std::uint64_t kRemoteFileSize = 3 * 32768 + 8192;

// Sets up one remote or local run. The constructor seeds the tag store and two fake volumes,
// launch() starts the delegate, and the other members read the outcome back.
struct Remote {
    explicit Remote(const std::map<std::string, std::string>& tags) {
        // Scales program time down a thousandfold so that timed waits such as the cancel poll take
        // milliseconds in the test.
        platform::Clock::setTimeScale(0.001);
        platform::Authentication store;
        // Tags are written before launch() because the delegate reads its order from the store
        // when it starts. An empty map writes nothing, so whatever an earlier run left stays in
        // the store.
        for (const auto& [tag, value] : tags) store.SetValueForTag(tag, value);
        // Each volume holds twice the fill size (212992 bytes), so either one fits a whole fill.
        volumes->add("Data", 2 * kRemoteFileSize);
        volumes->add("Backup", 2 * kRemoteFileSize);
    }
    // The default bus from noBus() leaves the notification listener without a session bus. Only
    // the two notification tests pass a private bus address.
    void launch(const std::string& bus = noBus()) {
        tindrel::TindrelOptions options;
        options.volumes = volumes;
        options.io = &io;
        options.geometry = {kRemoteFileSize, 32768};
        options.notificationBus = bus;
        // Each call to the termination hook handed to quietServices bumps terminations, which the
        // tests read as the quit count.
        delegate = std::make_unique<AppDelegate>(quietServices(&terminations), options);
        // Same order as a real launch: the nib setup runs first, then the finish-launching step
        // that reads the order and may start the wipe.
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
    }
    // Reads through a fresh store object each time, so it sees tags the delegate changed during
    // the run.
    std::optional<std::string> tag(const char* name) const { return platform::Authentication().GetValueForTag(name); }
    // Returns false if no termination happens within the limit. It then pumps another 0.02 s so
    // that events queued with the quit are handled before the test checks state.
    bool waitForQuit(double limit = 30) {
        const bool quit = testenv::pumpUntil([&] { return terminations > 0; }, limit);
        testenv::pumpFor(0.02);
        return quit;
    }
    // The work folder on the Data volume. Tests check it with symlink_status, so even a dangling
    // link at that path counts as still there.
    fs::path folder() const { return testenv::scratch() / "Volumes/Data/.$$XE8AQU"; }

    std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
    // Tests set blockAt to hold a given write, and releaseWhen or released to let it go. failFrom
    // makes writes fail from that index on.
    GateIO io;
    int terminations = 0;
    std::unique_ptr<AppDelegate> delegate;
};

// A remote start order for the drive "Data". algo picks the method; the default "3" is the
// three-pass case checked in the first test.
std::map<std::string, std::string> order(const std::string& algo = "3") {
    return {{"tdlOnline", "1"}, {"tdlDrive", "Data"}, {"tdlAlgo", algo}};
}

}  // namespace

TEST(TindrelRemote, AStartOrderWipesTheNamedDriveWithoutAWindowAndReportsDone) {
    Remote r(order("3"));
    r.launch();
    AppDelegate& d = *r.delegate;
    // A remote start lists only the ordered drive and keeps the window hidden, unlike a local
    // start, which lists both volumes.
    EXPECT_TRUE(d.cloudInitiation());
    ASSERT_EQ(d.listedVolumes().size(), 1u);
    EXPECT_EQ(d.listedVolumes()[0].name, "Data");
    EXPECT_FALSE(d.window()->isVisible());
    ASSERT_TRUE(r.waitForQuit());
    // Status "2" is the done report. The failure and cancel tests expect "3".
    EXPECT_EQ(r.tag("tdlStatus"), "2");
    EXPECT_EQ(d.lastOutcome()->end, tindrel::FillEnd::Completed);
    // DOD 5220.22.M: three passes per chunk, 0x55, 0xAA, random.
    const auto bytes = r.io.bytes();
    // Four of the factors match the four chunks from kRemoteFileSize.
    ASSERT_EQ(bytes.size(), 3u * 4 * 3);
    engine::PatternBuffers buffers;
    EXPECT_EQ(bytes[0], 0x55);
    EXPECT_EQ(bytes[1], 0xAA);
    EXPECT_EQ(d.eraseMethodSelected(), 2);
    EXPECT_EQ(d.numPassSelected(), 3);
    ASSERT_NE(d.popUpText(), nullptr);
    EXPECT_EQ(d.popUpText()->text().toStdString(), "Your admin successfuly completed\n Tindrel on:Data");
    // The work folder is gone after a completed wipe, and no alert was shown in remote mode.
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.folder())));
    EXPECT_FALSE(d.window()->isVisible());
    EXPECT_EQ(r.terminations, 1);
    EXPECT_TRUE(platform::AlertResponder::shownTitles().empty());
}

TEST(TindrelRemote, MethodOrdersTakeTheirButtonAndUnknownValuesFastZero) {
    // Each algo value maps to a method button and pass count. "1" to "9" select button algo-1;
    // leading space is accepted (" 5" gives 4, 7); "0", "10", text and empty all fall back to
    // button 0 with one pass.
    const struct {
        const char* algo;
        int method, passes;
    } cases[] = {{"1", 0, 1}, {"4", 3, 1}, {"7", 6, 7}, {" 5", 4, 7}, {"9", 8, 38},
                 {"0", 0, 1}, {"10", 0, 1}, {"abc", 0, 1}, {"", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algo);
        Remote r(order(c.algo));
        // The first write is held until abortErasing() turns true, so the wipe stays running while
        // its selection is read.
        r.io.blockAt = 1;
        r.io.releaseWhen = [&] { return r.delegate && r.delegate->abortErasing(); };
        r.launch();
        EXPECT_EQ(r.delegate->eraseMethodSelected(), c.method);
        EXPECT_EQ(r.delegate->numPassSelected(), c.passes);
        // Aborts the held wipe so the write is released before r goes out of scope at the end of
        // the iteration.
        r.delegate->applicationWillTerminate();
    }
    // No tag at all.
    Remote r({{"tdlOnline", "1"}, {"tdlDrive", "Data"}});
    r.io.blockAt = 1;
    r.io.releaseWhen = [&] { return r.delegate && r.delegate->abortErasing(); };
    r.launch();
    EXPECT_EQ(r.delegate->eraseMethodSelected(), 0);
    EXPECT_EQ(r.delegate->numPassSelected(), 1);
    r.delegate->applicationWillTerminate();
}

TEST(TindrelRemote, ACancelTagStopsTheWipeWithinOnePollReportsAndRemovesTheFolder) {
    Remote r(order("1"));
    // Holding the second write lets exactly one write finish before the cancel, which is why two
    // writes are counted at the end.
    r.io.blockAt = 2;
    r.io.releaseWhen = [&] { return r.delegate && r.delegate->abortErasing(); };
    r.launch();
    ASSERT_TRUE(testenv::pumpUntil([&] { return r.io.blocked.load(); }, 20));
    EXPECT_TRUE(fs::is_directory(r.folder()));
    platform::Authentication().SetValueForTag("TDLCANCEL", "1");
    // One poll is 60 s of program time: 60 ms here.
    ASSERT_TRUE(testenv::pumpUntil([&] { return r.delegate->wipesEnded() > 0; }));
    // Handling the cancel resets the tag to "0", so a later poll does not cancel again.
    EXPECT_EQ(r.tag("TDLCANCEL"), "0");
    EXPECT_EQ(r.tag("tdlStatus"), "3");
    EXPECT_EQ(r.delegate->lastOutcome()->end, tindrel::FillEnd::Cancelled);
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.folder())));
    EXPECT_EQ(r.delegate->popUpText()->text().toStdString(), "Remote Wiping Process has been aborted.");
    ASSERT_TRUE(r.waitForQuit());
    EXPECT_EQ(r.io.writes, 2);
}

TEST(TindrelRemote, MalformedOrdersAreIgnored) {
    // tdlOnline other than exactly "1": local mode, nothing starts.
    for (const char* online : {"yes", "01", "", " 1"}) {
        SCOPED_TRACE(online);
        Remote r({{"tdlOnline", online}, {"tdlDrive", "Data"}, {"tdlAlgo", "3"}});
        r.launch();
        EXPECT_FALSE(r.delegate->cloudInitiation());
        EXPECT_TRUE(r.delegate->window()->isVisible());
        EXPECT_FALSE(r.delegate->wipeThreadsRunning());
        EXPECT_EQ(r.delegate->listedVolumes().size(), 2u);
    }
    // A cancel tag other than "1" cancels nothing and is left as it is.
    for (const char* cancel : {"yes", "2", "01", ""}) {
        SCOPED_TRACE(cancel);
        Remote r(order("1"));
        r.io.blockAt = 1;
        r.io.releaseWhen = [&] { return r.delegate && r.delegate->abortErasing(); };
        r.launch();
        platform::Authentication().SetValueForTag("TDLCANCEL", cancel);
        // 0.3 s at the scaled clock covers about five 60 ms polls.
        testenv::pumpFor(0.3);  // several polls
        EXPECT_TRUE(r.delegate->wipeThreadsRunning());
        EXPECT_EQ(r.tag("TDLCANCEL"), cancel);
        EXPECT_EQ(r.terminations, 0);
        r.delegate->applicationWillTerminate();
    }
}

TEST(TindrelRemote, AnUnknownDriveReportsAbortedAndQuitsAtStart) {
    // Drive names match by case: "data" does not find the volume "Data", so the run reports "3"
    // and quits before creating the folder.
    Remote r({{"tdlOnline", "1"}, {"tdlDrive", "data"}, {"tdlAlgo", "1"}});
    r.launch();
    EXPECT_TRUE(r.delegate->listedVolumes().empty());
    EXPECT_EQ(r.tag("tdlStatus"), "3");
    EXPECT_EQ(r.terminations, 1);
    EXPECT_FALSE(r.delegate->wipeThreadsRunning());
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.folder())));
}

TEST(TindrelRemote, FailuresAndAVanishedDriveReportAbortedNeverDone) {
    for (bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "vanished" : "write failure");
        Remote r(order("1"));
        if (vanish) {
            // At the fifth write, releasing unmounts every volume before the write goes on, so the
            // fill sees its drive disappear.
            r.io.blockAt = 5;
            r.io.releaseWhen = [&] {
                r.volumes->unmountAll();
                return true;
            };
        } else {
            // Writes fail from the second one on, so the first chunk is written before the
            // failure.
            r.io.failFrom = 2;
        }
        r.launch();
        ASSERT_TRUE(r.waitForQuit());
        EXPECT_EQ(r.tag("tdlStatus"), "3");
        EXPECT_EQ(r.delegate->lastOutcome()->end,
                  vanish ? tindrel::FillEnd::VolumeGone : tindrel::FillEnd::WriteFailed);
        EXPECT_FALSE(fs::exists(fs::symlink_status(r.folder())));
        // Failures in remote mode report only through the status tag and never raise an alert.
        EXPECT_TRUE(platform::AlertResponder::shownTitles().empty());
    }
}

TEST(TindrelRemote, TheCancelNotificationStopsARemoteWipe) {
    testenv::PrivateBus bus;
    // PrivateBus leaves address empty when it cannot start a daemon, and the test is skipped
    // instead of failed.
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon";
    Remote r(order("1"));
    r.io.blockAt = 2;
    r.io.releaseWhen = [&] { return r.delegate && r.delegate->abortErasing(); };
    r.launch(bus.address);
    ASSERT_TRUE(testenv::pumpUntil([&] { return r.io.blocked.load(); }, 20));
    platform::DistributedNotificationCenter sender(bus.address);
    // Neither of these two notifications cancels: one has the wrong object "other", the other has
    // a capitalised name. Only "cancel wipe" with object "cancel" stops the wipe.
    ASSERT_TRUE(sender.postNotification("cancel wipe", "other"));
    ASSERT_TRUE(sender.postNotification("Cancel wipe", "cancel"));
    testenv::pumpFor(0.2);
    EXPECT_TRUE(r.delegate->wipeThreadsRunning());
    EXPECT_FALSE(r.delegate->cloudTerm());
    ASSERT_TRUE(sender.postNotification("cancel wipe", "cancel"));
    ASSERT_TRUE(testenv::pumpUntil([&] { return r.delegate->wipesEnded() > 0; }, 20));
    EXPECT_TRUE(r.delegate->cloudTerm());
    EXPECT_EQ(r.tag("tdlStatus"), "3");
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.folder())));
    ASSERT_TRUE(r.waitForQuit());
}

TEST(TindrelRemote, TheCancelNotificationInLocalModeQuitsAfterRemovingTheFolder) {
    testenv::PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon";
    // Empty tags give a local start, so the wipe has to be started through the two scripted alerts
    // and Proceed.
    Remote r({});
    r.io.blockAt = 2;
    r.io.releaseWhen = [&] { return r.delegate && r.delegate->abortErasing(); };
    r.launch(bus.address);
    platform::AlertResponder::scriptButton("Alert!!", platform::AlertFirstButtonReturn);
    platform::AlertResponder::scriptButton(
        "Please!! \n Close all the files related to drive , as well as do not add any data to drive during process.",
        platform::AlertFirstButtonReturn);
    r.delegate->next();
    r.delegate->proceed(true);
    ASSERT_TRUE(testenv::pumpUntil([&] { return r.io.blocked.load(); }, 20));
    platform::DistributedNotificationCenter sender(bus.address);
    ASSERT_TRUE(sender.postNotification("cancel wipe", "cancel"));
    ASSERT_TRUE(r.waitForQuit());
    EXPECT_FALSE(r.delegate->wipeThreadsRunning());
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.folder())));
    // In local mode the cancel never writes a status tag.
    EXPECT_FALSE(r.tag("tdlStatus").has_value());
    EXPECT_EQ(platform::AlertResponder::shownTitles().size(), 2u);  // no alert after the cancel
}

// A remote order ends, done or not, with the tags telling the next start to be local.
TEST(TindrelRemote, AnEndedOrderLeavesTheNextStartLocal) {
    const struct {
        const char* what;
        std::map<std::string, std::string> tags;
        const char* status;
    } cases[] = {
        {"done", order("1"), "2"},
        {"unknown drive", {{"tdlOnline", "1"}, {"tdlDrive", "Nowhere"}}, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Remote r(c.tags);
        r.launch();
        EXPECT_TRUE(r.delegate->cloudInitiation());
        ASSERT_TRUE(r.waitForQuit());
        EXPECT_EQ(r.tag("tdlStatus"), c.status);
        EXPECT_NE(r.tag("tdlOnline"), "1");
        // The first delegate is destroyed before the next start reads the same store.
        r.delegate.reset();

        // No tags are seeded, so this start sees only what the ended order left behind.
        Remote next({});
        next.launch();
        EXPECT_FALSE(next.delegate->cloudInitiation());
        EXPECT_TRUE(next.delegate->window()->isVisible());
        EXPECT_EQ(next.delegate->listedVolumes().size(), 2u);
    }
}

// An order is taken once, when it starts: a Tindrel killed in the middle of
// the fill leaves nothing that the next plain start would carry out by
// itself, and the order that runs still reports how it ended.
TEST(TindrelRemote, AnOrderIsTakenWhenItStartsSoAStartAfterAKillIsLocal) {
    Remote r(order("1"));
    // No releaseWhen is set: the first write stays held until released is set by hand below, which
    // stands in for a kill during the fill.
    r.io.blockAt = 1;
    r.launch();
    ASSERT_TRUE(r.delegate->cloudInitiation());
    ASSERT_TRUE(testenv::pumpUntil([&] { return r.io.blocked.load(); }, 20));
    // Killed here, the store holds what the next start reads.
    EXPECT_NE(r.tag("tdlOnline"), "1");
    // tdlOnline is cleared when the order starts, while tdlDrive is left in the store.
    EXPECT_EQ(r.tag("tdlDrive"), "Data");
    Remote next({});
    next.launch();
    EXPECT_FALSE(next.delegate->cloudInitiation());
    EXPECT_TRUE(next.delegate->window()->isVisible());
    EXPECT_EQ(next.io.writes, 0);
    next.delegate.reset();

    // The original run, still alive, then finishes and reports done as usual.
    r.io.released = true;
    ASSERT_TRUE(r.waitForQuit());
    EXPECT_EQ(r.tag("tdlStatus"), "2");
    EXPECT_NE(r.tag("tdlOnline"), "1");
}

TEST(TindrelRemote, AnOrderLeftInTheStoreNeverTurnsALocalReloadRemote) {
    Remote r({});
    r.launch();
    ASSERT_FALSE(r.delegate->cloudInitiation());
    // A full order written after a local launch is not picked up by reloadVolumes(); remote mode
    // is decided only at launch.
    for (const auto& [tag, value] : order("1")) platform::Authentication().SetValueForTag(tag, value);
    r.delegate->reloadVolumes();
    EXPECT_FALSE(r.delegate->cloudInitiation());
    EXPECT_EQ(r.delegate->listedVolumes().size(), 2u);
    // The user's own Proceed asks first; "NO" starts nothing.
    r.delegate->next();
    // FirstButtonReturn + 1 answers the second button, the "NO" of the first alert.
    platform::AlertResponder::scriptButton("Alert!!", platform::AlertFirstButtonReturn + 1);
    r.delegate->proceed(true);
    EXPECT_EQ(platform::AlertResponder::shownTitles(), std::vector<std::string>{"Alert!!"});
    EXPECT_FALSE(r.delegate->wipeThreadsRunning());
    EXPECT_EQ(r.io.writes, 0);
    EXPECT_EQ(r.terminations, 0);
}
