#include "Threads.h"

#include "Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using platform::Clock;

namespace {

// Serves the main thread's events until `done` holds or a real-time limit passes.
bool pumpUntil(const std::function<bool()>& done, double limitSeconds = 30.0) {
    const double deadline = Clock::monotonicSeconds() + limitSeconds;
    while (!done()) {
        if (Clock::monotonicSeconds() > deadline) return false;
        Clock::runLoopSlice(0.002);
    }
    return true;
}

}  // namespace

TEST(Threads, MainThreadIsTheApplicationsOne) {
    EXPECT_TRUE(platform::isMainThread());
    bool onWorker = true;
    std::thread([&] { onWorker = platform::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(Threads, WaitingCallFromWorkerRunsOnMainBeforeReturning) {
    std::atomic<bool> finished{false};
    std::atomic<bool> ranOnMain{false};
    int seenByWorker = -1;
    int value = 0;  // written on the main thread, read by the worker after the call
    std::thread worker([&] {
        platform::performOnMainThread(
            [&] {
                ranOnMain = platform::isMainThread();
                value = 42;
            },
            true);
        seenByWorker = value;
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(seenByWorker, 42);
}

TEST(Threads, NonWaitingCallFromWorkerRunsLaterOnMain) {
    std::atomic<int> runs{0};
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] {
        platform::performOnMainThread(
            [&] {
                ranOnMain = platform::isMainThread();
                ++runs;
            },
            false);
    });
    // The worker returns while the main thread is busy joining it: the call
    // cannot have run yet.
    worker.join();
    EXPECT_EQ(runs.load(), 0);
    ASSERT_TRUE(pumpUntil([&] { return runs.load() > 0; }));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(ranOnMain);
}

TEST(Threads, CallOnMainRunsAtOnceEitherWay) {
    for (bool wait : {true, false}) {
        int runs = 0;
        platform::performOnMainThread([&] { ++runs; }, wait);
        EXPECT_EQ(runs, 1) << "wait=" << wait;
    }
}

TEST(Threads, NonWaitingCallsKeepTheirOrder) {
    std::vector<int> order;  // touched on the main thread only
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) platform::performOnMainThread([&order, i] { order.push_back(i); }, false);
    });
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 20; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

TEST(Threads, DispatchAsyncMainIsQueuedEvenFromMain) {
    std::string trace;
    platform::dispatchAsyncMain([&] { trace += "a"; });
    platform::dispatchAsyncMain([&] { trace += "b"; });
    trace += "now,";
    ASSERT_TRUE(pumpUntil([&] { return trace.size() == 6; }));
    EXPECT_EQ(trace, "now,ab");
}

TEST(Threads, DetachedThreadRunsOffMain) {
    std::atomic<bool> done{false};
    std::atomic<bool> onMain{true};
    platform::detachThread([&] {
        onMain = platform::isMainThread();
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMain);
}

TEST(Threads, WorkersMayCallMainFromManyThreadsAtOnce) {
    std::atomic<int> finished{0};
    int total = 0;  // main thread only
    std::vector<std::thread> workers;
    for (int i = 0; i < 6; ++i)
        workers.emplace_back([&] {
            for (int j = 0; j < 10; ++j) platform::performOnMainThread([&] { ++total; }, true);
            ++finished;
        });
    ASSERT_TRUE(pumpUntil([&] { return finished.load() == 6; }));
    for (auto& w : workers) w.join();
    EXPECT_EQ(total, 60);
}

// ---- the waiting call that gives up

// The main thread holds (it serves nothing) while a worker waits on it; the
// give-up flag ends the wait, and the abandoned work never runs, not even once
// the main thread serves its queue again. The flag comes at different points
// of the worker's call: before it queued the work and after.
TEST(Threads, GivenUpCallReturnsFalseAndItsWorkNeverRuns) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> giveUp{false};
        std::atomic<bool> calling{false};
        std::atomic<int> runs{0};
        int onWorkersStack = 0;
        bool answered = true;
        std::thread worker([&] {
            calling = true;
            answered = platform::performOnMainThreadUnlessGivenUp(
                [&] {
                    ++runs;
                    onWorkersStack = 1;
                },
                giveUp);
        });
        while (!calling.load()) std::this_thread::yield();
        for (int spin = 0; spin < round * 50; ++spin) std::this_thread::yield();
        platform::giveUpWaitingCalls(giveUp);
        worker.join();
        EXPECT_FALSE(answered);
        // Whatever was queued is served now, and finds its call abandoned.
        Clock::runLoopSlice(0);
        EXPECT_EQ(runs.load(), 0);
        EXPECT_EQ(onWorkersStack, 0);
    }
}

TEST(Threads, ServedCallRunsOnMainAndReturnsTrue) {
    std::atomic<bool> giveUp{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> ranOnMain{false};
    bool answered = false;
    int seenByWorker = 0;
    std::thread worker([&] {
        int value = 0;
        answered = platform::performOnMainThreadUnlessGivenUp(
            [&] {
                ranOnMain = platform::isMainThread();
                value = 7;
            },
            giveUp);
        seenByWorker = value;
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(seenByWorker, 7);
}

// Once the main thread has taken the work up, a give-up no longer ends the
// wait: the work may use the worker's stack until its very end.
TEST(Threads, WorkTakenUpBeforeTheGiveUpIsWaitedFor) {
    std::atomic<bool> giveUp{false};
    std::atomic<bool> finished{false};
    bool answered = false;
    std::string seenByWorker;
    std::thread worker([&] {
        std::string text;
        answered = platform::performOnMainThreadUnlessGivenUp(
            [&] {
                giveUp = true;
                text = "written after the give-up";
            },
            giveUp);
        seenByWorker = text;
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(seenByWorker, "written after the give-up");
}

TEST(Threads, GivingUpCallOnMainRunsAtOnceUnlessGivenUpAlready) {
    for (bool given : {false, true}) {
        std::atomic<bool> giveUp{given};
        int runs = 0;
        EXPECT_EQ(platform::performOnMainThreadUnlessGivenUp([&] { ++runs; }, giveUp), !given);
        EXPECT_EQ(runs, given ? 0 : 1) << "given up: " << given;
    }
}
