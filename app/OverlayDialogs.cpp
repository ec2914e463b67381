// The in-window dialogs: each is shown on a fresh half-transparent overlay
// over the whole window and taken down with it. The overlays count one
// another, so the hidden start-up overlay knows how many dialogs are open and
// tells the schedule, and each dialog's buttons hover only while nothing lies
// above their dialog.
#include "AppDelegate.h"
#include "ButtonSettingsSaved.h"
#include "ControlTags.h"
#include "MainWindow.h"
#include "SmallImageButton.h"
#include "UnderlineButton.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"

namespace ostrelle {

void AppDelegate::showOverlayDialog(QWidget* view, std::initializer_list<controls::HoverTrackingButton*> buttons) {
    showOverlayDialog(view, std::vector<controls::HoverTrackingButton*>(buttons));
}

void AppDelegate::showOverlayDialog(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons) {
    // A dialog lies on one overlay at most.
    if (!view || view->parentWidget()) return;
    MainWindow& w = *window_;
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

void AppDelegate::removeOverlayDialog(QWidget* view) {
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

void AppDelegate::showSelectDayPrompt() {
    MainWindow& w = *window_;
    showOverlayDialog(w.dialogViews().viewSettingsSelectDayPrompt, {w.dialogViews().buttonCloseSelectDayPrompt, w.dialogViews().buttonOKSelectDayPrompt});
}

void AppDelegate::removeSelectDayPrompt() { removeOverlayDialog(window_->dialogViews().viewSettingsSelectDayPrompt); }

void AppDelegate::buttonOKOrCloseSelectDayPromptClicked(QObject*) { removeSelectDayPrompt(); }

// ---- skip prompts

void AppDelegate::showSkipPromptForScan(QObject* sender) {
    // A stop already asked for from the main window needs no second asking.
    if (abortScan && controlTag(sender) == 10) return;
    MainWindow& w = *window_;
    showOverlayDialog(w.dialogViews().viewSkipPromptForScan,
                      {w.dialogViews().buttonSkipPromptForScanClose, w.dialogViews().buttonSkipPromptForScanNo, w.dialogViews().buttonSkipPromptForScanYes});
}

void AppDelegate::removeSkipPromptForScan() { removeOverlayDialog(window_->dialogViews().viewSkipPromptForScan); }

void AppDelegate::buttonSkipPromptForScanCloseClicked(QObject*) { removeSkipPromptForScan(); }

void AppDelegate::buttonSkipPromptForScanNoClicked(QObject*) { removeSkipPromptForScan(); }

void AppDelegate::buttonSkipPromptForScanYesClicked(QObject*) {
    abortScan = true;
    // A scheduled scan goes on into its clean: that is called off too.
    if (scheduledScanAndCleanRunning) abortCleaning = true;
    window_->systemScanPage().buttonUnderlineMain->setButtonState(0);
    removeSkipPromptForScan();
}

void AppDelegate::showSkipPromptForClean() {
    MainWindow& w = *window_;
    showOverlayDialog(w.dialogViews().viewSkipPromptForClean,
                      {w.dialogViews().buttonSkipPromptForCleanClose, w.dialogViews().buttonSkipPromptForCleanNo, w.dialogViews().buttonSkipPromptForCleanYes});
}

void AppDelegate::removeSkipPromptForClean() { removeOverlayDialog(window_->dialogViews().viewSkipPromptForClean); }

void AppDelegate::buttonSkipPromptForCleanCloseClicked(QObject*) { removeSkipPromptForClean(); }

void AppDelegate::buttonSkipPromptForCleanNoClicked(QObject*) { removeSkipPromptForClean(); }

void AppDelegate::buttonSkipPromptForCleanYesClicked(QObject*) {
    abortCleaning = true;
    removeSkipPromptForClean();
}

// ---- clean summary

// The clean result screen reports the same figures; the summary stays hidden.
void AppDelegate::showViewActivatedCleaned() {}

void AppDelegate::removeViewActivatedCleaned() { removeOverlayDialog(window_->dialogViews().viewActivatedCleaned); }

void AppDelegate::buttonActivatedCleanedCloseClicked(QObject*) { removeViewActivatedCleaned(); }

void AppDelegate::buttonActivatedCleanedOKClicked(QObject*) { removeViewActivatedCleaned(); }

// ---- process running

void AppDelegate::showProcessRunningDialog() {
    MainWindow& w = *window_;
    showOverlayDialog(w.dialogViews().viewProcessRunningDialog, {w.dialogViews().buttonCloseProcessRunningDialog, w.dialogViews().buttonOKProcessRunningDialog});
}

void AppDelegate::removeProcessRunningDialog() { removeOverlayDialog(window_->dialogViews().viewProcessRunningDialog); }

void AppDelegate::buttonOKOrCloseProcessRunningDialogClicked(QObject*) { removeProcessRunningDialog(); }

// ---- nothing selected for the clean

void AppDelegate::showViewNothingSelectedForClean() {
    MainWindow& w = *window_;
    showOverlayDialog(w.dialogViews().viewNothingSelectedForClean,
                      {w.dialogViews().buttonNothingSelectedForCleanClose, w.dialogViews().buttonNothingSelectedForCleanOK});
}

void AppDelegate::removeViewNothingSelectedForClean() { removeOverlayDialog(window_->dialogViews().viewNothingSelectedForClean); }

void AppDelegate::buttonNothingSelectedForCleanCloseClicked(QObject*) { removeViewNothingSelectedForClean(); }

void AppDelegate::buttonNothingSelectedForCleanOKClicked(QObject*) { removeViewNothingSelectedForClean(); }

}  // namespace ostrelle
