#pragma once
// Ostrelle's windows as the controller finds them before it sets them up: the
// main window with its side bar, page tab view and pages, and the splash
// window. The window builds its pages in order and owns them; each page owns
// its controls (app/pages/). The controller gives them their values, images
// and actions (AppDelegate). Main thread only.
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "pages/ContentSize.h"
#include "pages/CornerPopupViews.h"
#include "pages/HomeScreens.h"
#include "pages/OverlayDialogViews.h"
#include "pages/Page.h"
#include "pages/PageTabView.h"
#include "pages/ProgressSheetViews.h"
#include "pages/RadioMatrix.h"
#include "pages/ScanResultPage.h"
#include "pages/RoundedImageView.h"
#include "pages/SettingsPage.h"
#include "pages/SideBar.h"
#include "pages/SystemScanPage.h"
#include "pages/ToolPages.h"
#include "MoviePlayer.h"
#include "ViewBordered.h"
#include "TitledButton.h"
#include "roundWindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableView;
class QTableWidget;
class QPushButton;
class QTreeWidget;

namespace ostrelle {
class IPhotoOutlineView;
}

namespace controls {
class ButtonAutoMSwitch;
class ButtonPopupClose;
class ButtonPopupFixNow;
class ButtonSettingsSaved;
class HoverButton;
class JESCircularProgressView;
class SmallImageButtonLevel2;
class ViewCleanResult;
class ViewImageViewRiskMeter;
class ViewSettingsSaved;
class UnderlineButton;
class UnderlineButtonSpecs;
class ViewSubListHeader;
class ViewTableTopBar;
class ViewStartupIssues;
class ViewTableTopBarWide;
class ViewBackgroundWhite;
class ScanningTopView;
class Heading;
class ViewTopBar;
class WindowPopup;
class viewBleed;
class ProgressIndicator;
}  // namespace controls

namespace ostrelle {

using controls::ProgressIndicator;
class ProgressSheet;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The content area the dialogs' overlay covers.
    static constexpr int kContentWidth = ostrelle::kContentWidth;
    static constexpr int kContentHeight = ostrelle::kContentHeight;

    MainWindow();
    ~MainWindow() override;

    // Asked when the user closes the window; answering false keeps it open.
    std::function<bool()> shouldClose;
    // The platform's Quit (Ctrl+Q), wherever the application has focus.
    QAction* quitAction = nullptr;

    // The pages, chosen by Page.
    MainPageTabView* pageTabView() const { return pageTabView_; }

    SideBar& sideBar() { return *sideBar_; }
    const SideBar& sideBar() const { return *sideBar_; }
    // The home screens' two screens (the System Scan, scan result and clean
    // result pages are the home screens).
    SystemScanPage& systemScanPage() { return homeScreens_->statusRows(); }
    const SystemScanPage& systemScanPage() const { return homeScreens_->statusRows(); }
    ScanResultPage& scanResultPage() { return homeScreens_->issueList(); }
    const ScanResultPage& scanResultPage() const { return homeScreens_->issueList(); }
    FastStartupsPage& fastStartupsPage() { return *fastStartupsPage_; }
    const FastStartupsPage& fastStartupsPage() const { return *fastStartupsPage_; }
    ToolsPage& toolsPage() { return *toolsPage_; }
    const ToolsPage& toolsPage() const { return *toolsPage_; }
    ExtensionsPage& extensionsPage() { return *extensionsPage_; }
    const ExtensionsPage& extensionsPage() const { return *extensionsPage_; }
    IPhotoLibraryPage& iPhotoLibraryPage() { return *iPhotoLibraryPage_; }
    const IPhotoLibraryPage& iPhotoLibraryPage() const { return *iPhotoLibraryPage_; }
    IPhotoResultsPage& iPhotoResultsPage() { return *iPhotoResultsPage_; }
    const IPhotoResultsPage& iPhotoResultsPage() const { return *iPhotoResultsPage_; }
    MailPage& mailPage() { return *mailPage_; }
    const MailPage& mailPage() const { return *mailPage_; }
    SettingsPage& settingsPage() { return *settingsPage_; }
    const SettingsPage& settingsPage() const { return *settingsPage_; }
    OverlayDialogViews& dialogViews() { return *dialogViews_; }
    const OverlayDialogViews& dialogViews() const { return *dialogViews_; }
    ProgressSheetViews& progressSheetViews() { return *progressSheetViews_; }
    const ProgressSheetViews& progressSheetViews() const { return *progressSheetViews_; }
    CornerPopupViews& cornerPopups() { return *cornerPopups_; }
    const CornerPopupViews& cornerPopups() const { return *cornerPopups_; }
    HomeScreens& homeScreens() { return *homeScreens_; }
    const HomeScreens& homeScreens() const { return *homeScreens_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MainPageTabView* pageTabView_ = nullptr;
    SideBar* sideBar_ = nullptr;
    FastStartupsPage* fastStartupsPage_ = nullptr;
    ToolsPage* toolsPage_ = nullptr;
    ExtensionsPage* extensionsPage_ = nullptr;
    IPhotoLibraryPage* iPhotoLibraryPage_ = nullptr;
    IPhotoResultsPage* iPhotoResultsPage_ = nullptr;
    MailPage* mailPage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    OverlayDialogViews* dialogViews_ = nullptr;
    ProgressSheetViews* progressSheetViews_ = nullptr;
    CornerPopupViews* cornerPopups_ = nullptr;
    HomeScreens* homeScreens_ = nullptr;
};

// The splash window of the normal launch. Its visibility can be read from any
// thread (the start-up thread waits for it to close).
class SplashWindow : public controls::roundWindow {
    Q_OBJECT
public:
    explicit SplashWindow(const QPixmap& icon);
    ~SplashWindow() override;
    std::shared_ptr<const std::atomic<bool>> visibility() const { return visible_; }
    bool isShown() const { return visible_->load(); }
    // Whether the window has painted itself since it was made.
    bool hasPainted() const { return painted_; }

signals:
    // Right after each paint of the window itself.
    void painted();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<std::atomic<bool>> visible_ = std::make_shared<std::atomic<bool>>(false);
    bool painted_ = false;
};

}  // namespace ostrelle
