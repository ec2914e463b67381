// The corner popups: small windows at the lower right of the screen. The
// scan-done popup reports a scan that ended while the main window was hidden;
// the other four have their buttons wired but nothing shows them as yet.
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPointF>
#include <QScreen>
#include <QSizeF>
#include <cmath>

#include "AppDelegate.h"
#include "ButtonAutoMSwitch.h"
#include "ControlTags.h"
#include "HoverButton.h"
#include "MainWindow.h"
#include "WindowPopup.h"

namespace ostrelle {

namespace {

void closePopup(QWidget* popup) {
    popup->close();
    popup->hide();
}

}  // namespace

QPointF AppDelegate::cornerPopupOrigin(const QSizeF& screen, const QSizeF& popup) {
    return {screen.width() - popup.width() - 5.0, (screen.height() - popup.height()) / 9.0 + 35.0};
}

// ---- the scan-done popup

void AppDelegate::showPopupScan(std::uint64_t) {
    window_->cornerPopups().bramwickLabel->setText(QStringLiteral("Ostrelle conducted a scan and"));
    showBramwickPopUp();
}

void AppDelegate::setIssueOnPopUp(const QString& count) {
    MainWindow& w = *window_;
    // Three blanks per extra digit move "found" left and "Issues" right, so
    // the number keeps a gap on both sides.
    const qsizetype digits = count.size();
    const int shift = digits >= 1 && digits <= 9 ? 3 * int(digits - 1) : 24;
    w.cornerPopups().textFoundBramwick->setText(QString(25 - shift, QLatin1Char(' ')) + QStringLiteral("found"));
    w.cornerPopups().textIssuesBramwick->setText(QString(1 + shift, QLatin1Char(' ')) + QStringLiteral("Issues"));
    w.cornerPopups().textIssuestotal->setText(count);
}

void AppDelegate::showBramwickPopUp() {
    controls::WindowPopup* popup = window_->cornerPopups().bramwick;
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

void AppDelegate::popUpReviewClicked(QObject*) {
    buttonSystemScanClicked(nullptr);
    window_->pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
    window_->cornerPopups().bramwick->hide();
    showQuandrel(nullptr);
}

void AppDelegate::buttonDontShowCheckClicked(QObject* sender) {
    MainWindow& w = *window_;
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
        stopSchedule();
        return;
    case 4:
        w.cornerPopups().bramwick->hide();
        return;
    default:
        return;
    }
}

// ---- the other popups

void AppDelegate::closeAllPopups() {
    MainWindow& w = *window_;
    for (QWidget* popup :
         {static_cast<QWidget*>(w.cornerPopups().windowPopupAutoMStarted), static_cast<QWidget*>(w.cornerPopups().windowPopupAutoMCompleted),
          static_cast<QWidget*>(w.cornerPopups().windowPopupAutoScanStarted), static_cast<QWidget*>(w.cornerPopups().windowPopupScan)})
        if (popup->isVisible()) closePopup(popup);
}

// Whether these popups should appear at all is still open; they stay hidden.
void AppDelegate::showPopupAutoMStarted() {}
void AppDelegate::showPopupAutoMCompleted(QObject*) {}
void AppDelegate::showPopupAutoScanStarted(QObject*) {}

void AppDelegate::buttonPopupCloseAutoMStartedClicked(QObject*) { closePopup(window_->cornerPopups().windowPopupAutoMStarted); }
void AppDelegate::buttonPopupCloseAutoMCompletedClicked(QObject*) { closePopup(window_->cornerPopups().windowPopupAutoMCompleted); }
void AppDelegate::buttonPopupCloseAutoScanStartedClicked(QObject*) { closePopup(window_->cornerPopups().windowPopupAutoScanStarted); }
void AppDelegate::buttonPopupCloseScanClicked(QObject*) { closePopup(window_->cornerPopups().windowPopupScan); }

void AppDelegate::toggleNotificationSetting(QObject* popupCheckBox, const char* key,
                                            QAbstractButton* settingsCheckBox) {
    auto* box = qobject_cast<TitledButton*>(popupCheckBox);
    // A don't-show-again box: ticked means the notification is off. Live
    // preset and snapshot change together, so this is no unsaved change; the
    // file follows with the next write of the preset.
    const bool wasOn = presetFlag(presets.dictNotification, key);
    if (box) box->setBackgroundImage(bundleImage(wasOn ? "popup_checked.png" : "popup_unchecked.png"));
    presets.dictNotification[key] = !wasOn;
    presets.dictNotificationTemp[key] = !wasOn;
    settingsCheckBox->setChecked(!wasOn);
}

void AppDelegate::checkBoxPopupAutoMStartedClicked(QObject*) {
    toggleNotificationSetting(window_->cornerPopups().checkBoxPopupAutoMStarted, kAutoMStartedAndDone,
                              window_->settingsPage().checkBoxNoteAutoMStartAndDone);
}

void AppDelegate::checkBoxPopupAutoMcompletedClicked(QObject*) {
    toggleNotificationSetting(window_->cornerPopups().checkBoxPopupAutoMCompleted, kAutoMStartedAndDone,
                              window_->settingsPage().checkBoxNoteAutoMStartAndDone);
}

void AppDelegate::checkBoxPopupAutoScanStartedClicked(QObject*) {
    toggleNotificationSetting(window_->cornerPopups().checkBoxPopupAutoScanStarted, kEnableAutoScanAndDone,
                              window_->settingsPage().checkBoxNoteEnableAutoScanAndDone);
}

void AppDelegate::checkBoxPopupScanClicked(QObject*) {
    toggleNotificationSetting(window_->cornerPopups().checkBoxPopupScan, kScanDoneAndAppMinimized,
                              window_->settingsPage().checkBoxNoteScanDoneAndMinimized);
}

namespace {
// The main button's states in which a click starts something.
bool mainButtonStarts(int state) { return state == 0 || state == 6; }
}  // namespace

void AppDelegate::buttonPopupAutoScanStartedFixNowClicked(QObject*) {
    closePopup(window_->cornerPopups().windowPopupAutoScanStarted);
    showQuandrel(nullptr);
    if (mainButtonStarts(window_->systemScanPage().buttonHoverMain->buttonState())) buttonHoverMainClicked(window_->systemScanPage().buttonHoverMain);
}

void AppDelegate::buttonPopupScanFixNowClicked(QObject*) {
    closePopup(window_->cornerPopups().windowPopupScan);
    showQuandrel(nullptr);
    if (mainButtonStarts(window_->systemScanPage().buttonHoverMain->buttonState())) buttonHoverMainClicked(window_->systemScanPage().buttonHoverMain);
}

}  // namespace ostrelle
