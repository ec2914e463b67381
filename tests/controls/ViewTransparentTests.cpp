#include "ViewTransparent.h"

#include <QApplication>
#include <QMouseEvent>
#include <memory>
#include <vector>

#include "ControlsTestSupport.h"
#include "NotificationCenter.h"

using controls::ViewTransparent;
using controlstest::colorNear;

namespace {

const QRect kContent(0, 0, 1012, 521);

// The start-up order: a hidden overlay first, its reports recorded.
class OverlayCounting : public ::testing::Test {
protected:
    void SetUp() override {
        ViewTransparent::setOverlayCountObserver([this](bool anyShown) { reports.push_back(anyShown); });
        dummy = std::make_unique<ViewTransparent>(kContent);
    }
    void TearDown() override {
        dialogs.clear();
        dummy.reset();
        ViewTransparent::setOverlayCountObserver({});
    }
    // The show operation's part: a new overlay for a dialog.
    ViewTransparent* show() {
        dialogs.push_back(std::make_unique<ViewTransparent>(kContent));
        return dialogs.back().get();
    }
    // The remove operation's part: post, then free.
    void remove(ViewTransparent* overlay) {
        overlay->postRemovedNotification();
        std::erase_if(dialogs, [overlay](const auto& d) { return d.get() == overlay; });
    }

    std::vector<bool> reports;
    std::unique_ptr<ViewTransparent> dummy;
    std::vector<std::unique_ptr<ViewTransparent>> dialogs;
};

TEST_F(OverlayCounting, HiddenOverlayCountsDialogsAndReportsEachChange) {
    EXPECT_EQ(dummy->viewsOverlaidCount(), 0);
    EXPECT_TRUE(reports.empty()) << "nothing is reported before the first dialog";
    EXPECT_EQ(ViewTransparent::reportingOverlay(), dummy.get());

    ViewTransparent* a = show();
    EXPECT_EQ(dummy->viewsOverlaidCount(), 1);
    EXPECT_EQ(a->viewsOverlaidCount(), 0) << "an overlay never counts its own arrival";

    ViewTransparent* b = show();
    EXPECT_EQ(dummy->viewsOverlaidCount(), 2);
    EXPECT_EQ(a->viewsOverlaidCount(), 1) << "A is covered by B";
    EXPECT_EQ(b->viewsOverlaidCount(), 0);

    remove(b);
    EXPECT_EQ(dummy->viewsOverlaidCount(), 1);
    EXPECT_EQ(a->viewsOverlaidCount(), 0) << "A is on top again";

    remove(a);
    EXPECT_EQ(dummy->viewsOverlaidCount(), 0);
    EXPECT_EQ(reports, (std::vector<bool>{true, true, true, false}));
}

TEST_F(OverlayCounting, OverlayIgnoresItsOwnRemovalNotice) {
    ViewTransparent* a = show();
    ViewTransparent* b = show();
    b->postRemovedNotification();  // B hears its own notice; A and the dummy count it down
    EXPECT_EQ(b->viewsOverlaidCount(), 0);
    EXPECT_EQ(a->viewsOverlaidCount(), 0);
    EXPECT_EQ(dummy->viewsOverlaidCount(), 1);
}

TEST_F(OverlayCounting, OutOfOrderRemovalNeverGoesBelowZero) {
    ViewTransparent* a = show();
    ViewTransparent* b = show();
    remove(a);  // the older dialog goes first
    EXPECT_EQ(dummy->viewsOverlaidCount(), 1);
    EXPECT_EQ(b->viewsOverlaidCount(), 0) << "B never counted A, so A's removal takes nothing from B";
    remove(b);
    EXPECT_EQ(dummy->viewsOverlaidCount(), 0);
    EXPECT_EQ(reports.back(), false);
}

TEST_F(OverlayCounting, RemovalOfAnUncountedOverlayIsIgnored) {
    ViewTransparent* a = show();
    ViewTransparent* b = show();
    // A counted B; B never counted A (A is older), so A's notice leaves B alone.
    a->postRemovedNotification();
    EXPECT_EQ(b->viewsOverlaidCount(), 0);
    // The same overlay posting twice takes one count only once.
    b->postRemovedNotification();
    b->postRemovedNotification();
    EXPECT_EQ(dummy->viewsOverlaidCount(), 0);
    // A notice from an object no overlay ever saw changes nothing.
    const int stranger = 0;
    platform::NotificationCenter::defaultCenter().post(ViewTransparent::kRemovedNotification, &stranger);
    ViewTransparent* c = show();
    EXPECT_EQ(dummy->viewsOverlaidCount(), 1);
    remove(c);
    EXPECT_EQ(dummy->viewsOverlaidCount(), 0);
}

TEST_F(OverlayCounting, FreedOverlayStopsObserving) {
    ViewTransparent* a = show();
    dialogs.clear();  // freed without its removal notice: it simply stops hearing
    (void)a;
    ViewTransparent* b = show();
    EXPECT_EQ(b->viewsOverlaidCount(), 0);
    EXPECT_EQ(dummy->viewsOverlaidCount(), 2);
}

TEST_F(OverlayCounting, OnlyTheFirstOverlayReports) {
    ViewTransparent* a = show();
    ASSERT_EQ(reports.size(), 1u);
    a->setviewsOverlaidCount(7);  // a plain accessor; A still does not report
    show();
    EXPECT_EQ(reports.size(), 2u) << "one report per notice, from the hidden overlay only";
    EXPECT_EQ(a->viewsOverlaidCount(), 8);
}

TEST(ViewTransparentLook, DimsWhatLiesBeneathByHalf) {
    ViewTransparent overlay(QRect(0, 0, 40, 30));
    const QImage image = controlstest::renderOn(overlay, Qt::white);
    EXPECT_TRUE(colorNear(image.pixelColor(0, 0), QColor(128, 128, 128), 2));
    EXPECT_TRUE(colorNear(image.pixelColor(39, 29), QColor(128, 128, 128), 2));
    EXPECT_TRUE(colorNear(image.pixelColor(20, 15), QColor(128, 128, 128), 2));
}

// A window content view that records the clicks that reach it.
class RecordingView : public QWidget {
public:
    int presses = 0, releases = 0, moves = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

TEST(ViewTransparentEvents, SwallowsPointerEventsAndTakesFocus) {
    RecordingView content;
    content.resize(200, 100);
    auto* overlay = new ViewTransparent(QRect(0, 0, 200, 100), &content);
    const QPointF at(50, 50);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, overlay->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &event);
        EXPECT_TRUE(event.isAccepted());
    }
    EXPECT_EQ(content.presses + content.releases + content.moves, 0) << "nothing reaches the view beneath";
    EXPECT_EQ(overlay->focusPolicy() & Qt::ClickFocus, Qt::ClickFocus);
}

}  // namespace
