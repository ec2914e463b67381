// Page navigation of the main window: the side-bar actions, the settings page
// switch, the list click action, the scan percentage display, and the wiring
// of the window's pages, dialogs and popups to the controller.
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

// The text beside the number: the percent sign kept clear of its digits.
QString percentSignFor(int value) {
    if (value >= 100) return QStringLiteral("    %");
    if (value >= 10) return QStringLiteral("  %");
    return QStringLiteral("%");
}

}  // namespace

// ---- side bar

void AppDelegate::markSideBarPage(int page) {
    prevSelected = std::int16_t(page);
    window_->sideBar().heading->update();
    const SideBarPage& entry = kSideBarPages[page];
    TitledButton* button = window_.get()->sideBar().*entry.button;
    button->setAttributedTitle(setAttributes(selectedSideBarTitleColor(), QString::fromUtf8(entry.title), 14));
    button->setBackgroundImage(bundleImage(std::string(entry.imageStem) + " 2.png"));
}

void AppDelegate::changeUI() {
    if (prevSelected < 0 || prevSelected > 3) return;
    const SideBarPage& page = kSideBarPages[prevSelected];
    TitledButton* button = window_.get()->sideBar().*page.button;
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
    window_->pageTabView()->selectTabViewItemWithIdentifier(Page::SystemScan);
    markSideBarPage(0);
}

void AppDelegate::buttonFastStartupClicked(QObject*) {
    if (scanRunning || cleanRunning) {
        showProcessRunningDialog();
        return;
    }
    scanForWarnings();
    window_->pageTabView()->selectTabViewItemWithIdentifier(Page::FastStartups);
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
    window_->toolsPage().scrollTool->verticalScrollBar()->setValue(window_->toolsPage().scrollTool->verticalScrollBar()->minimum());
    changeUI();
    markSideBarPage(2);
    window_->pageTabView()->selectTabViewItemWithIdentifier(Page::Tools);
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
         window_->pageTabView()->page(Page::Settings)->findChildren<controls::HoverTrackingButton*>())
        button->mouseExited();
    window_->pageTabView()->selectTabViewItemWithIdentifier(Page::Settings);
}

void AppDelegate::removeSettingsView() { buttonSettingsClicked(nullptr); }

void AppDelegate::singleClickAction(QObject* sender) {
    auto* view = qobject_cast<QAbstractItemView*>(sender);
    if (!view) return;
    const QVariant row = view->property(kClickedRow);
    if (row.isValid() && row.toInt() < 0) view->clearSelection();
}

// ---- the scan percentage display

struct AppDelegate::ProgressClimb {
    bool running = false;
    int value = 0;       // shown now
    int target = 0;      // the highest point asked for
    double pause = 0.0;  // program seconds between two points
    std::unique_ptr<platform::Timer> timer;
    // Each caller's target and what to run once the display is there.
    std::vector<std::pair<int, std::function<void()>>> waiters;
};

void AppDelegate::setProgressAnimated(double fraction, std::function<void()> done) {
    MainWindow& w = *window_;
    const double scaled = std::trunc(fraction * 100.0);
    if (std::isnan(scaled)) {
        if (done) done();
        return;
    }
    const int p = int(std::clamp(scaled, -1000.0, 1000.0));
    if (p == 0) {
        // The reset ends any climb under way.
        finishProgressClimb();
        w.systemScanPage().textScanProcess->setText(QStringLiteral("0"));
        w.systemScanPage().textPercentages->setText(percentSignFor(0));
        // The ring empties with the number: winding it down would leave an
        // arc beside "0 %" for as long as it turns.
        w.systemScanPage().circularIndicator1->setProgress(0.0, false);
        if (done) done();
        return;
    }
    const bool stopAsked = abortScan.load();
    // A display at 100 has finished its run, even while its last pause lasts.
    if (w.systemScanPage().textScanProcess->text().toInt() == 100) finishProgressClimb();
    int current = w.systemScanPage().textScanProcess->text().toInt();
    // After a full run the next one counts from 0 again.
    if (current == 100) current = -1;
    const int target = std::min(p, 100);
    if (current >= target) {
        if (done) done();
        return;
    }
    const double pause = stopAsked ? 0.0 : double(p <= 90 ? 0.3f : 0.1f);

    if (!progressClimb_) progressClimb_ = std::make_shared<ProgressClimb>();
    ProgressClimb& climb = *progressClimb_;
    const bool wasRunning = climb.running;
    climb.value = current;
    climb.target = wasRunning ? std::max(climb.target, target) : target;
    climb.waiters.emplace_back(target, std::move(done));
    if (wasRunning && climb.pause == pause) return;
    climb.pause = pause;
    climb.running = true;
    climb.timer = std::make_unique<platform::Timer>(pause, true, [this] { stepProgress(); });
    climb.timer->start();
    // A new climb shows its first point at once.
    if (!wasRunning) {
        ++climb.value;
        w.systemScanPage().textScanProcess->setText(QString::asprintf("%i", climb.value));
        w.systemScanPage().circularIndicator1->setProgress(double(float(climb.value) / 100.0f), true);
        w.systemScanPage().textPercentages->setText(percentSignFor(climb.value));
    }
}

