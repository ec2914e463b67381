// A tool core's workers and their teardown: the waits of a worker for the
// main thread are given up and the thread joined with no turn of the main
// loop, whichever tool core owns the worker.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include "Clock.h"
#include "ExtensionsManager.h"
#include "FakeDeletionFrontDoor.h"
#include "IPhotoPanel.h"
#include "MailCleaner.h"
#include "Paths.h"
#include "TestEnvironment.h"
#include "Threads.h"
#include "WorkerThreads.h"
#include "ToolsPanel.h"
#include "ToolsTestSupport.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

// Set by an event posted to the main loop: run only when the loop turns.
struct Marker {
    std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
    Marker() {
        platform::dispatchAsyncMain([ran = ran] { *ran = true; });
    }
    bool hasRun() const { return ran->load(); }
};

TEST(ToolWorkers, ServedWhileAliveAndGivenUpAtTeardownWithoutTurningTheLoop) {
    auto workers = std::make_unique<platform::WorkerThreads>();
    // While the loop turns, a worker's call runs on the main thread and a
    // post arrives.
    std::atomic<bool> served{false}, ranOnMain{false}, posted{false};
    workers->start([&] {
        served = workers->onMain([&] { ranOnMain = platform::isMainThread(); });
        workers->post([&] { posted = true; });
    });
    ASSERT_TRUE(testenv::pumpUntil([&] { return posted.load() && !workers->running(); }));
    EXPECT_TRUE(served);
    EXPECT_TRUE(ranOnMain);

    // A worker whose call waits on the main thread, which serves nothing
    // from here on: teardown gives the call up and joins.
    std::atomic<bool> calledBack{false}, answered{true}, postedLate{false};
    workers->start([&] {
        answered = workers->onMain([&] { calledBack = true; });
        workers->post([&] { postedLate = true; });
    });
    const Marker marker;
    workers->tearDown();
    EXPECT_FALSE(marker.hasRun()) << "teardown served no event";
    EXPECT_FALSE(workers->running());
    EXPECT_FALSE(answered) << "the worker was told its call did not run";
    EXPECT_TRUE(workers->stopping());
    // Nothing starts once torn down.
    std::atomic<bool> startedLate{false};
    workers->start([&] { startedLate = true; });
    EXPECT_FALSE(workers->running());

    // The loop turns again: the marker comes, the given-up call and the
    // post never do, not even once the object is gone.
    workers.reset();
    testenv::pumpFor(0.05);
    EXPECT_TRUE(marker.hasRun());
    EXPECT_FALSE(calledBack);
    EXPECT_FALSE(postedLate);
    EXPECT_FALSE(startedLate);
}

