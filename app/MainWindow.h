#pragma once
// Ostrelle's windows as the controller finds them before it sets them up: the
// main window with its side bar, page tab view and the controls of each page,
// and the splash window. These classes only build and place the controls; the
// controller gives them their values, images and actions (AppDelegate).
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "TitledButton.h"
#include "roundWindow.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

namespace controls {
class HoverButton;
class JESCircularProgressView;
class UnderlineButton;
class UnderlineButtonSpecs;
class ViewSubListHeader;
class ViewTableTopBar;
class ViewTableTopBarWide;
class ViewTopBar;
class WindowPopup;
class viewBleed;
}  // namespace controls

namespace ostrelle {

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

// The scan and clean videos; the animations give them their items.
struct MoviePlayer {
    std::filesystem::path currentItem;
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

    // ---- Fast Startups page ("4")
    QTableWidget* tableViewStartupIssues = nullptr;
    TitledButton* buttonRemoveStartup = nullptr;

    // ---- Tools page ("3")
    QLabel* textFieldWarningInfoStatic = nullptr;
    QLabel* textFieldWarningInfoClickToFixStatic = nullptr;
    QTableWidget* tableViewWarnings = nullptr;
    TitledButton* buttonMainIPhoto = nullptr;
    TitledButton* backTool = nullptr;

    // ---- extensions manager page ("6")
    controls::ViewTableTopBar* viewTTBExtMainList = nullptr;
    controls::ViewTableTopBar* viewTTBExtSubList = nullptr;
    QCheckBox* buttonCheckBoxExtMainList = nullptr;
    QComboBox* popUpButtonExtMainList = nullptr;
    QCheckBox* buttonCheckBoxExtSubList = nullptr;
    QComboBox* popUpButtonExtSubList = nullptr;
    controls::ViewSubListHeader* viewExtSubListHeader = nullptr;
    QTableWidget* tableViewExtMainList = nullptr;
    QTableWidget* tableViewExtSubList = nullptr;
    TitledButton* buttonEraseExt = nullptr;

    // ---- iPhoto cleaner page ("7")
    controls::ViewTableTopBarWide* viewTTBWIPhoto = nullptr;
    QCheckBox* buttonCheckBoxIPhotoMainList = nullptr;
    QComboBox* popUpButtonIPhotoMainList = nullptr;
    QTreeWidget* outlineViewIPhoto = nullptr;
    QLabel* textFieldIPhotoDataSelected = nullptr;
    TitledButton* buttonErase = nullptr;

    // ---- mail attachments page ("8")
    TitledButton* cleanMailButton = nullptr;
    TitledButton* emailBackButton = nullptr;

    // ---- Settings page ("5")
    RadioMatrix* matrixFileDeletionOptions = nullptr;
    QComboBox* popUpButtonFileDeletionMethod = nullptr;
    QComboBox* popUpButtonAutoMOnIdle = nullptr;

    // ---- the scan-done corner popup
    controls::WindowPopup* windowPopupScan = nullptr;
    controls::viewBleed* boxBramwick = nullptr;
    QFrame* boxBramwick2 = nullptr;
    TitledButton* buttonBramwick = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildSideBar();
    void buildScanPage();
    void buildResultPages();
    void buildToolsPages();
    void buildSettingsPage();
    void buildPopup();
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

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<std::atomic<bool>> visible_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace ostrelle
