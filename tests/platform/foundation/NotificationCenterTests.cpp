/*
 * Checks NotificationCenter: addObserver registers a handler for a name and a sender (nullptr
 * matches any sender) and returns a token; post calls the matching handlers on the posting thread,
 * in the order they were added, before it returns; removeObserver drops a handler by token.
 * Several tests check re-entrancy: handlers that remove or add observers, post again, or wait on
 * another thread that uses the centre. The last test checks that exact counts hold under
 * concurrent posting and registration.
 */
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;

namespace {

// Each test gets a fresh centre; senderA and senderB serve only as distinct addresses to post
// from.
class NotificationCenterTest : public testing::Test {
protected:
    NotificationCenter center;
    int senderA = 0;
    int senderB = 0;
};

}  // namespace

TEST_F(NotificationCenterTest, DefaultCenterIsOneInstance) {
    // defaultCenter returns the same object on every call.
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

TEST_F(NotificationCenterTest, FiltersByNameAndSender) {
    int anyRefresh = 0, fromA = 0, fromB = 0, anyQuit = 0;
    center.addObserver("Refresh", nullptr, [&](const Notification&) { ++anyRefresh; });
    center.addObserver("Refresh", &senderA, [&](const Notification&) { ++fromA; });
    center.addObserver("Refresh", &senderB, [&](const Notification&) { ++fromB; });
    center.addObserver("Quit", nullptr, [&](const Notification&) { ++anyQuit; });

    struct Case {
        const char* name;
        const void* object;
        int anyRefresh, fromA, fromB, anyQuit;
    };
    const Case cases[] = {
        {"Refresh", &senderA, 1, 1, 0, 0},
        {"Refresh", &senderB, 1, 0, 1, 0},
        {"Refresh", nullptr, 1, 0, 0, 0},  // no sender: only the "any sender" observers
        {"Quit", &senderA, 0, 0, 0, 1},
        {"refresh", &senderA, 0, 0, 0, 0},  // names are case-sensitive
        {"Other", nullptr, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The observers stay registered across cases, so counters are reset before each post.
        anyRefresh = fromA = fromB = anyQuit = 0;
        center.post(c.name, c.object);
        EXPECT_EQ(anyRefresh, c.anyRefresh) << c.name;
        EXPECT_EQ(fromA, c.fromA) << c.name;
        EXPECT_EQ(fromB, c.fromB) << c.name;
        EXPECT_EQ(anyQuit, c.anyQuit) << c.name;
    }
}

TEST_F(NotificationCenterTest, DeliversNotificationSynchronouslyInOrder) {
    std::vector<std::string> trace;
    std::thread::id deliveredOn;
    center.addObserver("Done", nullptr, [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        // std::any_cast throws unless the stored value is exactly std::string, which is why the
        // value below is built as std::string rather than left as a literal.
        trace.push_back("first:" + std::any_cast<std::string>(n.userInfo.at("path")));
        EXPECT_EQ(n.object, &senderA);
    });
    center.addObserver("Done", nullptr, [&](const Notification&) { trace.push_back("second"); });
    Notification n{"Done", &senderA, {{"path", std::string("/tmp/x")}}};
    center.post(n);
    trace.push_back("after");
    // Both handlers, in the order added, run before post returns.
    EXPECT_EQ(trace, (std::vector<std::string>{"first:/tmp/x", "second", "after"}));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST_F(NotificationCenterTest, RemovedObserverHearsNothing) {
    int heard = 0;
    auto token = center.addObserver("N", nullptr, [&](const Notification&) { ++heard; });
    center.removeObserver(token);
    // Removal is by token, so repeated or unknown tokens only find nothing to remove.
    center.removeObserver(token);   // twice is harmless
    center.removeObserver(123456);  // so is a token never given
    center.post("N", nullptr);
    EXPECT_EQ(heard, 0);
}

TEST_F(NotificationCenterTest, ObserverMayRemoveItselfDuringDelivery) {
    int heard = 0;
    NotificationCenter::Token self = 0;
    // The lambda captures self by reference, so at call time it sees the token assigned when
    // addObserver returned.
    self = center.addObserver("N", nullptr, [&](const Notification&) {
        ++heard;
        center.removeObserver(self);
    });
    center.post("N", nullptr);
    center.post("N", nullptr);
    EXPECT_EQ(heard, 1);
}

TEST_F(NotificationCenterTest, ObserverRemovedBeforeItsTurnIsNotCalled) {
    std::vector<std::string> trace;
    NotificationCenter::Token later = 0, earlier = 0;
    earlier = center.addObserver("N", nullptr, [&](const Notification&) { trace.push_back("earlier"); });
    center.addObserver("N", nullptr, [&](const Notification&) {
        trace.push_back("remover");
        center.removeObserver(later);
        center.removeObserver(earlier);  // already called in this post
    });
    later = center.addObserver("N", nullptr, [&](const Notification&) { trace.push_back("later"); });
    center.post("N", nullptr);
    // Removing later during the post keeps it from being called in that same post; earlier had
    // already run.
    EXPECT_EQ(trace, (std::vector<std::string>{"earlier", "remover"}));
    trace.clear();
    center.post("N", nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"remover"}));
}

TEST_F(NotificationCenterTest, ObserverAddedDuringDeliveryHearsTheNextPost) {
    int added = 0;
    bool once = false;
    center.addObserver("N", nullptr, [&](const Notification&) {
        if (once) return;
        once = true;
        center.addObserver("N", nullptr, [&](const Notification&) { ++added; });
    });
    center.post("N", nullptr);
    // An observer added during a post is not called by that post.
    EXPECT_EQ(added, 0);
    center.post("N", nullptr);
    EXPECT_EQ(added, 1);
}

TEST_F(NotificationCenterTest, HandlerMayPostAgain) {
    std::vector<std::string> trace;
    center.addObserver("Outer", nullptr, [&](const Notification&) {
        trace.push_back("outer");
        center.post("Inner", nullptr);
    });
    center.addObserver("Inner", nullptr, [&](const Notification&) { trace.push_back("inner"); });
    center.post("Outer", nullptr);
    // The nested post delivers "Inner" before the outer handler returns.
    EXPECT_EQ(trace, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(NotificationCenterTest, HandlerMayWaitForAnotherThreadThatPosts) {
    // Handlers run outside the lock: a handler that waits for a thread using
    // the same centre must not deadlock.
    std::atomic<int> innerHeard{0};
    center.addObserver("Inner", nullptr, [&](const Notification&) { ++innerHeard; });
    center.addObserver("Outer", nullptr, [&](const Notification&) {
        // join blocks the handler until the thread has posted and added an observer; if the centre
        // held its lock while running handlers, that thread would wait forever.
        std::thread([&] {
            center.post("Inner", nullptr);
            center.addObserver("Other", nullptr, [](const Notification&) {});
        }).join();
    });
    center.post("Outer", nullptr);
    EXPECT_EQ(innerHeard.load(), 1);
}

TEST_F(NotificationCenterTest, SafeFromManyThreads) {
    std::atomic<int> heard{0};
    center.addObserver("N", nullptr, [&](const Notification&) { ++heard; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 500; ++j) center.post("N", nullptr);
        });
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 500; ++j) {
                auto token = center.addObserver("M", nullptr, [](const Notification&) {});
                center.post("M", nullptr);
                center.removeObserver(token);
            }
        });
    for (auto& t : threads) t.join();
    // 4 posting threads times 500 posts each; the other 4 threads add, post and remove "M"
    // observers meanwhile, and none of that may lose or duplicate an "N" delivery.
    EXPECT_EQ(heard.load(), 2000);
}