void AppDelegate::stepProgress() {
    std::shared_ptr<ProgressClimb> climb = progressClimb_;
    if (!climb || !climb->running) return;
    if (climb->value >= climb->target) {
        finishProgressClimb();
        return;
    }
    // Callers whose point was reached a pause ago are done.
    std::vector<std::function<void()>> ready;
    auto reached = std::stable_partition(climb->waiters.begin(), climb->waiters.end(),
                                         [&](const auto& waiter) { return waiter.first > climb->value; });
    for (auto it = reached; it != climb->waiters.end(); ++it) ready.push_back(std::move(it->second));
    climb->waiters.erase(reached, climb->waiters.end());
    for (auto& fn : ready)
        if (fn) fn();
    // A caller may have reset the display meanwhile.
    if (!climb->running || climb->value >= climb->target) return;
    MainWindow& w = *window_;
    ++climb->value;
    w.systemScanPage().textScanProcess->setText(QString::asprintf("%i", climb->value));
    w.systemScanPage().circularIndicator1->setProgress(double(float(climb->value) / 100.0f), true);
    w.systemScanPage().textPercentages->setText(percentSignFor(climb->value));
}

void AppDelegate::finishProgressClimb() {
    std::shared_ptr<ProgressClimb> climb = progressClimb_;
    if (!climb || !climb->running) return;
    climb->running = false;
    // Dropping the timer inside its own callback is allowed.
    climb->timer.reset();
    auto waiters = std::move(climb->waiters);
    climb->waiters.clear();
    for (auto& [target, fn] : waiters)
        if (fn) fn();
}

bool AppDelegate::isProgressClimbing() const { return progressClimb_ && progressClimb_->running; }

double AppDelegate::progressStepPause() const { return isProgressClimbing() ? progressClimb_->pause : 0.0; }

// ---- wiring

