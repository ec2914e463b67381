#pragma once
// The pages behind the side bar's Fast Startups and Tools buttons and the
// Tools page's panels: the warnings (with the startup items dialog shown
// from them), the tools, the extensions manager, the iPhoto cleaner's library
// and results pages, and the mail attachments page. The panels in tools/ fill
// and drive them. Owned by MainWindow; main thread only.
#include "Page.h"
#include "PageTabView.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QScrollArea;
class QTableView;
class QWidget;

namespace controls {
class ViewStartupIssues;
class ViewSubListHeader;
class ViewTableTopBar;
class ViewTableTopBarWide;
}  // namespace controls

namespace ostrelle {

class IPhotoOutlineView;
class TitledButton;

class FastStartupsPage {
public:
    FastStartupsPage() = default;
    FastStartupsPage(const FastStartupsPage&) = delete;
    FastStartupsPage& operator=(const FastStartupsPage&) = delete;
    ~FastStartupsPage();

    QLabel* textFieldWarningInfoStatic = nullptr;
    QLabel* textFieldWarningInfoClickToFixStatic = nullptr;
    QTableView* tableViewWarnings = nullptr;
    // The startup items dialog: no parent while hidden (deleted with the page).
    controls::ViewStartupIssues* viewStartupIssues = nullptr;
    QTableView* tableViewStartupIssues = nullptr;
    TitledButton* buttonRemoveStartup = nullptr;

    void build(MainPageTabView& pages);
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

class ToolsPage {
public:
    // The page scrolls its content.
    QScrollArea* scrollTool = nullptr;
    TitledButton* buttonMainIPhoto = nullptr;

    void build(MainPageTabView& pages);
    QWidget* view() const;
};

class ExtensionsPage {
public:
    ExtensionsPage() = default;
    ExtensionsPage(const ExtensionsPage&) = delete;
    ExtensionsPage& operator=(const ExtensionsPage&) = delete;
    ~ExtensionsPage();

    controls::ViewTableTopBar* viewTTBExtMainList = nullptr;
    controls::ViewTableTopBar* viewTTBExtSubList = nullptr;
    // The list bars show these controls without owning them: the page does.
    QCheckBox* buttonCheckBoxExtMainList = nullptr;
    QComboBox* popUpButtonExtMainList = nullptr;
    QCheckBox* buttonCheckBoxExtSubList = nullptr;
    QComboBox* popUpButtonExtSubList = nullptr;
    QLabel* textFieldExtensionsTitle = nullptr;
    controls::ViewSubListHeader* viewExtSubListHeader = nullptr;
    QTableView* tableViewExtMainList = nullptr;
    QTableView* tableViewExtSubList = nullptr;
    // Back to the Tools page.
    TitledButton* backTool = nullptr;
    TitledButton* buttonEraseExt = nullptr;

    void build(MainPageTabView& pages);
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

class IPhotoLibraryPage {
public:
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

    void build(MainPageTabView& pages);
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

class IPhotoResultsPage {
public:
    IPhotoResultsPage() = default;
    IPhotoResultsPage(const IPhotoResultsPage&) = delete;
    IPhotoResultsPage& operator=(const IPhotoResultsPage&) = delete;
    ~IPhotoResultsPage();

    controls::ViewTableTopBarWide* viewTTBWIPhoto = nullptr;
    // The list bar shows these controls without owning them: the page does.
    QCheckBox* buttonCheckBoxIPhotoMainList = nullptr;
    QComboBox* popUpButtonIPhotoMainList = nullptr;
    IPhotoOutlineView* outlineViewIPhoto = nullptr;
    QLabel* textFieldIPhotoDataSelected = nullptr;
    TitledButton* buttonErase = nullptr;
    TitledButton* buttonStartOverIPhoto = nullptr;

    void build(MainPageTabView& pages);
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

class MailPage {
public:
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

    void build(MainPageTabView& pages);
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

}  // namespace ostrelle
