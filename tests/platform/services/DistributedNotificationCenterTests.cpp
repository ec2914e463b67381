// Notifications between programs over a private session bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DistributedNotificationCenter.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

using platform::DistributedNotificationCenter;

// An observer fires only on an exact name, and on an exact object unless its object is empty.
TEST(DistributedNotificationCenter, ObserversTakeTheirNameAndObjectOnly) {
    testenv::PrivateBus bus;
    // PrivateBus leaves the address empty when it cannot start a daemon.
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon";
    // Two separate connections, so each notification has to cross the bus to arrive.
    DistributedNotificationCenter receiver(bus.address);
    DistributedNotificationCenter sender(bus.address);
    ASSERT_TRUE(receiver.isConnected());
    std::vector<std::string> received;
    ASSERT_TRUE(receiver.addObserver("cancel wipe", "cancel",
                                     [&](const std::string& name, const std::string& object) {
                                         received.push_back(name + "/" + object);
                                     }));
    ASSERT_TRUE(receiver.addObserver("any object", "", [&](const std::string& name, const std::string& object) {
        received.push_back(name + "/" + object);
    }));
    // A wrong object, and then a name longer than the observed one, must both be dropped. The
    // third and fourth posts are the only matches.
    EXPECT_TRUE(sender.postNotification("cancel wipe", "other"));
    EXPECT_TRUE(sender.postNotification("cancel wipes", "cancel"));
    EXPECT_TRUE(sender.postNotification("cancel wipe", "cancel"));
    EXPECT_TRUE(sender.postNotification("any object", "x"));
    ASSERT_TRUE(testenv::pumpUntil([&] { return received.size() >= 2; }));
    // After both matches arrive, keep pumping for 50 ms so that a wrongly delivered notification
    // has time to show up in the list.
    testenv::pumpFor(0.05);
    EXPECT_EQ(received, (std::vector<std::string>{"cancel wipe/cancel", "any object/x"}));
}

TEST(DistributedNotificationCenter, NoBusMeansNoObserverAndNoPost) {
    // The socket path does not exist in the scratch folder, so connecting fails.
    DistributedNotificationCenter center("unix:path=" + (testenv::scratch() / "none").string());
    EXPECT_FALSE(center.isConnected());
    // Without a connection, adding an observer and posting both fail instead of being queued.
    EXPECT_FALSE(center.addObserver("cancel wipe", "cancel", [](const std::string&, const std::string&) {}));
    EXPECT_FALSE(center.postNotification("cancel wipe", "cancel"));
    // matches is static and needs no connection: an empty observed object accepts any object, and
    // a different non-empty one is rejected.
    EXPECT_TRUE(DistributedNotificationCenter::matches("a", "", "a", "anything"));
    EXPECT_FALSE(DistributedNotificationCenter::matches("a", "b", "a", "c"));
}
