// Page navigation of the main window: the side-bar actions, the settings page
// switch, the list click action, and the wiring of the window's pages,
// dialogs and popups to the controller.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <utility>

#include "AppDelegate.h"
#include "ViewBackground.h"
#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"
#include "ButtonSettingsSaved.h"
#include "Drawing.h"
#include "JESCircularProgressView.h"
#include "MainWindow.h"
#include "SettingsWindow.h"
#include "SideBarPages.h"
#include "SmallImageButton.h"
#include "Threads.h"
#include "TitledButton.h"

namespace ostrelle {

namespace {

// The property a list's last click leaves behind: the row clicked, or -1 for
// a click outside every row.
constexpr const char* kClickedRow = "clickedRow";

// Notes where each click in a list fell; a click outside every row is the
// list's action too (the list itself reports only clicks on rows).
class ClickedRowTracker : public QObject {
public:
    ClickedRowTracker(QAbstractItemView* view, AppDelegate* controller)
        : QObject(view), view_(view), controller_(controller) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int row = view_->indexAt(mouse->position().toPoint()).row();
        view_->setProperty(kClickedRow, row);
        if (row < 0) controller_->singleClickAction(view_);
        return false;
    }

private:
    QAbstractItemView* view_;
    AppDelegate* controller_;
};

void trackClickedRows(QAbstractItemView* view, AppDelegate* controller) {
    view->viewport()->installEventFilter(new ClickedRowTracker(view, controller));
}

}  // namespace

// ---- side bar

void AppDelegate::markSideBarPage(int page) {
    prevSelected = std::int16_t(page);
    window_->heading->update();
    const SideBarPage& entry = kSideBarPages[page];
    TitledButton* button = window_.get()->*entry.button;
    button->setAttributedTitle(setAttributes(selectedSideBarTitleColor(), QString::fromUtf8(entry.title), 14));
    button->setBackgroundImage(bundleImage(std::string(entry.imageStem) + " 2.png"));
}

void AppDelegate::changeUI() {
    if (prevSelected < 0 || prevSelected > 3) return;
    const SideBarPage& page = kSideBarPages[prevSelected];
    TitledButton* button = window_.get()->*page.button;
    button->setBackgroundImage(bundleImage(std::string(page.imageStem) + " 1.png"));
    button->setAttributedTitle(setAttributes(Qt::white, QString::fromUtf8(page.title), 14));
    button->setHighlightsWhenPressed(false);
}

AttributedString AppDelegate::setAttributes(const QColor& color, const QString& text, double fontSize) {
    topBarTextAttributes = {color, controls::systemFont(fontSize), std::nullopt};
    return {text, topBarTextAttributes};
}

void AppDelegate::buttonSystemScanClicked(QObject*) {
    if (scanRunning || cleanRunning) return;
    if (prevSelected == 0) return;
    changeUI();
    window_->tabViewIssues->selectTabViewItemWithIdentifier("9");
    markSideBarPage(0);
}

void AppDelegate::buttonFastStartupClicked(QObject*) {
    if (scanRunning || cleanRunning) {
        showProcessRunningDialog();
        return;
    }
    scanForWarnings();
    window_->tabViewIssues->selectTabViewItemWithIdentifier("4");
    changeUI();
    markSideBarPage(1);
}

void AppDelegate::buttonToolsClicked(QObject*) {
    // The last-used texts are refreshed whatever runs.
    toolsPanel->refreshToolUsedTimes();
    if (scanRunning || cleanRunning) {
        showProcessRunningDialog();
        return;
    }
    // The warnings are up to date before the page shows.
    scanForWarningsThread();
    window_->scrollTool->verticalScrollBar()->setValue(window_->scrollTool->verticalScrollBar()->minimum());
    changeUI();
    markSideBarPage(2);
    window_->tabViewIssues->selectTabViewItemWithIdentifier("3");
}

void AppDelegate::buttonMainSettingsClicked(QObject*) {
    if (scanRunning || cleanRunning) {
        showProcessRunningDialog();
        return;
    }
    changeUI();
    markSideBarPage(3);
    buttonSettingsClicked(nullptr);
}

void AppDelegate::buttonSettingsClicked(QObject*) { settingsWindow().buttonSettingsClicked(); }

void AppDelegate::showSettingsView() {
    // No button of the page comes up drawn as hovered.
    for (controls::HoverTrackingButton* button :
         window_->tabViewIssues->page("5")->findChildren<controls::HoverTrackingButton*>())
        button->mouseExited();
    window_->tabViewIssues->selectTabViewItemWithIdentifier("5");
}

void AppDelegate::removeSettingsView() { buttonSettingsClicked(nullptr); }

void AppDelegate::singleClickAction(QObject* sender) {
    auto* view = qobject_cast<QAbstractItemView*>(sender);
    if (!view) return;
    const QVariant row = view->property(kClickedRow);
    if (row.isValid() && row.toInt() < 0) view->clearSelection();
}

// ---- wiring

