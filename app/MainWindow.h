#pragma once
// Ostrelle's windows as the controller finds them before it sets them up: the
// main window with its side bar, page tab view and the controls of each page,
// and the splash window. These classes only build and place the controls; the
// controller gives them their values, images and actions (AppDelegate).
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

// The page tab view: pages selected by their identifier ("9" System Scan,
// "1" issues, "4" Fast Startups, "3" Tools, "5" Settings, ...).
class PageTabView : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
    void addPage(const std::string& identifier, QWidget* page);
    // Does nothing for an identifier without a page.
    void selectTabViewItemWithIdentifier(const std::string& identifier);
    std::string selectedIdentifier() const;
    QWidget* page(const std::string& identifier) const;

private:
    std::map<std::string, QWidget*> pages_;
    // The identifier last selected: several identifiers may name one page.
    std::string selected_;
};

// A column of radio buttons picked by row, as the deletion options are.
class RadioMatrix : public QWidget {
    Q_OBJECT
public:
    RadioMatrix(const QStringList& titles, QWidget* parent = nullptr);
    void selectCellAtRow(int row, int column);
    // The checked row, or -1.
    int selectedRow() const;
    QRadioButton* cellAtRow(int row) const;
    int numberOfRows() const { return int(cells_.size()); }

signals:
    void clicked();

private:
    std::vector<QRadioButton*> cells_;
};

