// The auto-quit alert: a sheet on the visible main window or a floating
// window, its countdown texts one program second apart, its close 61 seconds
// after it shows, and its answers (Go Ahead, Cancel, time-out) going to the
// handler once each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Alerts.h"
#include "ButtonSettingsSaved.h"
#include "Clock.h"
#include "QuitBrowsersAlert.h"

namespace {

using ostrelle::QuitBrowsersAlert;
using Answer = ostrelle::QuitBrowsersAlert::Answer;
using platform::AlertResponder;
using platform::Clock;

// Serves the main loop until `done` holds, with a cap of thirty real seconds
// that a loaded machine never reaches.
bool serveUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// Serves the main loop for `seconds` of program time.
void serveFor(double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * Clock::timeScale() * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// Keeps every countdown text shown, in order.
class RecordingAlert : public QuitBrowsersAlert {
public:
    using QuitBrowsersAlert::QuitBrowsersAlert;
    void updateTextFieldTimeToDismiss(const QString& text) override {
        texts.push_back(text.toStdString());
        QuitBrowsersAlert::updateTextFieldTimeToDismiss(text);
    }
    std::vector<std::string> texts;
};

class QuitBrowsersAlertTest : public testing::Test {
protected:
    void SetUp() override {
        mainWindow_ = std::make_unique<QWidget>();
        mainWindow_->resize(900, 600);
        alert_ = std::make_unique<RecordingAlert>(mainWindow_.get());
        QObject::connect(alert_.get(), &QuitBrowsersAlert::answered, [this](Answer answer) {
            answers_.push_back(answer);
            shownAtAnswer_.push_back(alert_->isShown());
        });
    }
    void TearDown() override {
        alert_.reset();
        mainWindow_.reset();
    }

    // Shows the alert with nobody pressing a button.
    void showUnanswered(const char* title) {
        AlertResponder::scriptButton(title, ostrelle::kQuitAlertNoPress);
        alert_->showSelfDismissWindow();
    }

    std::unique_ptr<QWidget> mainWindow_;
    std::unique_ptr<RecordingAlert> alert_;
    std::vector<Answer> answers_;
    std::vector<bool> shownAtAnswer_;
};

TEST_F(QuitBrowsersAlertTest, CountsDownFromSixtyAndClosesItselfSixtyOneSecondsAfterShowing) {
    // A second of program time is 20 real ms here.
    Clock::setTimeScale(0.02);
    QSignalSpy goAhead(alert_.get(), &QuitBrowsersAlert::goAheadChosen);
    QSignalSpy cancel(alert_.get(), &QuitBrowsersAlert::cancelChosen);
    alert_->setTimeToDismiss(ostrelle::kQuitAlertSeconds);
    showUnanswered(ostrelle::kQuitAlertWindowTitle);
    ASSERT_TRUE(alert_->isShown());
    EXPECT_EQ(alert_->textFieldTimeToDismiss()->text().toStdString(), "Auto Quitting in: 60 seconds");
    EXPECT_EQ(alert_->countdownRealIntervalMs(), 20);

    ASSERT_TRUE(serveUntil([&] { return !answers_.empty(); }));

    std::vector<std::string> expected = {"Auto Quitting in: 60 seconds"};
    for (int left = 59; left >= 2; --left) expected.push_back("Auto Quitting in: " + std::to_string(left) + " Seconds");
    expected.push_back("Auto Quitting in: 1 Second");
    expected.push_back("Auto Quitting in: 0 Second");
    EXPECT_EQ(alert_->texts, expected);
    // One step of a second per text after the first, and one more before it closes.
    EXPECT_EQ(answers_, std::vector<Answer>{Answer::TimedOut});
    EXPECT_EQ(shownAtAnswer_, std::vector<bool>{false});
    EXPECT_TRUE(goAhead.isEmpty() && cancel.isEmpty()) << "a time-out chooses neither button";
    EXPECT_FALSE(alert_->isShown());
    EXPECT_FALSE(alert_->windowSelfDismissForCancellingScanOrClean()->isVisible());
    EXPECT_TRUE(alert_->abortSelfDismissThread());
    EXPECT_EQ(alert_->timeToDismiss(), -1);

    // Nothing more happens after the close.
    serveFor(5);
    EXPECT_EQ(alert_->texts.size(), expected.size());
    EXPECT_EQ(answers_.size(), 1u);
}

TEST_F(QuitBrowsersAlertTest, ShortCountdownsKeepTheRuleOfTheirTexts) {
    Clock::setTimeScale(0.003);
    struct Case {
        int start;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {3, {"Auto Quitting in: 3 seconds", "Auto Quitting in: 2 Seconds", "Auto Quitting in: 1 Second",
             "Auto Quitting in: 0 Second"}},
        {1, {"Auto Quitting in: 1 seconds", "Auto Quitting in: 0 Second"}},
        {0, {"Auto Quitting in: 0 seconds"}},
        // Nothing left: it goes as soon as it has shown.
        {-1, {"Auto Quitting in: -1 seconds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        alert_->texts.clear();
        answers_.clear();
        alert_->setTimeToDismiss(c.start);
        const double shown = Clock::monotonicSeconds();
        showUnanswered(ostrelle::kQuitAlertWindowTitle);
        ASSERT_TRUE(serveUntil([&] { return !answers_.empty(); }));
        const double closed = Clock::monotonicSeconds();
        EXPECT_EQ(alert_->texts, c.texts);
        EXPECT_EQ(answers_, std::vector<Answer>{Answer::TimedOut});
        EXPECT_FALSE(alert_->isShown());
        if (c.start >= 0) {
            EXPECT_GE(closed - shown, (c.start + 1) * Clock::timeScale() - 0.001);
        }
    }
}

TEST_F(QuitBrowsersAlertTest, OverTheVisibleMainWindowItIsAWindowModalSheet) {
    mainWindow_->show();
    showUnanswered(ostrelle::kQuitAlertSheetTitle);
    QWidget* window = alert_->windowSelfDismissForCancellingScanOrClean();

    EXPECT_TRUE(alert_->isShown());
    EXPECT_TRUE(alert_->selfDismissWindowIsSheet());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), mainWindow_.get());
    EXPECT_EQ(window->windowType(), Qt::Sheet);
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert_->textFieldTitleSelfDismissDialog()->text().toStdString(), "Auto Quit Alert");
    EXPECT_EQ(alert_->buttonGoAheadScanOrCleanSelfDismissDialog()->title().toStdString(), "Cool, Go Ahead");
    EXPECT_EQ(alert_->buttonCancelScanOrCleanSelfDismissDialog()->title().toStdString(), "Cancel");
    EXPECT_EQ(AlertResponder::shownTitles(), std::vector<std::string>{"Auto Quit Alert"});

    // Closing it is no answer; the countdown stops where it was.
    Clock::setTimeScale(0.003);
    alert_->closeSelfDismissWindow();
    EXPECT_FALSE(alert_->isShown());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(alert_->selfDismissWindowIsSheet());  // kept after the close
    serveFor(5);
    EXPECT_EQ(alert_->timeToDismiss(), ostrelle::kQuitAlertSeconds);
    EXPECT_EQ(alert_->texts.size(), 1u);
    EXPECT_TRUE(answers_.empty());
}

TEST_F(QuitBrowsersAlertTest, WithTheMainWindowHiddenItFloatsCentredAboveOtherWindows) {
    showUnanswered(ostrelle::kQuitAlertWindowTitle);
    QWidget* window = alert_->windowSelfDismissForCancellingScanOrClean();

    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(alert_->selfDismissWindowIsSheet());
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(alert_->textFieldTitleSelfDismissDialog()->text().toStdString(), "Ostrelle - Auto Quit Alert");
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Within the window frame's few points.
    EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 8);
    alert_->closeSelfDismissWindow();

