/*
 * Builds the auto-quit alert window on first use and rebuilds it if the main window takes it down.
 * It shows the window as a sheet or as a floating window, then counts timeToDismiss_ down on a
 * one-second timer until it times out. A button press or a time-out stops the countdown, emits the
 * answer and hides the window. A fresh showing_ token for each showing keeps work queued on the
 * main loop from touching a later showing or a destroyed alert.
 */
#include "QuitBrowsersAlert.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <optional>
#include <utility>

#include "ButtonSettingsSaved.h"
#include "Drawing.h"
#include "Threads.h"
#include "ViewSettingsSaved.h"

namespace ostrelle {

namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 150;
// The alert is raised once more this long after it shows, in case the
// desktop kept another program in front meanwhile.
constexpr double kBringToFrontDelay = 1.0;

// The alert's window. Only its buttons or its countdown take it down: a close
// asked by the window manager is refused. It tells its owner when it goes
// (the main window takes a sheet down with it).
class AlertWindow : public QWidget {
public:
    std::function<void()> onDestroyed;

    ~AlertWindow() override {
        if (onDestroyed) onDestroyed();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // Closes from the window system arrive as spontaneous events and are refused; close()
        // called in code is not spontaneous and goes through.
        if (event->spontaneous())
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

}  // namespace

QuitBrowsersAlert::QuitBrowsersAlert(QWidget* mainWindow) : mainWindow_(mainWindow) {}

QuitBrowsersAlert::~QuitBrowsersAlert() {
    countdownTimer_.reset();
    frontTimer_.reset();
    showing_.reset();
    if (window_) {
        // Cleared first so that deleting the window does not call back into an alert that is being
        // destroyed.
        static_cast<AlertWindow*>(window_.data())->onDestroyed = nullptr;
        delete window_.data();
    }
}

QString QuitBrowsersAlert::firstCountdownText(int seconds) {
    return QStringLiteral("Auto Quitting in: %1 seconds").arg(seconds);
}

// Singular below 2: 5 gives "5 Seconds", while 1 and 0 give "1 Second" and "0 Second". The first
// text is always plural.
QString QuitBrowsersAlert::countdownText(int seconds) {
    return seconds < 2 ? QStringLiteral("Auto Quitting in: %1 Second").arg(seconds)
                       : QStringLiteral("Auto Quitting in: %1 Seconds").arg(seconds);
}

void QuitBrowsersAlert::ensureWindow() {
    // window_ is a QPointer, so it is null again once the window is deleted, for example together
    // with the main window it was a sheet of; the next call rebuilds everything.
    if (window_) return;
    auto* window = new AlertWindow;
    window->setFixedSize(kWidth, kHeight);
    window->onDestroyed = [this] {
        // Gone with the main window: nothing is shown any more.
        stopCountdown();
        shown_.store(false);
        // The labels and buttons died with their window; the next ensureWindow recreates them.
        title_ = countdown_ = nullptr;
        goAhead_ = cancel_ = nullptr;
    };

    auto* background = new controls::ViewSettingsSaved(window);
    background->setGeometry(0, 0, kWidth, kHeight);

    title_ = new QLabel(background);
    title_->setGeometry(12, 1, kWidth - 24, 25);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(controls::systemFont(13, true));
    controls::setTextColor(title_, Qt::white);

    countdown_ = new QLabel(background);
    // Fills the band from y 36 to 98 (150 - 36 - 52 = 62 tall), above the buttons.
    countdown_->setGeometry(12, 36, kWidth - 24, kHeight - 36 - 52);
    countdown_->setAlignment(Qt::AlignCenter);
    countdown_->setFont(controls::systemFont(15));
    controls::setTextColor(countdown_, Qt::black);

    // 150 - 46 + 10 = 114, so the 26-high buttons end at 140.
    const int buttonTop = kHeight - 46 + 10;
    goAhead_ = new controls::ButtonSettingsSaved(background);
    goAhead_->setTitle(QString::fromUtf8(kQuitAlertGoAheadTitle));
    goAhead_->setText(QString::fromUtf8(kQuitAlertGoAheadTitle));
    goAhead_->setGeometry(kWidth / 2 - 10 - 120, buttonTop, 120, 26);
    cancel_ = new controls::ButtonSettingsSaved(background);
    cancel_->setTitle(QString::fromUtf8(kQuitAlertCancelTitle));
    cancel_->setText(QString::fromUtf8(kQuitAlertCancelTitle));
    cancel_->setGeometry(kWidth / 2 + 10, buttonTop, 100, 26);
    // The alert lives at least as long as its buttons: it deletes its window.
    QObject::connect(goAhead_, &QPushButton::clicked, goAhead_,
                     [this] { buttonGoAheadScanOrCleanSelfDismissDialogClicked(); });
    QObject::connect(cancel_, &QPushButton::clicked, cancel_,
                     [this] { buttonCancelScanOrCleanSelfDismissDialogClicked(); });

    window_ = window;
}

QWidget* QuitBrowsersAlert::windowSelfDismissForCancellingScanOrClean() {
    ensureWindow();
    return window_.data();
}

QLabel* QuitBrowsersAlert::textFieldTitleSelfDismissDialog() {
    ensureWindow();
    return title_;
}

QLabel* QuitBrowsersAlert::textFieldTimeToDismiss() {
    ensureWindow();
    return countdown_;
}

controls::ButtonSettingsSaved* QuitBrowsersAlert::buttonGoAheadScanOrCleanSelfDismissDialog() {
    ensureWindow();
    return goAhead_;
}

controls::ButtonSettingsSaved* QuitBrowsersAlert::buttonCancelScanOrCleanSelfDismissDialog() {
    ensureWindow();
    return cancel_;
}

void QuitBrowsersAlert::showSelfDismissWindow() {
    ensureWindow();
    QWidget* window = window_.data();
    QWidget* main = mainWindow_.data();
    // A title bar without the default system buttons, so only the alert's own buttons close it.
    const Qt::WindowFlags frame = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    QString title;
    if (main && main->isVisible()) {
        isSheet_ = true;
        title = QString::fromUtf8(kQuitAlertSheetTitle);
        // A sheet drops from the top of its window, centred across it.
        window->setParent(main, Qt::Sheet | frame);
        window->setWindowModality(Qt::WindowModal);
        const QRect area = main->geometry();
        window->move(area.x() + (area.width() - window->width()) / 2, area.y());
    } else {
        isSheet_ = false;
        title = QString::fromUtf8(kQuitAlertWindowTitle);
        // Floating above every other window, as a status window does.
        window->setParent(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | frame);
        window->setWindowModality(Qt::NonModal);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect placed(QPoint(), window->size());
            placed.moveCenter(screen->availableGeometry().center());
            window->move(placed.topLeft());
        }
    }
    title_->setText(title);
    window->setWindowTitle(title);
    // Clears any hover look left over from a previous showing.
    goAhead_->mouseExited();
    cancel_->mouseExited();