// Each tool core with a worker busy as the controller goes: held waiting for
// the main thread (or, the memory freeing, for the helper tool), the worker
// is stopped and joined by shutDown() while the main loop serves nothing.
TEST(ToolCoreTeardown, ShutDownJoinsABusyWorkerWithoutTurningTheLoop) {
    // The freeing polls the helper on the program clock: short polls.
    platform::Clock::setTimeScale(0.001);
    fs::create_directories(testenv::home() / "Pictures" / "iPhoto Library");
    // No running program is found (the iPhoto scan asks).
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    struct Core {
        const char* name;
        // Starts the core's worker, held where the core's own work puts it;
        // returns shutDown() and the core's "a worker runs".
        std::function<std::pair<std::function<void()>, std::function<bool()>>()> startBusy;
    };
    std::shared_ptr<void> keep;
    const Core cores[] = {
        {"the system tools' memory freeing",
         [&] {
             toolstest::writeMeminfo(3000, 1000);
             auto h = std::make_shared<toolstest::Harness>();
             keep = h;
             h->deletion.helperRunning = true;
             auto reached = std::make_shared<std::promise<void>>();
             h->deletion.onFreeRAM = [reached] { reached->set_value(); };
             h->tools->buttonSystemMemoryClicked();
             // The freeing has asked the helper and waits for it to finish.
             reached->get_future().wait();
             return std::make_pair(std::function<void()>([h] { h->tools->shutDown(); }),
                                   std::function<bool()>([h] { return h->tools->threadsRunning(); }));
         }},
        {"the mail search",
         [&] {
             auto cleaner = std::make_shared<MailCleaner>();
             keep = cleaner;
             cleaner->setUp(nullptr);
             cleaner->mailClicked();
             return std::make_pair(std::function<void()>([cleaner] { cleaner->shutDown(); }),
                                   std::function<bool()>([cleaner] { return cleaner->searching(); }));
         }},
        {"the mail clean, held in a removal until the deletions are stopped",
         [&] {
             testenv::writeFile(platform::userLibraryDirectory() / "Mail" / "held.pdf", "p");
             struct Held {
                 testenv::FakeDeletionFrontDoor deletion;
                 MailCleaner cleaner;
             };
             auto h = std::make_shared<Held>();
             keep = h;
             auto reached = std::make_shared<std::promise<void>>();
             auto stop = std::make_shared<std::promise<void>>();
             h->deletion.onStop = [stop] { stop->set_value(); };
             h->deletion.remove = [reached, stopped = stop->get_future().share()](const std::vector<std::string>&) {
                 reached->set_value();
                 // One asked on the main thread is not held: nothing would stop it.
                 if (!platform::isMainThread()) stopped.wait();
             };
             h->cleaner.setUp(&h->deletion);
             h->cleaner.mailClicked();
             EXPECT_TRUE(testenv::pumpUntil([h] { return h->cleaner.model().loaded() && !h->cleaner.searching(); }));
             h->cleaner.kindsBoxClicked(CheckState::On);
             h->cleaner.cleanSelectedMail();
             reached->get_future().wait();
             return std::make_pair(std::function<void()>([h] { h->cleaner.shutDown(); }),
                                   std::function<bool()>([h] { return h->cleaner.searching(); }));
         }},
        {"the extensions scan",
         [&] {
             auto manager = std::make_shared<ExtensionsManager>();
             keep = manager;
             manager->setUp({});
             manager->buttonExtScanClicked();
             return std::make_pair(std::function<void()>([manager] { manager->shutDown(); }),
                                   std::function<bool()>([manager] { return manager->running(); }));
         }},
        {"the iPhoto scan",
         [&] {
             auto panel = std::make_shared<IPhotoPanel>();
             keep = panel;
             panel->setUp({});
             panel->buttonMainIPhotoClicked();
             return std::make_pair(std::function<void()>([panel] { panel->shutDown(); }),
                                   std::function<bool()>([panel] { return panel->threadsRunning(); }));
         }},
    };
    for (const Core& core : cores) {
        SCOPED_TRACE(core.name);
        const auto [shutDown, running] = core.startBusy();
        ASSERT_TRUE(running()) << "the worker is under way";
        const Marker marker;
        shutDown();
        EXPECT_FALSE(marker.hasRun()) << "shutDown served no event";
        EXPECT_FALSE(running()) << "the worker was joined";
        keep.reset();
        testenv::pumpFor(0.02);
        EXPECT_TRUE(marker.hasRun());
    }
    platform::Workspace::setProcRoot("/proc");
}

// The Tools page's panel goes while its refresh of the last-used texts is
// held half-way, waiting for the main thread to take its second text: the
// panel's going gives the wait up and joins the thread with no turn of the
// main loop, and no text of that refresh lands afterwards.
TEST(ToolCoreTeardown, TheToolsPanelGoingJoinsARefreshHeldHalfWay) {
    auto panel = std::make_unique<ToolsPanel>();
    // The texts as a page would show them, by the tools' refresh order.
    QObject page;
    std::array<QString, 6> fields;
    QObject::connect(panel.get(), &ToolsPanel::usedTimeChanged, &page, [&fields](int tag, const QString& text) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (ToolsPanel::kStampedTools[i] == tag) fields[i] = text;
    });
    panel->refreshToolUsedTimes();
    // The main thread takes the worker's calls one posted batch at a time: a
    // call posted while a batch is served waits for the next batch. So the
    // first text lands, and the worker waits to hand over the second.
    const double end = testenv::realSeconds() + 30.0;
    while (fields[0].isEmpty() && testenv::realSeconds() < end)
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    ASSERT_EQ(fields[0], "Not Used");
    EXPECT_EQ(fields[1], "");
    EXPECT_TRUE(panel->refreshRunning());

    const Marker marker;
    panel.reset();
    EXPECT_FALSE(marker.hasRun()) << "the panel's going served no event";
    testenv::pumpFor(0.05);
    EXPECT_TRUE(marker.hasRun());
    for (size_t i = 1; i < fields.size(); ++i) EXPECT_EQ(fields[i].toStdString(), "") << "text " << i;
}

// A worker asleep on the program clock wakes as its core goes: a memory
// freeing that waits for a busy helper tool, in polls that last hours of real
// time here, still lets the system tools go at once.
TEST(ToolCoreTeardown, AWorkerAsleepOnTheProgramClockWakesAsItsCoreGoes) {
    toolstest::writeMeminfo(3000, 1000);
    toolstest::Harness h;
    h.deletion.helperRunning = true;
    std::promise<void> reached;
    h.deletion.onFreeRAM = [&reached] { reached.set_value(); };
    platform::Clock::setTimeScale(1e4);
    h.tools->buttonSystemMemoryClicked();
    // The freeing has asked the helper and polls it from now on.
    reached.get_future().wait();
    h.tools->shutDown();
    EXPECT_FALSE(h.tools->threadsRunning());
    platform::Clock::setTimeScale(1.0);
}

}  // namespace
