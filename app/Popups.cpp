#include "Popups.h"
#include "Run.h"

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
#include "ButtonAutoMSwitch.h"
#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"
#include "ButtonSettingsSaved.h"
#include "ControlTags.h"
#include "HoverButton.h"
#include "MainWindow.h"
#include "Presets.h"
#include "ProgressSheet.h"
#include "SmallImageButton.h"
#include "UnderlineButton.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"
#include "WindowPopup.h"

namespace ostrelle {

namespace {

void closePopup(QWidget* popup) {
    popup->close();
    popup->hide();
}

// The main button's states in which a click starts something.
bool mainButtonStarts(int state) { return state == 0 || state == 6; }

}  // namespace

Popups::Popups(Needs needs) : needs_(std::move(needs)) {}

Popups::~Popups() = default;

void Popups::makeOverlayCounter() {
    if (overlayCounter_) return;
    overlayCounter_ = std::make_unique<controls::ViewTransparent>(
        QRect(0, 0, MainWindow::kContentWidth, MainWindow::kContentHeight));
}

void Popups::connectWindow() {
    MainWindow& w = *needs_.window;

    // Dialogs: the close buttons' images, and each button's action.
    const QPixmap& closeNormal = needs_.image("close-dialog-normal.png");
    const QPixmap& closeHover = needs_.image("close-dialog-hover.png");
    for (controls::SmallImageButtonLevel2* close :
         {w.dialogViews().buttonCloseSelectDayPrompt, w.dialogViews().buttonSkipPromptForScanClose, w.dialogViews().buttonSkipPromptForCleanClose,
          w.dialogViews().buttonActivatedCleanedClose, w.dialogViews().buttonCloseProcessRunningDialog, w.dialogViews().buttonNothingSelectedForCleanClose})
        close->setImageNormalHover(&closeNormal, &closeHover);
    using Action = void (Popups::*)(QObject*);
    const std::pair<QAbstractButton*, Action> actions[] = {
        {w.dialogViews().buttonCloseSelectDayPrompt, &Popups::buttonOKOrCloseSelectDayPromptClicked},
        {w.dialogViews().buttonOKSelectDayPrompt, &Popups::buttonOKOrCloseSelectDayPromptClicked},
        {w.dialogViews().buttonSkipPromptForScanClose, &Popups::buttonSkipPromptForScanCloseClicked},
        {w.dialogViews().buttonSkipPromptForScanNo, &Popups::buttonSkipPromptForScanNoClicked},
        {w.dialogViews().buttonSkipPromptForScanYes, &Popups::buttonSkipPromptForScanYesClicked},
        {w.dialogViews().buttonSkipPromptForCleanClose, &Popups::buttonSkipPromptForCleanCloseClicked},
        {w.dialogViews().buttonSkipPromptForCleanNo, &Popups::buttonSkipPromptForCleanNoClicked},
        {w.dialogViews().buttonSkipPromptForCleanYes, &Popups::buttonSkipPromptForCleanYesClicked},
        {w.dialogViews().buttonActivatedCleanedClose, &Popups::buttonActivatedCleanedCloseClicked},
        {w.dialogViews().buttonActivatedCleanedOK, &Popups::buttonActivatedCleanedOKClicked},
        {w.dialogViews().buttonCloseProcessRunningDialog, &Popups::buttonOKOrCloseProcessRunningDialogClicked},
        {w.dialogViews().buttonOKProcessRunningDialog, &Popups::buttonOKOrCloseProcessRunningDialogClicked},
        {w.dialogViews().buttonNothingSelectedForCleanClose, &Popups::buttonNothingSelectedForCleanCloseClicked},
        {w.dialogViews().buttonNothingSelectedForCleanOK, &Popups::buttonNothingSelectedForCleanOKClicked},
        // Corner popups.
        {w.cornerPopups().buttonBramwick, &Popups::popUpReviewClicked},
        {w.cornerPopups().bramwickCheckButton, &Popups::buttonDontShowCheckClicked},
        {w.cornerPopups().buttonCloseBramwick, &Popups::buttonDontShowCheckClicked},
        {w.cornerPopups().buttonPopupCloseAutoMStarted, &Popups::buttonPopupCloseAutoMStartedClicked},
        {w.cornerPopups().buttonPopupCloseAutoMCompleted, &Popups::buttonPopupCloseAutoMCompletedClicked},
        {w.cornerPopups().buttonPopupCloseAutoScanStarted, &Popups::buttonPopupCloseAutoScanStartedClicked},
        {w.cornerPopups().buttonPopupCloseScan, &Popups::buttonPopupCloseScanClicked},
        {w.cornerPopups().checkBoxPopupAutoMStarted, &Popups::checkBoxPopupAutoMStartedClicked},
        {w.cornerPopups().checkBoxPopupAutoMCompleted, &Popups::checkBoxPopupAutoMcompletedClicked},
        {w.cornerPopups().checkBoxPopupAutoScanStarted, &Popups::checkBoxPopupAutoScanStartedClicked},
        {w.cornerPopups().checkBoxPopupScan, &Popups::checkBoxPopupScanClicked},
        {w.cornerPopups().buttonPopupAutoScanStartedFixNow, &Popups::buttonPopupAutoScanStartedFixNowClicked},
        {w.cornerPopups().buttonPopupScanFixNow, &Popups::buttonPopupScanFixNowClicked},
    };
    for (const auto& [button, action] : actions)
        QObject::connect(button, &QAbstractButton::clicked,
                         [this, action = action, button = button] { (this->*action)(button); });

    // Corner popups: their images and titles.
    for (TitledButton* box : {w.cornerPopups().checkBoxPopupAutoMStarted, w.cornerPopups().checkBoxPopupAutoMCompleted,
                              w.cornerPopups().checkBoxPopupAutoScanStarted, w.cornerPopups().checkBoxPopupScan})
        box->setBackgroundImage(needs_.image("popup_unchecked.png"));
    for (controls::ButtonPopupFixNow* fixNow : {w.cornerPopups().buttonPopupAutoScanStartedFixNow, w.cornerPopups().buttonPopupScanFixNow}) {
        fixNow->setText(QStringLiteral("Fix Now"));
        fixNow->initialize();
    }
    for (QLabel* text :
         {w.cornerPopups().textFieldPopupAutoScanStarted, w.cornerPopups().textFieldPopupAutoScanStartedDesc, w.cornerPopups().textFieldPopupScanDesc})
        text->clear();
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

void Popups::showSelectDayPrompt() {
    MainWindow& w = *needs_.window;
    showOverlayDialog(w.dialogViews().viewSettingsSelectDayPrompt, {w.dialogViews().buttonCloseSelectDayPrompt, w.dialogViews().buttonOKSelectDayPrompt});
}

void Popups::removeSelectDayPrompt() { removeOverlayDialog(needs_.window->dialogViews().viewSettingsSelectDayPrompt); }

void Popups::buttonOKOrCloseSelectDayPromptClicked(QObject*) { removeSelectDayPrompt(); }

// ---- skip prompts

void Popups::showSkipPromptForScan(QObject* sender) {
    // A stop already asked for from the main window needs no second asking.
    if (needs_.scan->isStopAsked() && controlTag(sender) == 10) return;
    MainWindow& w = *needs_.window;
    showOverlayDialog(w.dialogViews().viewSkipPromptForScan,
                      {w.dialogViews().buttonSkipPromptForScanClose, w.dialogViews().buttonSkipPromptForScanNo, w.dialogViews().buttonSkipPromptForScanYes});
}

void Popups::removeSkipPromptForScan() { removeOverlayDialog(needs_.window->dialogViews().viewSkipPromptForScan); }

void Popups::buttonSkipPromptForScanCloseClicked(QObject*) { removeSkipPromptForScan(); }

void Popups::buttonSkipPromptForScanNoClicked(QObject*) { removeSkipPromptForScan(); }

void Popups::buttonSkipPromptForScanYesClicked(QObject*) {
    needs_.scan->stop();
    // A scheduled scan goes on into its clean: that is called off too.
    if (needs_.scheduledRunUnderWay()) needs_.clean->stop();
    needs_.window->homeScreens().setLinkState(0);
    removeSkipPromptForScan();
}

void Popups::showSkipPromptForClean() {
    MainWindow& w = *needs_.window;
    showOverlayDialog(w.dialogViews().viewSkipPromptForClean,
                      {w.dialogViews().buttonSkipPromptForCleanClose, w.dialogViews().buttonSkipPromptForCleanNo, w.dialogViews().buttonSkipPromptForCleanYes});
}

void Popups::removeSkipPromptForClean() { removeOverlayDialog(needs_.window->dialogViews().viewSkipPromptForClean); }

void Popups::buttonSkipPromptForCleanCloseClicked(QObject*) { removeSkipPromptForClean(); }

void Popups::buttonSkipPromptForCleanNoClicked(QObject*) { removeSkipPromptForClean(); }

void Popups::buttonSkipPromptForCleanYesClicked(QObject*) {
    needs_.clean->stop();
    removeSkipPromptForClean();
}

// ---- clean summary

// The clean result screen reports the same figures; the summary stays hidden.
void Popups::showViewActivatedCleaned() {}

void Popups::removeViewActivatedCleaned() { removeOverlayDialog(needs_.window->dialogViews().viewActivatedCleaned); }

void Popups::buttonActivatedCleanedCloseClicked(QObject*) { removeViewActivatedCleaned(); }

void Popups::buttonActivatedCleanedOKClicked(QObject*) { removeViewActivatedCleaned(); }

// ---- process running

void Popups::showProcessRunningDialog() {
    MainWindow& w = *needs_.window;
    showOverlayDialog(w.dialogViews().viewProcessRunningDialog, {w.dialogViews().buttonCloseProcessRunningDialog, w.dialogViews().buttonOKProcessRunningDialog});
}

void Popups::removeProcessRunningDialog() { removeOverlayDialog(needs_.window->dialogViews().viewProcessRunningDialog); }

void Popups::buttonOKOrCloseProcessRunningDialogClicked(QObject*) { removeProcessRunningDialog(); }

// ---- nothing selected for the clean

void Popups::showViewNothingSelectedForClean() {
    MainWindow& w = *needs_.window;
    showOverlayDialog(w.dialogViews().viewNothingSelectedForClean,
                      {w.dialogViews().buttonNothingSelectedForCleanClose, w.dialogViews().buttonNothingSelectedForCleanOK});
}

void Popups::removeViewNothingSelectedForClean() { removeOverlayDialog(needs_.window->dialogViews().viewNothingSelectedForClean); }

void Popups::buttonNothingSelectedForCleanCloseClicked(QObject*) { removeViewNothingSelectedForClean(); }

void Popups::buttonNothingSelectedForCleanOKClicked(QObject*) { removeViewNothingSelectedForClean(); }

// ---- corner popups
//
// Small windows at the lower right of the screen. The scan-done popup reports
// a scan that ended while the main window was hidden; the other four have
// their buttons wired but nothing shows them as yet.

QPointF Popups::cornerPopupOrigin(const QSizeF& screen, const QSizeF& popup) {
    return {screen.width() - popup.width() - 5.0, (screen.height() - popup.height()) / 9.0 + 35.0};
}

// ---- the scan-done popup

void Popups::showPopupScan(std::uint64_t) {
    needs_.window->cornerPopups().bramwickLabel->setText(QStringLiteral("Ostrelle conducted a scan and"));
    showBramwickPopUp();
}

void Popups::setIssueOnPopUp(const QString& count) {
    MainWindow& w = *needs_.window;
    // Three blanks per extra digit move "found" left and "Issues" right, so
    // the number keeps a gap on both sides.
    const qsizetype digits = count.size();
    const int shift = digits >= 1 && digits <= 9 ? 3 * int(digits - 1) : 24;
    w.cornerPopups().textFoundBramwick->setText(QString(25 - shift, QLatin1Char(' ')) + QStringLiteral("found"));
    w.cornerPopups().textIssuesBramwick->setText(QString(1 + shift, QLatin1Char(' ')) + QStringLiteral("Issues"));
    w.cornerPopups().textIssuestotal->setText(count);
}

void Popups::showBramwickPopUp() {
    controls::WindowPopup* popup = needs_.window->cornerPopups().bramwick;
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

void Popups::popUpReviewClicked(QObject*) {
    needs_.showSystemScanPage();
    needs_.window->pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
    needs_.window->cornerPopups().bramwick->hide();
    needs_.showQuandrel();
}

void Popups::buttonDontShowCheckClicked(QObject* sender) {
    MainWindow& w = *needs_.window;
    Presets& presets = *needs_.presets;
    const auto* box = qobject_cast<const QAbstractButton*>(sender);
    const bool on = box && box->isCheckable() && box->isChecked();
    switch (controlTag(sender)) {
    case 3:
        // Auto maintenance off, at once and for good.
        if (!on) return;
        w.settingsPage().buttonAutoMSwitch->setButtonState(0);
        for (QCheckBox* day : w.settingsPage().weekdayCheckBoxes()) day->setEnabled(false);
        w.settingsPage().datePickerAutoMSchedule->setEnabled(false);
        presets.dictAutoM[kEnableSchedule] = false;
        presets.flushPresetData(platform::PlistValue(presets.dictAutoM));
        needs_.stopSchedule();
        return;
    case 4:
        w.cornerPopups().bramwick->hide();
        return;
    default:
        return;
    }
}

// ---- the other popups

void Popups::closeAllPopups() {
    MainWindow& w = *needs_.window;
    for (QWidget* popup :
         {static_cast<QWidget*>(w.cornerPopups().windowPopupAutoMStarted), static_cast<QWidget*>(w.cornerPopups().windowPopupAutoMCompleted),
          static_cast<QWidget*>(w.cornerPopups().windowPopupAutoScanStarted), static_cast<QWidget*>(w.cornerPopups().windowPopupScan)})
        if (popup->isVisible()) closePopup(popup);
}

// Whether these popups should appear at all is still open; they stay hidden.
void Popups::showPopupAutoMStarted() {}
void Popups::showPopupAutoMCompleted(QObject*) {}
void Popups::showPopupAutoScanStarted(QObject*) {}

void Popups::buttonPopupCloseAutoMStartedClicked(QObject*) { closePopup(needs_.window->cornerPopups().windowPopupAutoMStarted); }
void Popups::buttonPopupCloseAutoMCompletedClicked(QObject*) { closePopup(needs_.window->cornerPopups().windowPopupAutoMCompleted); }
void Popups::buttonPopupCloseAutoScanStartedClicked(QObject*) { closePopup(needs_.window->cornerPopups().windowPopupAutoScanStarted); }
void Popups::buttonPopupCloseScanClicked(QObject*) { closePopup(needs_.window->cornerPopups().windowPopupScan); }

void Popups::toggleNotificationSetting(QObject* popupCheckBox, const char* key,
                                            QAbstractButton* settingsCheckBox) {
    Presets& presets = *needs_.presets;
    auto* box = qobject_cast<TitledButton*>(popupCheckBox);
    // A don't-show-again box: ticked means the notification is off. Live
    // preset and snapshot change together, so this is no unsaved change; the
    // file follows with the next write of the preset.
    const bool wasOn = presetFlag(presets.dictNotification, key);
    if (box) box->setBackgroundImage(needs_.image(wasOn ? "popup_checked.png" : "popup_unchecked.png"));
    presets.dictNotification[key] = !wasOn;
    presets.dictNotificationTemp[key] = !wasOn;
    settingsCheckBox->setChecked(!wasOn);
}

void Popups::checkBoxPopupAutoMStartedClicked(QObject*) {
    toggleNotificationSetting(needs_.window->cornerPopups().checkBoxPopupAutoMStarted, kAutoMStartedAndDone,
                              needs_.window->settingsPage().checkBoxNoteAutoMStartAndDone);
}

void Popups::checkBoxPopupAutoMcompletedClicked(QObject*) {
    toggleNotificationSetting(needs_.window->cornerPopups().checkBoxPopupAutoMCompleted, kAutoMStartedAndDone,
                              needs_.window->settingsPage().checkBoxNoteAutoMStartAndDone);
}

void Popups::checkBoxPopupAutoScanStartedClicked(QObject*) {
    toggleNotificationSetting(needs_.window->cornerPopups().checkBoxPopupAutoScanStarted, kEnableAutoScanAndDone,
                              needs_.window->settingsPage().checkBoxNoteEnableAutoScanAndDone);
}

void Popups::checkBoxPopupScanClicked(QObject*) {
    toggleNotificationSetting(needs_.window->cornerPopups().checkBoxPopupScan, kScanDoneAndAppMinimized,
                              needs_.window->settingsPage().checkBoxNoteScanDoneAndMinimized);
}

void Popups::buttonPopupAutoScanStartedFixNowClicked(QObject*) {
    closePopup(needs_.window->cornerPopups().windowPopupAutoScanStarted);
    needs_.showQuandrel();
    if (mainButtonStarts(needs_.window->homeScreens().mainButtonState())) needs_.pressMainButton();
}

void Popups::buttonPopupScanFixNowClicked(QObject*) {
    closePopup(needs_.window->cornerPopups().windowPopupScan);
    needs_.showQuandrel();
    if (mainButtonStarts(needs_.window->homeScreens().mainButtonState())) needs_.pressMainButton();
}

// ---- progress sheet and alerts

void Popups::beginProgressWindow() {
    ProgressSheet* sheet = needs_.window->progressSheetViews().windowProgress;
    const QRect main = needs_.window->geometry();
    sheet->move(main.x() + (main.width() - sheet->width()) / 2, main.y());
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void Popups::updateProgress(const platform::PlistDict& progress) {
    MainWindow& w = *needs_.window;
    w.progressSheetViews().progressIndicator->apply(controls::ProgressUpdate::fromDictionary(progress), *w.progressSheetViews().textFieldProgress);
}

void Popups::endProgressWindow() { needs_.window->progressSheetViews().windowProgress->hide(); }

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