void AppDelegate::setUpPagesAndDialogs() {
    MainWindow& w = *window_;

    // Side bar.
    QObject::connect(w.sideBar().buttonSystemScan, &QPushButton::clicked,
                     [this, b = w.sideBar().buttonSystemScan] { buttonSystemScanClicked(b); });
    QObject::connect(w.sideBar().buttonStartup, &QPushButton::clicked,
                     [this, b = w.sideBar().buttonStartup] { buttonFastStartupClicked(b); });
    QObject::connect(w.sideBar().buttonTool, &QPushButton::clicked, [this, b = w.sideBar().buttonTool] { buttonToolsClicked(b); });
    QObject::connect(w.sideBar().buttonSetting, &QPushButton::clicked,
                     [this, b = w.sideBar().buttonSetting] { buttonMainSettingsClicked(b); });
    // The top bar's "Settings" is the side bar's, and the tool pages' Back
    // buttons lead to the page the tool was opened from (the warnings, or the
    // Tools page) as its side-bar button does.
    QObject::connect(w.sideBar().buttonSettings, &QPushButton::clicked,
                     [this, b = w.sideBar().buttonSettings] { buttonMainSettingsClicked(b); });
    for (TitledButton* back : {w.extensionsPage().backTool, w.iPhotoLibraryPage().backIPhoto})
        QObject::connect(back, &QPushButton::clicked, [this, back] {
            if (toolPageFromWarnings_)
                buttonFastStartupClicked(back);
            else
                buttonToolsClicked(back);
        });

    // Clicks outside the rows of the lists.
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{
             w.extensionsPage().tableViewExtMainList, w.extensionsPage().tableViewExtSubList, w.scanResultPage().outlineViewIssuesDetails})
        trackClickedRows(list, this);

    // Dialogs: the close buttons' images, and each button's action.
    const QPixmap& closeNormal = bundleImage("close-dialog-normal.png");
    const QPixmap& closeHover = bundleImage("close-dialog-hover.png");
    for (controls::SmallImageButtonLevel2* close :
         {w.dialogViews().buttonCloseSelectDayPrompt, w.dialogViews().buttonSkipPromptForScanClose, w.dialogViews().buttonSkipPromptForCleanClose,
          w.dialogViews().buttonActivatedCleanedClose, w.dialogViews().buttonCloseProcessRunningDialog, w.dialogViews().buttonNothingSelectedForCleanClose})
        close->setImageNormalHover(&closeNormal, &closeHover);
    using Action = void (AppDelegate::*)(QObject*);
    const std::pair<QAbstractButton*, Action> actions[] = {
        {w.dialogViews().buttonCloseSelectDayPrompt, &AppDelegate::buttonOKOrCloseSelectDayPromptClicked},
        {w.dialogViews().buttonOKSelectDayPrompt, &AppDelegate::buttonOKOrCloseSelectDayPromptClicked},
        {w.dialogViews().buttonSkipPromptForScanClose, &AppDelegate::buttonSkipPromptForScanCloseClicked},
        {w.dialogViews().buttonSkipPromptForScanNo, &AppDelegate::buttonSkipPromptForScanNoClicked},
        {w.dialogViews().buttonSkipPromptForScanYes, &AppDelegate::buttonSkipPromptForScanYesClicked},
        {w.dialogViews().buttonSkipPromptForCleanClose, &AppDelegate::buttonSkipPromptForCleanCloseClicked},
        {w.dialogViews().buttonSkipPromptForCleanNo, &AppDelegate::buttonSkipPromptForCleanNoClicked},
        {w.dialogViews().buttonSkipPromptForCleanYes, &AppDelegate::buttonSkipPromptForCleanYesClicked},
        {w.dialogViews().buttonActivatedCleanedClose, &AppDelegate::buttonActivatedCleanedCloseClicked},
        {w.dialogViews().buttonActivatedCleanedOK, &AppDelegate::buttonActivatedCleanedOKClicked},
        {w.dialogViews().buttonCloseProcessRunningDialog, &AppDelegate::buttonOKOrCloseProcessRunningDialogClicked},
        {w.dialogViews().buttonOKProcessRunningDialog, &AppDelegate::buttonOKOrCloseProcessRunningDialogClicked},
        {w.dialogViews().buttonNothingSelectedForCleanClose, &AppDelegate::buttonNothingSelectedForCleanCloseClicked},
        {w.dialogViews().buttonNothingSelectedForCleanOK, &AppDelegate::buttonNothingSelectedForCleanOKClicked},
        // Corner popups.
        {w.cornerPopups().buttonBramwick, &AppDelegate::popUpReviewClicked},
        {w.cornerPopups().bramwickCheckButton, &AppDelegate::buttonDontShowCheckClicked},
        {w.cornerPopups().buttonCloseBramwick, &AppDelegate::buttonDontShowCheckClicked},
        {w.cornerPopups().buttonPopupCloseAutoMStarted, &AppDelegate::buttonPopupCloseAutoMStartedClicked},
        {w.cornerPopups().buttonPopupCloseAutoMCompleted, &AppDelegate::buttonPopupCloseAutoMCompletedClicked},
        {w.cornerPopups().buttonPopupCloseAutoScanStarted, &AppDelegate::buttonPopupCloseAutoScanStartedClicked},
        {w.cornerPopups().buttonPopupCloseScan, &AppDelegate::buttonPopupCloseScanClicked},
        {w.cornerPopups().checkBoxPopupAutoMStarted, &AppDelegate::checkBoxPopupAutoMStartedClicked},
        {w.cornerPopups().checkBoxPopupAutoMCompleted, &AppDelegate::checkBoxPopupAutoMcompletedClicked},
        {w.cornerPopups().checkBoxPopupAutoScanStarted, &AppDelegate::checkBoxPopupAutoScanStartedClicked},
        {w.cornerPopups().checkBoxPopupScan, &AppDelegate::checkBoxPopupScanClicked},
        {w.cornerPopups().buttonPopupAutoScanStartedFixNow, &AppDelegate::buttonPopupAutoScanStartedFixNowClicked},
        {w.cornerPopups().buttonPopupScanFixNow, &AppDelegate::buttonPopupScanFixNowClicked},
    };
    for (const auto& [button, action] : actions)
        QObject::connect(button, &QAbstractButton::clicked,
                         [this, action = action, button = button] { (this->*action)(button); });

    // Corner popups: their images and titles.
    for (TitledButton* box : {w.cornerPopups().checkBoxPopupAutoMStarted, w.cornerPopups().checkBoxPopupAutoMCompleted,
                              w.cornerPopups().checkBoxPopupAutoScanStarted, w.cornerPopups().checkBoxPopupScan})
        box->setBackgroundImage(bundleImage("popup_unchecked.png"));
    for (controls::ButtonPopupFixNow* fixNow : {w.cornerPopups().buttonPopupAutoScanStartedFixNow, w.cornerPopups().buttonPopupScanFixNow}) {
        fixNow->setText(QStringLiteral("Fix Now"));
        fixNow->initialize();
    }
    for (QLabel* text :
         {w.cornerPopups().textFieldPopupAutoScanStarted, w.cornerPopups().textFieldPopupAutoScanStartedDesc, w.cornerPopups().textFieldPopupScanDesc})
        text->clear();
}

}  // namespace ostrelle
