#include "Navigation.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTreeWidget>
#include <initializer_list>

#include "Drawing.h"
#include "HoverTrackingButton.h"
#include "IPhotoPanel.h"
#include "Images.h"
#include "MainWindow.h"
#include "ViewBackground.h"

namespace ostrelle {

namespace {

// The property a list's last click leaves behind: the row clicked, or -1 for
// a click outside every row.
constexpr const char* kClickedRow = "clickedRow";

// Notes where each click in a list fell; a click outside every row is the
// list's action too (the list itself reports only clicks on rows).
class ClickedRowTracker : public QObject {
public:
    ClickedRowTracker(QAbstractItemView* view, Navigation* navigation)
        : QObject(view), view_(view), navigation_(navigation) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int row = view_->indexAt(mouse->position().toPoint()).row();
        view_->setProperty(kClickedRow, row);
        if (row < 0) navigation_->singleClickAction(view_);
        return false;
    }

private:
    QAbstractItemView* view_;
    Navigation* navigation_;
};

}  // namespace

Navigation::Navigation(Needs needs) : needs_(std::move(needs)) {}

const QPixmap& Navigation::image(const std::string& name) const { return platform::imageInBundle(needs_.bundle, name); }

void Navigation::connectWindow() {
    MainWindow& w = *needs_.window;
    SideBar* bar = &w.sideBar();
    QObject::connect(bar, &SideBar::systemScanClicked, this, &Navigation::buttonSystemScanClicked);
    QObject::connect(bar, &SideBar::fastStartupsClicked, this, &Navigation::buttonFastStartupClicked);
    QObject::connect(bar, &SideBar::toolsClicked, this, &Navigation::buttonToolsClicked);
    // The top bar's "Settings" is the side bar's, and the tool pages' Back
    // buttons lead to the page the tool was opened from (the warnings, or the
    // Tools page) as its side-bar button does.
    QObject::connect(bar, &SideBar::settingsClicked, this, &Navigation::buttonMainSettingsClicked);
    const auto back = [this] {
        if (toolPageFromWarnings_)
            buttonFastStartupClicked();
        else
            buttonToolsClicked();
    };
    QObject::connect(&w.extensionsPage(), &ExtensionsPage::backClicked, &w.extensionsPage(), back);
    QObject::connect(&w.iPhotoLibraryPage(), &IPhotoLibraryPage::backClicked, &w.iPhotoLibraryPage(), back);

    // Clicks outside the rows of the lists.
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{
             w.extensionsPage().lists()[0], w.extensionsPage().lists()[1], w.scanResultPage().issueOutline()})
        list->viewport()->installEventFilter(new ClickedRowTracker(list, this));
}

// ---- side bar

void Navigation::markSideBarPage(int page) {
    selectedPage_ = page;
    SideBar& bar = needs_.window->sideBar();
    bar.refreshHeading();
    bar.showPageChosen(page, true, [this](const std::string& name) -> const QPixmap& { return image(name); });
}

void Navigation::changeUI() {
    if (selectedPage_ < 0 || selectedPage_ > 3) return;
    needs_.window->sideBar().showPageChosen(selectedPage_, false,
                                            [this](const std::string& name) -> const QPixmap& { return image(name); });
}

AttributedString Navigation::setAttributes(const QColor& color, const QString& text, double fontSize) {
    return titleInStyle(color, text, fontSize);
}

void Navigation::buttonSystemScanClicked() {
    if (runUnderWay()) return;
    if (selectedPage_ == 0) return;
    changeUI();
    needs_.window->pageTabView()->selectTabViewItemWithIdentifier(Page::SystemScan);
    markSideBarPage(0);
}

void Navigation::buttonFastStartupClicked() {
    if (runUnderWay()) {
        emit processRunningDialogAsked();
        return;
    }
    emit warningsScanAsked();
    needs_.window->pageTabView()->selectTabViewItemWithIdentifier(Page::FastStartups);
    changeUI();
    markSideBarPage(1);
}

void Navigation::buttonToolsClicked() {
    // The last-used texts are refreshed whatever runs.
    emit toolUsedTimesAsked();
    if (runUnderWay()) {
        emit processRunningDialogAsked();
        return;
    }
    // The warnings are up to date before the page shows.
    emit warningsScanThreadAsked();
    MainWindow& w = *needs_.window;
    w.toolsPage().scrollToTop();
    changeUI();
    markSideBarPage(2);
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::Tools);
}

void Navigation::buttonMainSettingsClicked() {
    if (runUnderWay()) {
        emit processRunningDialogAsked();
        return;
    }
    if (selectedPage_ != 3) pageBeforeSettings_ = selectedPage_;
    changeUI();
    markSideBarPage(3);
    buttonSettingsClicked();
}

void Navigation::buttonSettingsClicked() { emit settingsAsked(); }

void Navigation::showSettingsView() {
    MainWindow& w = *needs_.window;
    // No button of the page comes up drawn as hovered.
    for (controls::HoverTrackingButton* button :
         w.pageTabView()->page(Page::Settings)->findChildren<controls::HoverTrackingButton*>())
        button->mouseExited();
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::Settings);
}

void Navigation::removeSettingsView() { buttonSettingsClicked(); }

void Navigation::leaveSettingsView() {
    switch (pageBeforeSettings_) {
    case 1: buttonFastStartupClicked(); break;
    case 2: buttonToolsClicked(); break;
    default:
        // Also when the side bar still marks the System Scan page (the page
        // was opened by other means), which its button then leaves alone.
        if (selectedPage_ == 0) selectedPage_ = kNoPage;
        buttonSystemScanClicked();
        break;
    }
}

void Navigation::singleClickAction(QAbstractItemView* view) {
    if (!view) return;
    const QVariant row = view->property(kClickedRow);
    if (row.isValid() && row.toInt() < 0) view->clearSelection();
}

void Navigation::showIPhotoTab(const std::string& identifier) {
    MainPageTabView* pages = needs_.window->pageTabView();
    if (identifier == IPhotoPanel::kLibraryTab)
        pages->selectTabViewItemWithIdentifier(Page::IPhotoLibrary);
    else if (identifier == IPhotoPanel::kResultsTab)
        pages->selectTabViewItemWithIdentifier(Page::IPhotoResults);
    pages->update();
}

}  // namespace ostrelle