// An image view whose picture is clipped to rounded corners.
class RoundedImageView : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setImage(const QPixmap& image);
    const QPixmap& image() const { return image_; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return cornerRadius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
    qreal cornerRadius_ = 0;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The content area the dialogs' overlay covers.
    static constexpr int kContentWidth = 1012;
    static constexpr int kContentHeight = 521;

    MainWindow();
    ~MainWindow() override;

    // Asked when the user closes the window; answering false keeps it open.
    std::function<bool()> shouldClose;
    // The platform's Quit (Ctrl+Q), wherever the application has focus.
    QAction* quitAction = nullptr;

    // ---- side bar and top bar
    RoundedImageView* imageUserPic = nullptr;
    QLabel* textUserName = nullptr;
    TitledButton* buttonSystemScan = nullptr;
    TitledButton* buttonStartup = nullptr;
    TitledButton* buttonTool = nullptr;
    TitledButton* buttonSetting = nullptr;
    TitledButton* buttonHelp = nullptr;
    TitledButton* buttonSettings = nullptr;
    TitledButton* buttonGooglePlus = nullptr;
    TitledButton* buttonTwitter = nullptr;
    TitledButton* buttonFacebook = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* statusMenu = nullptr;
    controls::ViewTopBar* topBarBottom = nullptr;
    controls::ScanningTopView* scanningTopView = nullptr;
    // Repainted whenever the chosen side-bar page changes.
    controls::Heading* heading = nullptr;
    PageTabView* tabViewIssues = nullptr;

    // ---- System Scan page ("9")
    controls::HoverButton* buttonHoverMain = nullptr;
    controls::UnderlineButton* buttonUnderlineMain = nullptr;
    controls::UnderlineButtonSpecs* buttonFullSpecs = nullptr;
    controls::JESCircularProgressView* circularIndicator1 = nullptr;
    QLabel* textScanProcess = nullptr;
    QLabel* textPercentages = nullptr;
    QLabel* progressTextParth = nullptr;
    QLabel* imageViewJunkFiles = nullptr;
    QLabel* imageViewInternetIssues = nullptr;
    QLabel* imageViewPCHistory = nullptr;
    QLabel* imageViewTrashFiles = nullptr;
    QLabel* textFieldCountJunkFiles = nullptr;
    QLabel* textFieldCountInternetIssues = nullptr;
    QLabel* textFieldCountPCHistory = nullptr;
    QLabel* textFieldCountTrashFiles = nullptr;
    QWidget* avPlayerView = nullptr;
    // "Last Scan: <date>" of the last scan that ended.
    QLabel* mainLastScanText = nullptr;
    // The issue summary of the last scan: its count line, picture, the box
    // shown while issues remain, and the advice under it.
    QLabel* mainIssuesDetailText = nullptr;
    QLabel* mainImage = nullptr;
    QFrame* mainSomeIssueBox = nullptr;
    QLabel* mainErrDescText = nullptr;
    // The maker's other applications: the name of each, whether it is
    // installed, and its Open or Download button.
    QLabel* solution1Name = nullptr;
    QLabel* solution2Name = nullptr;
    QLabel* solution1Text = nullptr;
    QLabel* solution2Text = nullptr;
    TitledButton* solution1Button = nullptr;
    TitledButton* soloution2Button = nullptr;
    controls::ViewTopBar* topBarComputerInfo = nullptr;
    QLabel* imageViewComputerIcon = nullptr;
    QLabel* textFieldComputerName = nullptr;
    QLabel* textFieldComputerModel = nullptr;
    QLabel* textFieldComputerCPUType = nullptr;
    QLabel* textFieldComputerCPUCores = nullptr;
    QLabel* textFieldComputerRAMSize = nullptr;
    QLabel* textFieldComputerOSVersion = nullptr;
    TitledButton* buttonCancelScan = nullptr;
    TitledButton* buttonContinue = nullptr;
    TitledButton* buttonFixIssues = nullptr;

    // ---- scan result page ("1")
    controls::ViewTopBar* topBarScanResult = nullptr;
    controls::ViewTopBar* topBarScanResultATF = nullptr;
    QLabel* textFieldScanResultHeader = nullptr;
    QLabel* textFieldScanResultATFHeader = nullptr;
    QLabel* textFieldErrorCount = nullptr;
    QLabel* textFieldIssuesDescription = nullptr;
    QTreeWidget* outlineViewIssuesDetails = nullptr;
    TitledButton* mainFixButton = nullptr;
    TitledButton* mainScanButton = nullptr;
    TitledButton* mainZeroScanButton = nullptr;

    // ---- clean result page ("2")
    controls::ViewTopBar* topBarCleanResult = nullptr;
    QLabel* textFieldCleanResultHeader = nullptr;
    QLabel* textCleanAnim = nullptr;
    TitledButton* buttonStartOver = nullptr;

    // ---- Fast Startups page ("4"): the warnings
    QTableView* tableViewWarnings = nullptr;

    // ---- startup items dialog (no parent while hidden)
    controls::ViewStartupIssues* viewStartupIssues = nullptr;
    QTableView* tableViewStartupIssues = nullptr;
    TitledButton* buttonRemoveStartup = nullptr;

    // ---- Tools page ("3"): its content scrolls
    QScrollArea* scrollTool = nullptr;
    QLabel* textFieldWarningInfoStatic = nullptr;
    QLabel* textFieldWarningInfoClickToFixStatic = nullptr;
    TitledButton* buttonMainIPhoto = nullptr;
    TitledButton* backTool = nullptr;

    // ---- extensions manager page ("6")
    controls::ViewTableTopBar* viewTTBExtMainList = nullptr;
    controls::ViewTableTopBar* viewTTBExtSubList = nullptr;
    QCheckBox* buttonCheckBoxExtMainList = nullptr;
    QComboBox* popUpButtonExtMainList = nullptr;
    QCheckBox* buttonCheckBoxExtSubList = nullptr;
    QComboBox* popUpButtonExtSubList = nullptr;
    QLabel* textFieldExtensionsTitle = nullptr;
    controls::ViewSubListHeader* viewExtSubListHeader = nullptr;
    QTableView* tableViewExtMainList = nullptr;
    QTableView* tableViewExtSubList = nullptr;
    TitledButton* buttonEraseExt = nullptr;

    // ---- iPhoto cleaner: library page ("7")
    QLabel* imageViewSelectedLibraryIcon = nullptr;
    QLabel* textFieldSelectedLibraryName = nullptr;
    QLabel* textFieldSelectedLibraryLocation = nullptr;
    TitledButton* buttonScanLibrary = nullptr;
    TitledButton* buttonChangeLibrary = nullptr;
    QFrame* boxDetailedResults = nullptr;
    QLabel* textFieldScanStatusShort = nullptr;
    QLabel* textFieldScanResultShort = nullptr;
    TitledButton* buttonDetailedResults = nullptr;
    // The cleaner's totals line.
    QLabel* textFieldResult = nullptr;
    // Back to the Tools page.
    TitledButton* backIPhoto = nullptr;

    // ---- iPhoto cleaner: detailed results page ("8")
    controls::ViewTableTopBarWide* viewTTBWIPhoto = nullptr;
    QCheckBox* buttonCheckBoxIPhotoMainList = nullptr;
    QComboBox* popUpButtonIPhotoMainList = nullptr;
    IPhotoOutlineView* outlineViewIPhoto = nullptr;
    QLabel* textFieldIPhotoDataSelected = nullptr;
    TitledButton* buttonErase = nullptr;
    TitledButton* buttonStartOverIPhoto = nullptr;

    // ---- mail attachments page ("10")
    TitledButton* cleanMailButton = nullptr;
    TitledButton* emailBackButton = nullptr;
    QTableView* mailTableView = nullptr;       // kinds
    QTableView* mailTableViewItems = nullptr;  // items of the shown kind
    QCheckBox* typeSelectAllButton = nullptr;
    QCheckBox* itemsSelectAllButton = nullptr;
    QComboBox* mailTypePopup = nullptr;
    QComboBox* itemPopup = nullptr;
    QLabel* progressText = nullptr;
    QProgressBar* emailProgress = nullptr;

    // ---- Settings page ("5")
    RadioMatrix* matrixFileDeletionOptions = nullptr;
    QComboBox* popUpButtonFileDeletionMethod = nullptr;
    QComboBox* popUpButtonAutoMOnIdle = nullptr;
    controls::ButtonAutoMSwitch* buttonAutoMSwitch = nullptr;
    QCheckBox* checkBoxSunday = nullptr;
    QCheckBox* checkBoxMonday = nullptr;
    QCheckBox* checkBoxTuesday = nullptr;
    QCheckBox* checkBoxWednesday = nullptr;
    QCheckBox* checkBoxThursday = nullptr;
    QCheckBox* checkBoxFriday = nullptr;
    QCheckBox* checkBoxSaturday = nullptr;
    QDateTimeEdit* datePickerAutoMSchedule = nullptr;
    QCheckBox* checkBoxNoteScanDoneAndMinimized = nullptr;
    QCheckBox* checkBoxNoteAutoMStartAndDone = nullptr;
    QCheckBox* checkBoxNoteEnableAutoScanAndDone = nullptr;
    // The seven weekday boxes, Sunday first.
    std::array<QCheckBox*, 7> weekdayCheckBoxes() const;

    // ---- in-window dialogs. Each view is made once and lies on an overlay
    // only while its dialog is shown; a hidden one has no parent (the window
    // deletes it at the end).
    controls::ViewSettingsSaved* viewSettingsSelectDayPrompt = nullptr;
    controls::SmallImageButtonLevel2* buttonCloseSelectDayPrompt = nullptr;
    controls::ButtonSettingsSaved* buttonOKSelectDayPrompt = nullptr;
    controls::ViewSettingsSaved* viewSkipPromptForScan = nullptr;
    controls::SmallImageButtonLevel2* buttonSkipPromptForScanClose = nullptr;
    controls::ButtonSettingsSaved* buttonSkipPromptForScanNo = nullptr;
    controls::ButtonSettingsSaved* buttonSkipPromptForScanYes = nullptr;
    controls::ViewSettingsSaved* viewSkipPromptForClean = nullptr;
    controls::SmallImageButtonLevel2* buttonSkipPromptForCleanClose = nullptr;
    controls::ButtonSettingsSaved* buttonSkipPromptForCleanNo = nullptr;
    controls::ButtonSettingsSaved* buttonSkipPromptForCleanYes = nullptr;
    controls::ViewCleanResult* viewActivatedCleaned = nullptr;
    controls::SmallImageButtonLevel2* buttonActivatedCleanedClose = nullptr;
    controls::ButtonSettingsSaved* buttonActivatedCleanedOK = nullptr;
    controls::ViewSettingsSaved* viewProcessRunningDialog = nullptr;
    controls::SmallImageButtonLevel2* buttonCloseProcessRunningDialog = nullptr;
    controls::ButtonSettingsSaved* buttonOKProcessRunningDialog = nullptr;
    controls::ViewSettingsSaved* viewNothingSelectedForClean = nullptr;
    controls::SmallImageButtonLevel2* buttonNothingSelectedForCleanClose = nullptr;
    controls::ButtonSettingsSaved* buttonNothingSelectedForCleanOK = nullptr;

    // ---- the progress sheet of the system tools' long operations
    ProgressSheet* windowProgress = nullptr;
    ProgressIndicator* progressIndicator = nullptr;
    QLabel* textFieldProgress = nullptr;
    // Its button: each long operation titles it and points it at its abort.
    QPushButton* buttonAbort = nullptr;

    // ---- the scan-done corner popup
    controls::WindowPopup* bramwick = nullptr;
    controls::viewBleed* boxBramwick = nullptr;
    QFrame* boxBramwick2 = nullptr;
    QLabel* bramwickLabel = nullptr;
    QLabel* textFoundBramwick = nullptr;
    QLabel* textIssuesBramwick = nullptr;
    QLabel* textIssuestotal = nullptr;
    // Tag 3: turns auto maintenance off. The close button has tag 4.
    QCheckBox* bramwickCheckButton = nullptr;
    controls::ButtonPopupClose* buttonCloseBramwick = nullptr;
    TitledButton* buttonBramwick = nullptr;

    // ---- the other corner popups; their check boxes show an image only
    controls::WindowPopup* windowPopupAutoMStarted = nullptr;
    controls::ButtonPopupClose* buttonPopupCloseAutoMStarted = nullptr;
    TitledButton* checkBoxPopupAutoMStarted = nullptr;
    controls::WindowPopup* windowPopupAutoMCompleted = nullptr;
    controls::ButtonPopupClose* buttonPopupCloseAutoMCompleted = nullptr;
    TitledButton* checkBoxPopupAutoMCompleted = nullptr;
    controls::WindowPopup* windowPopupAutoScanStarted = nullptr;
    controls::ButtonPopupClose* buttonPopupCloseAutoScanStarted = nullptr;
    TitledButton* checkBoxPopupAutoScanStarted = nullptr;
    controls::ButtonPopupFixNow* buttonPopupAutoScanStartedFixNow = nullptr;
    QLabel* textFieldPopupAutoScanStarted = nullptr;
    QLabel* textFieldPopupAutoScanStartedDesc = nullptr;
    controls::WindowPopup* windowPopupScan = nullptr;
    controls::ButtonPopupClose* buttonPopupCloseScan = nullptr;
    TitledButton* checkBoxPopupScan = nullptr;
    controls::ButtonPopupFixNow* buttonPopupScanFixNow = nullptr;
    QLabel* textFieldPopupScanDesc = nullptr;

    // ---- issue outline, result screens, main button
    // The System Scan page ("9", also shown for "1" and "2") holds the main
    // buttons over tabViewHomeScreen: "1" and "2" the status rows with the
    // ring or the last result (tabScanAndResult "1" ring, "2" result), "4"
    // the issue outline with its totals.
    PageTabView* tabViewHomeScreen = nullptr;
    // The white ground of the home screens.
    controls::ViewBackgroundWhite* viewBackgroundWhiteHomeTab = nullptr;
    PageTabView* tabScanAndResult = nullptr;
    QLabel* imageViewAppJunk = nullptr;
    QLabel* imageViewBinaryCutter = nullptr;
    QLabel* textFieldAppJunk = nullptr;
    QLabel* textFieldBinaryCutter = nullptr;
    QLabel* textFieldErorrsFoundOrFixedTitle = nullptr;
    QLabel* imageViewScanResultIcon = nullptr;
    QLabel* textFieldScanResult = nullptr;
    QLabel* textFieldScanResultATF = nullptr;
    QLabel* textErrorScan = nullptr;
    QLabel* textJunkScan = nullptr;
    QLabel* textTotalIssues = nullptr;
    QLabel* textTotalJunk = nullptr;
    QLabel* textFieldActivatedCleanedSizeFixed = nullptr;
    QLabel* textFieldActivatedCleanedSizeFixedFollowField = nullptr;
    QLabel* textFieldActivatedCleanedErrorsFixed = nullptr;
    QLabel* textFieldActivatedCleanedErrorsFixedFollowField = nullptr;
    // The risk scale on the clean result, with the result texts beside it.
    controls::ViewImageViewRiskMeter* imageViewRiskMeter = nullptr;
    controls::ViewBorderedInitializingAnim* viewInitAnimBordered = nullptr;
    // The clean box's title: the step under way.
    QLabel* textCleanStep = nullptr;
    // The clean's progress, 0 to 100, inside viewInitAnimBordered (where the
    // clean's status text textCleanAnim lies too).
    QProgressBar* cleanProgressIndi = nullptr;
    // The two shapes of the ring-or-result area: beside the ring (while a
    // run goes and after a scan), and after a clean across the middle of the
    // page, the computer's panel and the video making room, with the risk
    // scale under the header and summary (the cleaned size and count go
    // beside the scale).
    void layOutResultBesideRing();
    void layOutCleanResult();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildHomeScreens();
    void buildSideBar();
    void buildScanPage();
    void buildResultPages();
    void buildToolsPages();
    void buildSettingsPage();
    void buildDialogs();
    void buildProgressSheet();
    void buildPopups();
    // Places and sizes the scan-done popup's count line inside its frame.
    void placeBramwickCountLine(const QRect& frame);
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
    // Called once, right after the next paint of the window itself.
    void setAfterFirstPaint(std::function<void()> action) { afterFirstPaint_ = std::move(action); }
    // Whether the window has painted itself since it was made.
    bool hasPainted() const { return painted_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<std::atomic<bool>> visible_ = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> afterFirstPaint_;
    bool painted_ = false;
};

}  // namespace ostrelle