    // A new token makes anything still queued by an earlier showing drop out.
    showing_ = std::make_shared<int>(0);
    // Set before the window shows, so threads polling isShown() see the alert as up at once.
    shown_.store(true);
    window->show();
    window->raise();
    window->activateWindow();

    frontTimer_ = std::make_unique<platform::Timer>(kBringToFrontDelay, false, [this] {
        // Skipped if the alert closed within the second or its window is gone.
        if (!shown_.load() || !window_) return;
        window_->raise();
        window_->activateWindow();
    });
    frontTimer_->start();
    startTimerThread();

    // Applied after the countdown starts, so a code that presses nothing just lets the countdown
    // run out.
    if (platform::AlertResponder::isEnabled()) applyScriptedAnswer(title.toStdString());
}

void QuitBrowsersAlert::applyScriptedAnswer(const std::string& title) {
    const std::optional<platform::AlertResponder::Scripted> scripted = platform::AlertResponder::take(title);
    if (!scripted) return;
    const int code = scripted->returnCode;
    if (code != kQuitAlertGoAheadReturn && code != kQuitAlertCancelReturn) return;
    // Pressed on a later turn of the main loop, as a person would.
    std::weak_ptr<int> token = showing_;
    platform::dispatchAsyncMain([this, token, code] {
        const std::shared_ptr<int> showing = token.lock();
        // If the alert closed, or closed and showed again, before this turn, the token or shown_
        // no longer matches and the press is dropped.
        if (!showing || showing != showing_ || !shown_.load()) return;
        if (code == kQuitAlertGoAheadReturn)
            buttonGoAheadScanOrCleanSelfDismissDialogClicked();
        else
            buttonCancelScanOrCleanSelfDismissDialogClicked();
    });
}

void QuitBrowsersAlert::startTimerThread() {
    // abort_ starts true, so every showing must clear it before counting.
    abort_.store(false);
    updateTextFieldTimeToDismiss(firstCountdownText(timeToDismiss_.load()));
    countdownTimer_ = std::make_unique<platform::Timer>(1.0, true, [this] { countdownTick(); });
    // The countdown is never reset here; after a time-out it sits at -1, so showing again without
    // arm() times out on the next turn unless stopped first.
    if (timeToDismiss_.load() < 0) {
        // Nothing left to count: the alert goes as soon as it has shown.
        std::weak_ptr<int> token = showing_;
        platform::dispatchAsyncMain([this, token] {
            const std::shared_ptr<int> showing = token.lock();
            if (showing && showing == showing_ && !abort_.load()) timeOut();
        });
        return;
    }
    countdownTimer_->start();
}

void QuitBrowsersAlert::countdownTick() {
    if (abort_.load()) {
        stopCountdown();
        return;
    }
    const int left = timeToDismiss_.load();
    timeToDismiss_.store(left - 1);
    if (left < 1) {
        timeOut();
        return;
    }
    // From 60: each tick shows one less, down to "0 Second" on the 60th tick; on the 61st, left is
    // 0 and the alert times out, leaving -1.
    updateTextFieldTimeToDismiss(countdownText(left - 1));
}

void QuitBrowsersAlert::timeOut() {
    // Closed before telling, so receivers already see isShown() as false.
    closeSelfDismissWindow();
    answer(Answer::TimedOut);
}

void QuitBrowsersAlert::stopCountdown() {
    abort_.store(true);
    if (countdownTimer_) countdownTimer_->invalidate();
    // The bring-to-front timer is stopped too, so a closed alert is never raised again.
    if (frontTimer_) frontTimer_->invalidate();
}

void QuitBrowsersAlert::updateTextFieldTimeToDismiss(const QString& text) {
    ensureWindow();
    countdown_->setText(text);
}

void QuitBrowsersAlert::closeSelfDismissWindow() {
    // exchange makes the hide happen once; closing an alert that is already hidden only stops the
    // countdown and clears the hover look.
    if (shown_.exchange(false) && window_) {
        window_->hide();
        QWidget* main = mainWindow_.data();
        if (isSheet_ && main && main->isVisible()) {
            main->raise();
            main->activateWindow();
        }
    }
    stopCountdown();
    if (goAhead_) goAhead_->mouseExited();
    if (cancel_) cancel_->mouseExited();
}

void QuitBrowsersAlert::buttonGoAheadScanOrCleanSelfDismissDialogClicked() {
    // Stopped before the signals so that no tick or time-out can fire while receivers run.
    stopCountdown();
    answer(Answer::GoAhead);
    closeSelfDismissWindow();
}

void QuitBrowsersAlert::cancelIfShown() {
    if (isShown()) buttonCancelScanOrCleanSelfDismissDialogClicked();
}

void QuitBrowsersAlert::buttonCancelScanOrCleanSelfDismissDialogClicked() {
    stopCountdown();
    answer(Answer::Cancel);
    closeSelfDismissWindow();
}

void QuitBrowsersAlert::answer(Answer value) {
    if (value == Answer::GoAhead)
        emit goAheadChosen();
    else if (value == Answer::Cancel)
        emit cancelChosen();
    // TimedOut emits only this signal; the two button answers emit their own signal first.
    emit answered(value);
}

}  // namespace ostrelle
