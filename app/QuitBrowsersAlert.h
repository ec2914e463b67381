#pragma once
// The auto-quit alert: before a scan or a clean works on the browsers' data,
// it tells the user that the running browsers are about to be quit, with a
// countdown, a "Cool, Go Ahead" and a "Cancel" button. Over a visible main
// window it is a sheet on that window (window-modal, not blocking the caller);
// with the main window hidden it floats centred on the screen above other
// windows. It closes by itself when its countdown runs out.
//
// The alert only decides; others act on its answer, which it tells by
// `answered` and, for the two buttons, by goAheadChosen or cancelChosen:
//   GoAhead   the controller quits the browsers (Safari, Google Chrome, Opera,
//             Firefox), brings the main window forward, closes the alert and
//             brings the main window forward again;
//   Cancel    the running scan or clean leaves the "Internet Issues"
//             category out; nothing is quit;
//   TimedOut  nothing to do: the scan or clean goes on, quitting each browser
//             before its items.
// For the two buttons the signals come while the alert is still up (so Go
// Ahead's quits happen with the alert shown), and the alert closes after them
// unless a receiver closed it itself. A time-out closes the alert first and
// then tells. No receiver may destroy the alert.
//
// Its countdown runs on the program clock: from "Auto Quitting in: 60 seconds"
// one second apart down to "... 0 Second", closing one second after that.
//
// With scripted dialogs (tests) the alert asks the alert responder for an
// answer by its title as it is shown: kQuitAlertGoAheadReturn or
// kQuitAlertCancelReturn presses that button on a later turn of the main loop;
// any other code (kQuitAlertNoPress) presses nothing and the countdown runs
// out. An unscripted alert is reported to the responder's handler like any
// other dialog, then counts down.
//
// Main thread only, except isShown(), timeToDismiss() and setTimeToDismiss(),
// which the scan and clean threads may call.
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

#include "Alerts.h"
#include "Clock.h"
#include "QuitAlertState.h"

class QLabel;
class QWidget;

namespace controls {
class ButtonSettingsSaved;
}

namespace ostrelle {

// The alert's title on a sheet and as a floating window.
inline constexpr const char* kQuitAlertSheetTitle = "Auto Quit Alert";
inline constexpr const char* kQuitAlertWindowTitle = "Ostrelle - Auto Quit Alert";
inline constexpr const char* kQuitAlertGoAheadTitle = "Cool, Go Ahead";
inline constexpr const char* kQuitAlertCancelTitle = "Cancel";
// What the scan and clean entry points set the countdown to.
inline constexpr int kQuitAlertSeconds = 60;
// Scripted answers: the first button is Go Ahead, the second Cancel; any
// other code is no press at all.
inline constexpr int kQuitAlertGoAheadReturn = platform::AlertFirstButtonReturn;
inline constexpr int kQuitAlertCancelReturn = platform::AlertFirstButtonReturn + 1;
inline constexpr int kQuitAlertNoPress = 0;

class QuitBrowsersAlert : public QObject, public QuitAlertState {
    Q_OBJECT

public:
    enum class Answer { GoAhead, Cancel, TimedOut };

    // `mainWindow` is the window the alert becomes a sheet of while it is
    // visible; it may go away before the alert does.
    explicit QuitBrowsersAlert(QWidget* mainWindow);
    virtual ~QuitBrowsersAlert();
    QuitBrowsersAlert(const QuitBrowsersAlert&) = delete;
    QuitBrowsersAlert& operator=(const QuitBrowsersAlert&) = delete;

    // showSelfDismissWindow: shows the alert as a sheet or floating, then
    // starts the countdown from timeToDismiss().
    void showSelfDismissWindow();
    // closeSelfDismissWindow: hides the alert (a sheet gives the main window
    // back its focus), stops the countdown and clears the buttons' hover look.
    // Closing a hidden alert only does the last two.
    void closeSelfDismissWindow();
    // The two buttons' actions; the quit flow sends Cancel without a press,
    // and the answer goes to the handler whether or not the alert shows.
    void buttonGoAheadScanOrCleanSelfDismissDialogClicked();
    void buttonCancelScanOrCleanSelfDismissDialogClicked();
    // Cancel, as the quit asks for it: only while the alert shows.
    void cancelIfShown();
    // Puts a text into the countdown field; every countdown text goes
    // through here.
    virtual void updateTextFieldTimeToDismiss(const QString& text);

    // The seconds left. The scan and clean entry points set it (to
    // kQuitAlertSeconds); the countdown counts it down and never resets it.
    int timeToDismiss() const { return timeToDismiss_.load(); }
    void setTimeToDismiss(int seconds) { timeToDismiss_.store(seconds); }
    // A scan or a clean starts: the countdown is set to kQuitAlertSeconds.
    void arm() { setTimeToDismiss(kQuitAlertSeconds); }

    // The alert window is up (any thread: the drivers poll it while they wait).
    bool isShown() const override { return shown_.load(); }
    // selfDismissWindowIsSheet: it was last shown as a sheet; kept after it closes.
    bool selfDismissWindowIsSheet() const { return isSheet_; }
    // abortSelfDismissThread: the countdown has been told to stop.
    bool abortSelfDismissThread() const { return abort_.load(); }
    // The real milliseconds between two steps of the countdown as last started.
    int countdownRealIntervalMs() const { return countdownTimer_ ? countdownTimer_->realIntervalMs() : 0; }

    // The countdown's texts: the first one shown, and those of each second after.
    static QString firstCountdownText(int seconds);
    static QString countdownText(int seconds);

    // The window and its fields (made on first use; remade should the main
    // window take them down with it).
    QWidget* windowSelfDismissForCancellingScanOrClean();
    QLabel* textFieldTitleSelfDismissDialog();
    QLabel* textFieldTimeToDismiss();
    controls::ButtonSettingsSaved* buttonGoAheadScanOrCleanSelfDismissDialog();
    controls::ButtonSettingsSaved* buttonCancelScanOrCleanSelfDismissDialog();

signals:
    // A button was pressed (the two specific signals first), or the
    // countdown ran out.
    void goAheadChosen();
    void cancelChosen();
    void answered(ostrelle::QuitBrowsersAlert::Answer answer);

private:
    void ensureWindow();
    // startTimerThread: clears the stop flag and starts counting down.
    void startTimerThread();
    // One second of the countdown.
    void countdownTick();
    void stopCountdown();
    void timeOut();
    void applyScriptedAnswer(const std::string& title);
    void answer(Answer value);

    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> window_;
    QLabel* title_ = nullptr;
    QLabel* countdown_ = nullptr;
    controls::ButtonSettingsSaved* goAhead_ = nullptr;
    controls::ButtonSettingsSaved* cancel_ = nullptr;

    std::atomic<int> timeToDismiss_{kQuitAlertSeconds};
    std::atomic<bool> shown_{false};
    std::atomic<bool> abort_{true};
    bool isSheet_ = false;
    std::unique_ptr<platform::Timer> countdownTimer_;
    std::unique_ptr<platform::Timer> frontTimer_;
    // Each showing's own token: work queued for a later turn of the main loop
    // (a scripted press, an at-once close) applies only to the showing that
    // queued it, and only while this alert lives.
    std::shared_ptr<int> showing_;
};

}  // namespace ostrelle
