#include "Popups.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPointF>
#include <QScreen>
#include <QSizeF>
#include <cmath>
#include <optional>
#include <utility>

#include "Alerts.h"
#include "Authentication.h"
#include "ButtonAutoMSwitch.h"
#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"
#include "ButtonSettingsSaved.h"
#include "HoverButton.h"
#include "Images.h"
#include "MainWindow.h"
#include "NotReadText.h"
#include "Presets.h"
#include "Run.h"
#include "ProgressSheet.h"
#include "SmallImageButton.h"
#include "UnderlineButton.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"
#include "WindowPopup.h"

namespace ostrelle {

namespace {

// The tag that says the user has had the program a few days: the schedule's
// scan then brings the main window forward instead of its popup.
constexpr const char* kTagAfter4Days = "after4Days";

// The main button's states in which a click starts something.
bool mainButtonStarts(int state) { return state == 0 || state == 6; }

}  // namespace

Popups::Popups(Needs needs) : needs_(std::move(needs)) {}

Popups::~Popups() = default;

const QPixmap& Popups::image(const std::string& name) const { return platform::imageInBundle(needs_.bundle, name); }

void Popups::makeOverlayCounter() {
    if (overlayCounter_) return;
    overlayCounter_ = std::make_unique<controls::ViewTransparent>(
        QRect(0, 0, MainWindow::kContentWidth, MainWindow::kContentHeight));
}

void Popups::connectWindow() {
    MainWindow& w = *needs_.window;

    // Dialogs: the close buttons' images, the overlays they lie on, and
    // what each answer does.
    OverlayDialogViews* dialogs = &w.dialogViews();
    dialogs->applyLook(image("close-dialog-normal.png"), image("close-dialog-hover.png"));
    dialogs->setHost({[this](QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons) {
                          showOverlayDialog(view, buttons);
                      },
                      [this](QWidget* view) { removeOverlayDialog(view); }});
    QObject::connect(dialogs, &OverlayDialogViews::dismissed, dialogs, [this](OverlayDialogViews::Dialog dialog) {
        switch (dialog) {
        case OverlayDialogViews::SelectDayPrompt: buttonOKOrCloseSelectDayPromptClicked(); break;
        case OverlayDialogViews::SkipPromptForScan: buttonSkipPromptForScanNoClicked(); break;
        case OverlayDialogViews::SkipPromptForClean: buttonSkipPromptForCleanNoClicked(); break;
        case OverlayDialogViews::ActivatedCleaned: buttonActivatedCleanedOKClicked(); break;
        case OverlayDialogViews::ProcessRunningDialog: buttonOKOrCloseProcessRunningDialogClicked(); break;
        case OverlayDialogViews::NothingSelectedForClean: buttonNothingSelectedForCleanOKClicked(); break;
        }
    });
    QObject::connect(dialogs, &OverlayDialogViews::confirmed, dialogs, [this](OverlayDialogViews::Dialog dialog) {
        if (dialog == OverlayDialogViews::SkipPromptForScan) buttonSkipPromptForScanYesClicked();
        if (dialog == OverlayDialogViews::SkipPromptForClean) buttonSkipPromptForCleanYesClicked();
    });

    // Corner popups: what each click does.
    CornerPopupViews* corner = &w.cornerPopups();
    QObject::connect(corner, &CornerPopupViews::reviewClicked, corner, [this] { popUpReviewClicked(); });
    QObject::connect(corner, &CornerPopupViews::closeClicked, corner, [this] { closeScanDonePopup(); });
    QObject::connect(corner, &CornerPopupViews::turnOffClicked, corner,
                     [this](bool ticked) { turnOffAutoMaintenance(ticked); });
    using Action = void (Popups::*)();
    struct NoticeActions {
        Action close, dontShow, fixNow;
    };
    static constexpr NoticeActions kNotices[] = {
        {&Popups::buttonPopupCloseAutoMStartedClicked, &Popups::checkBoxPopupAutoMStartedClicked, nullptr},
        {&Popups::buttonPopupCloseAutoMCompletedClicked, &Popups::checkBoxPopupAutoMcompletedClicked, nullptr},
        {&Popups::buttonPopupCloseAutoScanStartedClicked, &Popups::checkBoxPopupAutoScanStartedClicked,
         &Popups::buttonPopupAutoScanStartedFixNowClicked},
        {&Popups::buttonPopupCloseScanClicked, &Popups::checkBoxPopupScanClicked,
         &Popups::buttonPopupScanFixNowClicked},
    };
    QObject::connect(corner, &CornerPopupViews::noticeCloseClicked, corner,
                     [this](CornerPopupViews::Notice notice) { (this->*kNotices[notice].close)(); });
    QObject::connect(corner, &CornerPopupViews::noticeDontShowClicked, corner,
                     [this](CornerPopupViews::Notice notice) { (this->*kNotices[notice].dontShow)(); });
    QObject::connect(corner, &CornerPopupViews::noticeFixNowClicked, corner, [this](CornerPopupViews::Notice notice) {
        if (kNotices[notice].fixNow) (this->*kNotices[notice].fixNow)();
    });
}

// ---- in-window dialogs
//
// Each is shown on a fresh half-transparent overlay over the whole window and
// taken down with it. The overlays count one another, so the hidden overlay
// knows how many dialogs are open and tells the schedule, and each dialog's
// buttons hover only while nothing lies above their dialog.

void Popups::showOverlayDialog(QWidget* view, std::initializer_list<controls::HoverTrackingButton*> buttons) {
    showOverlayDialog(view, std::vector<controls::HoverTrackingButton*>(buttons));
}

void Popups::showOverlayDialog(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons) {
    // A dialog lies on one overlay at most.
    if (!view || view->parentWidget()) return;
    MainWindow& w = *needs_.window;
    // Made with the window as its parent: the window's view tree alone keeps
    // it. Its making raises the hidden overlay's count.
    auto* overlay =
        new controls::ViewTransparent(QRect(0, 0, MainWindow::kContentWidth, MainWindow::kContentHeight), &w);
    overlay->raise();
    overlay->show();
    const QRect frame = view->geometry();
    view->setParent(overlay);
    view->setGeometry(frame);
    view->show();
    for (controls::HoverTrackingButton* button : buttons) {
        button->setViewTransparent(overlay);
        // No button comes up in the hover look of an earlier showing.
        button->mouseExited();
    }
}

void Popups::removeOverlayDialog(QWidget* view) {
    auto* overlay = view ? qobject_cast<controls::ViewTransparent*>(view->parentWidget()) : nullptr;
    if (!overlay) return;
    view->hide();
    view->setParent(nullptr);
    overlay->postRemovedNotification();
    // The dialog's buttons were taken out with their view: deleting the
    // overlay now is safe even from one of their clicks.
    delete overlay;
}

// ---- select-day prompt

void Popups::showSelectDayPrompt() { needs_.window->dialogViews().show(OverlayDialogViews::SelectDayPrompt); }

void Popups::removeSelectDayPrompt() { needs_.window->dialogViews().remove(OverlayDialogViews::SelectDayPrompt); }

void Popups::buttonOKOrCloseSelectDayPromptClicked() { removeSelectDayPrompt(); }

// ---- skip prompts

void Popups::showSkipPromptForScan(bool fromMainButtonLink) {
    // A stop already asked for from the main window needs no second asking.
    if (needs_.scanFigures->scanStopAsked() && fromMainButtonLink) return;
    needs_.window->dialogViews().show(OverlayDialogViews::SkipPromptForScan);
    // The scan holds while it is asked, so the question is never outrun:
    // however fast the clock, nothing more is counted and the scan does not
    // end before the answer.
    if (needs_.scan && needs_.scan->isRunning()) needs_.scan->setAskingToStop(true);
}

void Popups::removeSkipPromptForScan() {
    needs_.window->dialogViews().remove(OverlayDialogViews::SkipPromptForScan);
    if (needs_.scan) needs_.scan->setAskingToStop(false);
}

void Popups::buttonSkipPromptForScanCloseClicked() { removeSkipPromptForScan(); }

void Popups::buttonSkipPromptForScanNoClicked() { removeSkipPromptForScan(); }

void Popups::buttonSkipPromptForScanYesClicked() {
    if (needs_.scan) needs_.scan->stop();
    // A scheduled scan goes on into its clean: that is called off too.
    if (needs_.scanFigures->scanScheduled() && needs_.clean) needs_.clean->stop();
    needs_.window->homeScreens().setLinkState(0);
    removeSkipPromptForScan();
}

void Popups::showSkipPromptForClean() {
    needs_.window->dialogViews().show(OverlayDialogViews::SkipPromptForClean);
    // The clean holds while it is asked, its removal at its next entry: the
    // answer is never outrun.
    if (needs_.clean && needs_.clean->isRunning()) needs_.clean->setAskingToStop(true);
}

void Popups::removeSkipPromptForClean() {
    needs_.window->dialogViews().remove(OverlayDialogViews::SkipPromptForClean);
    if (needs_.clean) needs_.clean->setAskingToStop(false);
}

void Popups::buttonSkipPromptForCleanCloseClicked() { removeSkipPromptForClean(); }

void Popups::buttonSkipPromptForCleanNoClicked() { removeSkipPromptForClean(); }

void Popups::buttonSkipPromptForCleanYesClicked() {
    if (needs_.clean) needs_.clean->stop();
    removeSkipPromptForClean();
}

// ---- clean summary

// The clean result screen reports the same figures; the summary stays hidden.
void Popups::showViewActivatedCleaned() {}

void Popups::removeViewActivatedCleaned() { needs_.window->dialogViews().remove(OverlayDialogViews::ActivatedCleaned); }

void Popups::buttonActivatedCleanedCloseClicked() { removeViewActivatedCleaned(); }

void Popups::buttonActivatedCleanedOKClicked() { removeViewActivatedCleaned(); }

// ---- process running

void Popups::showProcessRunningDialog() { needs_.window->dialogViews().show(OverlayDialogViews::ProcessRunningDialog); }

void Popups::removeProcessRunningDialog() {
    needs_.window->dialogViews().remove(OverlayDialogViews::ProcessRunningDialog);
}

void Popups::removeRunPrompts() {
    removeProcessRunningDialog();
    removeSkipPromptForScan();
    removeSkipPromptForClean();
}

void Popups::buttonOKOrCloseProcessRunningDialogClicked() { removeProcessRunningDialog(); }

// ---- nothing selected for the clean

void Popups::showViewNothingSelectedForClean() {
    needs_.window->dialogViews().show(OverlayDialogViews::NothingSelectedForClean);
}

void Popups::removeViewNothingSelectedForClean() {
    needs_.window->dialogViews().remove(OverlayDialogViews::NothingSelectedForClean);
}

void Popups::buttonNothingSelectedForCleanOKClicked() { removeViewNothingSelectedForClean(); }

// ---- corner popups
//
// Small windows at the lower right of the screen. The scan-done popup reports
// a scan that ended while the main window was hidden; the other four have
// their buttons wired but nothing shows them as yet.

QPointF Popups::cornerPopupOrigin(const QSizeF& screen, const QSizeF& popup) {
    return {screen.width() - popup.width() - 5.0, (screen.height() - popup.height()) / 9.0 + 35.0};
}

// ---- the scan-done popup

void Popups::showScanEnd(const RunOutcome& outcome) {
    if (outcome.scheduled || outcome.stopped || needs_.window->isVisible()) return;
    setIssueOnPopUp(QString::number(outcome.issues));
    showPopupScan(outcome.issues);
}

void Popups::showScheduledScanEnd(const RunOutcome& outcome) {
    if (!outcome.scheduled) return;
    MainWindow* w = needs_.window;
    const platform::Authentication* tags = needs_.tagStore ? needs_.tagStore->get() : nullptr;
    if (tags && tags->GetValueForTag(kTagAfter4Days) == "YES") {
        w->show();
        w->raise();
        w->activateWindow();
    } else {
        w->cornerPopups().setLead(QStringLiteral("Ostrelle conducted a scheduled scan and"));
        setIssueOnPopUp(QString::number(outcome.issues));
        w->cornerPopups().clearTurnOff();
        showBramwickPopUp();
    }
}

void Popups::closePopupsForScheduledRun() {
    if (presetFlag(needs_.presets->dictNotification, kAutoMStartedAndDone) && needs_.window->isVisible())
        closeAllPopups();
}

void Popups::showPopupScan(std::uint64_t) {
    needs_.window->cornerPopups().setLead(QStringLiteral("Ostrelle conducted a scan and"));
    showBramwickPopUp();
}

void Popups::setIssueOnPopUp(const QString& count) {
    needs_.window->cornerPopups().showIssueCount(count);
    // A count over a store not read never stands bare.
    needs_.window->cornerPopups().showNotRead(needs_.tree ? notReadLine(*needs_.tree) : QString());
}

void Popups::showBramwickPopUp() {
    controls::WindowPopup* popup = &needs_.window->cornerPopups();
    const QScreen* screen = popup->screen();
    const QSizeF screenSize = screen ? QSizeF(screen->geometry().size()) : QSizeF(0, 0);
    const QPointF origin = cornerPopupOrigin(screenSize, QSizeF(popup->size()));
    // The origin is measured from the screen's bottom; the window's from its top.
    popup->move(int(std::lround(origin.x())), int(std::lround(screenSize.height() - origin.y() - popup->height())));
    popup->update();
    popup->show();
    popup->raise();
    popup->activateWindow();
}

void Popups::popUpReviewClicked() {
    emit systemScanPageAsked();
    needs_.window->pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
    needs_.window->cornerPopups().hide();
    emit mainWindowAsked();
}

void Popups::turnOffAutoMaintenance(bool ticked) {
    // Auto maintenance off, at once and for good.
    if (!ticked) return;
    Presets& presets = *needs_.presets;
    needs_.window->settingsPage().showAutoMaintenanceOff();
    presets.dictAutoM[kEnableSchedule] = false;
    presets.flushPresetData(platform::PlistValue(presets.dictAutoM));
    emit scheduleTurnedOff();
}

void Popups::closeScanDonePopup() { needs_.window->cornerPopups().hide(); }

// ---- the other popups

void Popups::closeAllPopups() { needs_.window->cornerPopups().closeShownNotices(); }

// Whether these popups should appear at all is still open; they stay hidden.
void Popups::showPopupAutoMStarted() {}
void Popups::showPopupAutoMCompleted() {}
void Popups::showPopupAutoScanStarted() {}

void Popups::buttonPopupCloseAutoMStartedClicked() { closeNotice(CornerPopupViews::AutoMStarted); }
void Popups::buttonPopupCloseAutoMCompletedClicked() { closeNotice(CornerPopupViews::AutoMCompleted); }
void Popups::buttonPopupCloseAutoScanStartedClicked() { closeNotice(CornerPopupViews::AutoScanStarted); }
void Popups::buttonPopupCloseScanClicked() { closeNotice(CornerPopupViews::ScanNotice); }

void Popups::closeNotice(CornerPopupViews::Notice notice) { needs_.window->cornerPopups().closeNotice(notice); }

bool Popups::flipNotification(const char* key) {
    Presets& presets = *needs_.presets;
    // A don't-show-again box: ticked means the notification is off. Live
    // preset and snapshot change together, so this is no unsaved change; the
    // file follows with the next write of the preset.
    const bool wasOn = presetFlag(presets.dictNotification, key);
    presets.dictNotification[key] = !wasOn;
    presets.dictNotificationTemp[key] = !wasOn;
    return wasOn;
}

const QPixmap& Popups::dontShowLook(bool notificationWasOn) {
    return image(notificationWasOn ? "popup_checked.png" : "popup_unchecked.png");
}

void Popups::toggleNotice(CornerPopupViews::Notice notice, const char* key, SettingsPage::Notification setting) {
    const bool wasOn = flipNotification(key);
    needs_.window->settingsPage().setNotification(setting, !wasOn);
    needs_.window->cornerPopups().showDontShowLook(notice, dontShowLook(wasOn));
}

void Popups::checkBoxPopupAutoMStartedClicked() {
    toggleNotice(CornerPopupViews::AutoMStarted, kAutoMStartedAndDone, SettingsPage::AutoMStartAndDone);
}

void Popups::checkBoxPopupAutoMcompletedClicked() {
    toggleNotice(CornerPopupViews::AutoMCompleted, kAutoMStartedAndDone, SettingsPage::AutoMStartAndDone);
}

void Popups::checkBoxPopupAutoScanStartedClicked() {
    toggleNotice(CornerPopupViews::AutoScanStarted, kEnableAutoScanAndDone, SettingsPage::EnableAutoScanAndDone);
}

void Popups::checkBoxPopupScanClicked() {
    toggleNotice(CornerPopupViews::ScanNotice, kScanDoneAndAppMinimized, SettingsPage::ScanDoneAndMinimized);
}

void Popups::buttonPopupAutoScanStartedFixNowClicked() {
    closeNotice(CornerPopupViews::AutoScanStarted);
    emit mainWindowAsked();
    if (mainButtonStarts(needs_.window->homeScreens().mainButtonState())) emit mainButtonPressAsked();
}

void Popups::buttonPopupScanFixNowClicked() {
    closeNotice(CornerPopupViews::ScanNotice);
    emit mainWindowAsked();
    if (mainButtonStarts(needs_.window->homeScreens().mainButtonState())) emit mainButtonPressAsked();
}

// ---- progress sheet and alerts

void Popups::beginProgressWindow() { needs_.window->progressSheetViews().showOver(needs_.window->geometry()); }

void Popups::updateProgress(const platform::PlistDict& progress) {
    needs_.window->progressSheetViews().showProgress(progress);
}

void Popups::endProgressWindow() { needs_.window->progressSheetViews().hide(); }

bool Popups::progressBarIdle() const { return needs_.window->progressSheetViews().isIdle(); }

void Popups::setAbortAction(const QString& title, std::function<void()> action) {
    needs_.window->progressSheetViews().setAbortAction(title, std::move(action));
}

void Popups::bringMainWindowToFront() {
    MainWindow* w = needs_.window;
    if (!w->isVisible()) return;
    w->raise();
    w->activateWindow();
}

unsigned Popups::dialogsShown() const {
    return overlayCounter_ ? unsigned(overlayCounter_->viewsOverlaidCount()) : 0u;
}

bool Popups::askYesNo(const std::string& title, const std::string& message) {
    return showAlertPanelInMainThreadWithData({{kAlertTitle, title},
                                               {kAlertBody, message},
                                               {kAlertDefaultButton, "YES"},
                                               {kAlertAlternateButton, "NO"}}) == kAlertDefaultReturn;
}

int Popups::showAlertPanelInMainThreadWithData(const platform::PlistDict& data) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = data.find(key);
        if (it == data.end() || !it->second.isString()) return std::nullopt;
        return it->second.toString();
    };
    platform::AlertSpec alert;
    alert.title = text(kAlertTitle).value_or("");
    alert.informativeText = text(kAlertBody).value_or("");
    // The panel always has its default button ("OK" when none is named); the
    // answers are numbered by the buttons' roles, not their places.
    alert.buttons.push_back(text(kAlertDefaultButton).value_or("OK"));
    std::vector<int> answers = {kAlertDefaultReturn};
    if (auto alternate = text(kAlertAlternateButton)) {
        alert.buttons.push_back(*alternate);
        answers.push_back(kAlertAlternateReturn);
    }
    if (auto other = text(kAlertOtherButton)) {
        alert.buttons.push_back(*other);
        answers.push_back(kAlertOtherReturn);
    }
    const int code = platform::Alerts::runModal(alert, needs_.window);
    const int index = code - platform::AlertFirstButtonReturn;
    return index >= 0 && index < int(answers.size()) ? answers[size_t(index)] : kAlertDefaultReturn;
}

}  // namespace ostrelle
