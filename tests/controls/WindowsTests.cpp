/*
 * Tests for the rounded frameless window and the popup window: the flags they force, the rounded
 * mask on the content view, dragging from the background, and key-window readiness.
 */
#include <QApplication>
#include <QMouseEvent>

#include "ControlsTestSupport.h"
#include "WindowPopup.h"
#include "roundWindow.h"

using namespace controls;

namespace {

TEST(RoundWindow, StaysBorderlessWhateverStyleIsAsked) {
    // Title and close hints are asked for, yet the window must still end up frameless.
    roundWindow window(QRect(100, 100, 300, 200), Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.isWindow());
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
}

TEST(RoundWindow, ContentViewIsRoundedAndClipped) {
    roundWindow window(QRect(0, 0, 300, 200));
    auto* content = new QWidget;
    window.setContentView(content);
    EXPECT_EQ(window.contentView(), content);
    EXPECT_EQ(content->parentWidget(), &window);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 300, 200));
    // The mask cuts only the rounded corners, so the corner pixels fall outside and the edge
    // midpoints fall inside.
    EXPECT_FALSE(content->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(content->mask().contains(QPoint(299, 199)));
    EXPECT_TRUE(content->mask().contains(QPoint(150, 100)));
    EXPECT_TRUE(content->mask().contains(QPoint(10, 0))) << "only the 10-point corners are cut";
    window.show();
    window.resize(400, 250);
    // A resize refits the content view and rebuilds its mask for the new size.
    EXPECT_EQ(content->geometry(), QRect(0, 0, 400, 250));
    EXPECT_TRUE(content->mask().contains(QPoint(350, 200)));
}

TEST(RoundWindow, BackgroundDragsTheWindow) {
    roundWindow window(QRect(100, 100, 300, 200));
    const QPoint start = window.frameGeometry().topLeft();
    auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, window.mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    // Moving the pointer by (30, 20) in global terms.
    const QPointF target = QPointF(window.mapToGlobal(QPointF(40, 30)));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), target, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    send(QEvent::MouseButtonRelease, QPointF(40, 30), Qt::NoButton);
    EXPECT_EQ(window.frameGeometry().topLeft(), start + QPoint(30, 20));
}

TEST(WindowPopup, CanAlwaysBecomeKey) {
    WindowPopup plain;
    WindowPopup tool(nullptr, Qt::Tool);
    EXPECT_TRUE(plain.canBecomeKeyWindow());
    EXPECT_TRUE(tool.canBecomeKeyWindow());
    EXPECT_TRUE(plain.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The popup may be activated when shown.
    EXPECT_FALSE(plain.testAttribute(Qt::WA_ShowWithoutActivating));
}

}  // namespace
