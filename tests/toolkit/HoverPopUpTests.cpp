/*
 * Checks that HoverPopUp hides its pop-up window at a periodic check unless the pointer is on its
 * box. SetUp scales time by 0.001 and shows the window; wait turns program seconds into real
 * seconds through the same scale before pumping events. Enter and Leave events on the box, or
 * mouseEntered and mouseExited, set the flag each check reads, and popUpClose hides the window at
 * once while the pending check still runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "Clock.h"
#include "HoverPopUp.h"
#include "TestEnvironment.h"

namespace {

// Time runs a thousand times faster: a 7-second check comes after 7 ms.
class HoverPopUpTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setTimeScale(0.001);
        popUp.setPopUpWindow(&window);
        popUp.setPopUpBox(&box);
        window.show();
    }
    // Program seconds, served on the event loop.
    static void wait(double seconds) { testenv::pumpFor(seconds * platform::Clock::timeScale()); }

    QWidget window;
    QWidget box;
    toolkit::HoverPopUp popUp;
};

TEST_F(HoverPopUpTest, UnhoveredPopUpHidesAtTheFirstCheck) {
    popUp.startChecking();
    EXPECT_TRUE(popUp.checkPending());
    EXPECT_TRUE(testenv::pumpUntil([&] { return !window.isVisible(); }));
    EXPECT_FALSE(popUp.checkPending());
}

TEST_F(HoverPopUpTest, HoverKeepsItUpUntilTheCheckAfterThePointerLeaves) {
    popUp.startChecking();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&box, &enter);
    EXPECT_TRUE(popUp.mouseHoverForPopUp());
    wait(20);  // checks at 7 and 14 seconds find the pointer on the box
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(popUp.checkPending());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    EXPECT_FALSE(popUp.mouseHoverForPopUp());
    EXPECT_TRUE(testenv::pumpUntil([&] { return !window.isVisible(); }));
}

TEST_F(HoverPopUpTest, CloseHidesAtOnceAndTheCheckStillComes) {
    popUp.startChecking();
    popUp.mouseEntered();
    popUp.popUpClose();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(popUp.checkPending());
    popUp.mouseExited();
    // The check ends once the pointer has left, even though the window was already hidden.
    EXPECT_TRUE(testenv::pumpUntil([&] { return !popUp.checkPending(); }));
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