void AppDelegate::setUpPagesAndDialogs() {
    MainWindow& w = *window_;

    // Side bar.
    QObject::connect(w.buttonSystemScan, &QPushButton::clicked,
                     [this, b = w.buttonSystemScan] { buttonSystemScanClicked(b); });
    QObject::connect(w.buttonStartup, &QPushButton::clicked,
                     [this, b = w.buttonStartup] { buttonFastStartupClicked(b); });
    QObject::connect(w.buttonTool, &QPushButton::clicked, [this, b = w.buttonTool] { buttonToolsClicked(b); });
    QObject::connect(w.buttonSetting, &QPushButton::clicked,
                     [this, b = w.buttonSetting] { buttonMainSettingsClicked(b); });
    // The top bar's "Settings" is the side bar's, and the tool pages' Back
    // buttons lead to the page the tool was opened from (the warnings, or the
    // Tools page) as its side-bar button does.
    QObject::connect(w.buttonSettings, &QPushButton::clicked,
                     [this, b = w.buttonSettings] { buttonMainSettingsClicked(b); });
    for (TitledButton* back : {w.backTool, w.backIPhoto})
        QObject::connect(back, &QPushButton::clicked, [this, back] {
            if (toolPageFromWarnings_)
                buttonFastStartupClicked(back);
            else
                buttonToolsClicked(back);
        });

    // Clicks outside the rows of the lists.
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{
             w.tableViewExtMainList, w.tableViewExtSubList, w.outlineViewIssuesDetails})
        trackClickedRows(list, this);

    // Dialogs: the close buttons' images, and each button's action.
    const QPixmap& closeNormal = bundleImage("close-dialog-normal.png");
    const QPixmap& closeHover = bundleImage("close-dialog-hover.png");
    for (controls::SmallImageButtonLevel2* close :
         {w.buttonCloseSelectDayPrompt, w.buttonSkipPromptForScanClose, w.buttonSkipPromptForCleanClose,
          w.buttonActivatedCleanedClose, w.buttonCloseProcessRunningDialog, w.buttonNothingSelectedForCleanClose})
        close->setImageNormalHover(&closeNormal, &closeHover);
    using Action = void (AppDelegate::*)(QObject*);
    const std::pair<QAbstractButton*, Action> actions[] = {
        {w.buttonCloseSelectDayPrompt, &AppDelegate::buttonOKOrCloseSelectDayPromptClicked},
        {w.buttonOKSelectDayPrompt, &AppDelegate::buttonOKOrCloseSelectDayPromptClicked},
        {w.buttonSkipPromptForScanClose, &AppDelegate::buttonSkipPromptForScanCloseClicked},
        {w.buttonSkipPromptForScanNo, &AppDelegate::buttonSkipPromptForScanNoClicked},
        {w.buttonSkipPromptForScanYes, &AppDelegate::buttonSkipPromptForScanYesClicked},
        {w.buttonSkipPromptForCleanClose, &AppDelegate::buttonSkipPromptForCleanCloseClicked},
        {w.buttonSkipPromptForCleanNo, &AppDelegate::buttonSkipPromptForCleanNoClicked},
        {w.buttonSkipPromptForCleanYes, &AppDelegate::buttonSkipPromptForCleanYesClicked},
        {w.buttonActivatedCleanedClose, &AppDelegate::buttonActivatedCleanedCloseClicked},
        {w.buttonActivatedCleanedOK, &AppDelegate::buttonActivatedCleanedOKClicked},
        {w.buttonCloseProcessRunningDialog, &AppDelegate::buttonOKOrCloseProcessRunningDialogClicked},
        {w.buttonOKProcessRunningDialog, &AppDelegate::buttonOKOrCloseProcessRunningDialogClicked},
        {w.buttonNothingSelectedForCleanClose, &AppDelegate::buttonNothingSelectedForCleanCloseClicked},
        {w.buttonNothingSelectedForCleanOK, &AppDelegate::buttonNothingSelectedForCleanOKClicked},
        // Corner popups.
        {w.buttonBramwick, &AppDelegate::popUpReviewClicked},
        {w.bramwickCheckButton, &AppDelegate::buttonDontShowCheckClicked},
        {w.buttonCloseBramwick, &AppDelegate::buttonDontShowCheckClicked},
        {w.buttonPopupCloseAutoMStarted, &AppDelegate::buttonPopupCloseAutoMStartedClicked},
        {w.buttonPopupCloseAutoMCompleted, &AppDelegate::buttonPopupCloseAutoMCompletedClicked},
        {w.buttonPopupCloseAutoScanStarted, &AppDelegate::buttonPopupCloseAutoScanStartedClicked},
        {w.buttonPopupCloseScan, &AppDelegate::buttonPopupCloseScanClicked},
        {w.checkBoxPopupAutoMStarted, &AppDelegate::checkBoxPopupAutoMStartedClicked},
        {w.checkBoxPopupAutoMCompleted, &AppDelegate::checkBoxPopupAutoMcompletedClicked},
        {w.checkBoxPopupAutoScanStarted, &AppDelegate::checkBoxPopupAutoScanStartedClicked},
        {w.checkBoxPopupScan, &AppDelegate::checkBoxPopupScanClicked},
        {w.buttonPopupAutoScanStartedFixNow, &AppDelegate::buttonPopupAutoScanStartedFixNowClicked},
        {w.buttonPopupScanFixNow, &AppDelegate::buttonPopupScanFixNowClicked},
    };
    for (const auto& [button, action] : actions)
        QObject::connect(button, &QAbstractButton::clicked,
                         [this, action = action, button = button] { (this->*action)(button); });

    // Corner popups: their images and titles.
    for (TitledButton* box : {w.checkBoxPopupAutoMStarted, w.checkBoxPopupAutoMCompleted,
                              w.checkBoxPopupAutoScanStarted, w.checkBoxPopupScan})
        box->setBackgroundImage(bundleImage("popup_unchecked.png"));
    for (controls::ButtonPopupFixNow* fixNow : {w.buttonPopupAutoScanStartedFixNow, w.buttonPopupScanFixNow}) {
        fixNow->setText(QStringLiteral("Fix Now"));
        fixNow->initialize();
    }
    for (QLabel* text :
         {w.textFieldPopupAutoScanStarted, w.textFieldPopupAutoScanStartedDesc, w.textFieldPopupScanDesc})
        text->clear();
}

}  // namespace ostrelle