    // Shown again over the main window once that is visible: a sheet again.
    mainWindow_->show();
    showUnanswered(ostrelle::kQuitAlertSheetTitle);
    EXPECT_TRUE(alert_->selfDismissWindowIsSheet());
    EXPECT_EQ(window->parentWidget(), mainWindow_.get());
}

TEST_F(QuitBrowsersAlertTest, EachButtonAnswersOnceWhileTheAlertIsStillUpAndStopsTheCountdown) {
    Clock::setTimeScale(0.002);
    mainWindow_->show();
    struct Case {
        const char* what;
        int scripted;  // kQuitAlertNoPress: the test clicks instead
        std::function<void()> click;
        Answer answer;
    };
    const std::vector<Case> cases = {
        {"scripted Go Ahead", ostrelle::kQuitAlertGoAheadReturn, {}, Answer::GoAhead},
        {"scripted Cancel", ostrelle::kQuitAlertCancelReturn, {}, Answer::Cancel},
        {"Go Ahead clicked", ostrelle::kQuitAlertNoPress,
         [&] { alert_->buttonGoAheadScanOrCleanSelfDismissDialog()->click(); }, Answer::GoAhead},
        {"Cancel clicked", ostrelle::kQuitAlertNoPress,
         [&] { alert_->buttonCancelScanOrCleanSelfDismissDialog()->click(); }, Answer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers_.clear();
        shownAtAnswer_.clear();
        QSignalSpy goAhead(alert_.get(), &QuitBrowsersAlert::goAheadChosen);
        QSignalSpy cancel(alert_.get(), &QuitBrowsersAlert::cancelChosen);
        alert_->setTimeToDismiss(ostrelle::kQuitAlertSeconds);
        AlertResponder::scriptButton(ostrelle::kQuitAlertSheetTitle, c.scripted);
        alert_->showSelfDismissWindow();
        // A scripted press comes on a later turn of the main loop, as a person's would.
        EXPECT_TRUE(answers_.empty());
        if (c.click) c.click();
        ASSERT_TRUE(serveUntil([&] { return !answers_.empty(); }));
        EXPECT_EQ(answers_, std::vector<Answer>{c.answer});
        EXPECT_EQ(shownAtAnswer_, std::vector<bool>{true});
        // The button's own signal, once; never the other's.
        EXPECT_EQ(goAhead.size(), c.answer == Answer::GoAhead ? 1 : 0);
        EXPECT_EQ(cancel.size(), c.answer == Answer::Cancel ? 1 : 0);
        EXPECT_FALSE(alert_->isShown());
        EXPECT_FALSE(alert_->windowSelfDismissForCancellingScanOrClean()->isVisible());
        EXPECT_FALSE(alert_->buttonGoAheadScanOrCleanSelfDismissDialog()->hovering());

        // Past the countdown's end: no time-out follows the answer.
        const int left = alert_->timeToDismiss();
        serveFor(62);
        EXPECT_EQ(answers_.size(), 1u);
        EXPECT_EQ(alert_->timeToDismiss(), left);
    }
}

TEST_F(QuitBrowsersAlertTest, AHandlerMayCloseTheAlertItselfAndTheQuitFlowMayCancelAHiddenOne) {
    // As the program's Go Ahead does: quit, close, then carry on.
    int closesSeen = 0;
    QObject::disconnect(alert_.get(), &QuitBrowsersAlert::answered, nullptr, nullptr);
    QObject::connect(alert_.get(), &QuitBrowsersAlert::answered, [&](Answer answer) { answers_.push_back(answer); });
    QObject::connect(alert_.get(), &QuitBrowsersAlert::goAheadChosen, [&] {
        alert_->closeSelfDismissWindow();
        closesSeen += alert_->isShown() ? 0 : 1;
    });
    mainWindow_->show();
    showUnanswered(ostrelle::kQuitAlertSheetTitle);
    alert_->buttonGoAheadScanOrCleanSelfDismissDialogClicked();
    EXPECT_EQ(answers_, std::vector<Answer>{Answer::GoAhead});
    EXPECT_EQ(closesSeen, 1);
    EXPECT_FALSE(alert_->isShown());

    // The quit flow sends Cancel whether or not the alert shows.
    alert_->buttonCancelScanOrCleanSelfDismissDialogClicked();
    EXPECT_EQ(answers_, (std::vector<Answer>{Answer::GoAhead, Answer::Cancel}));
    EXPECT_FALSE(alert_->isShown());
}

TEST_F(QuitBrowsersAlertTest, AMainWindowThatGoesTakesTheSheetWithItAndTheAlertStillWorks) {
    Clock::setTimeScale(0.003);
    mainWindow_->show();
    showUnanswered(ostrelle::kQuitAlertSheetTitle);
    ASSERT_TRUE(alert_->isShown());
    mainWindow_.reset();
    // The drivers waiting for the alert to go are not kept waiting.
    EXPECT_FALSE(alert_->isShown());
    serveFor(62);
    EXPECT_TRUE(answers_.empty());

    // With no main window it floats, in a window made anew.
    alert_->setTimeToDismiss(2);
    showUnanswered(ostrelle::kQuitAlertWindowTitle);
    EXPECT_TRUE(alert_->windowSelfDismissForCancellingScanOrClean()->isVisible());
    EXPECT_FALSE(alert_->selfDismissWindowIsSheet());
    ASSERT_TRUE(serveUntil([&] { return !answers_.empty(); }));
    EXPECT_EQ(answers_, std::vector<Answer>{Answer::TimedOut});
}

}  // namespace
