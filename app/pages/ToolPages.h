#pragma once
// The pages behind the side bar's Fast Startups and Tools buttons and the
// Tools page's panels: the warnings (with the startup items dialog shown
// from them), the tools, the extensions manager, the iPhoto cleaner's library
// and results pages, and the mail attachments page. Each page owns its
// widgets, shows what its core in tools/ tells (the system tools, the Tools
// panel, the extensions manager, the iPhoto cleaner, the mail cleaner) and
// tells what the user asks. Owned by MainWindow; main thread only.
#include <QIcon>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "IPhotoPanel.h"
#include "MailCleaner.h"
#include "Page.h"
#include "PageTabView.h"
#include "ResultDialog.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QTableView;

namespace controls {
class SmallImageButton;
class ViewTransparent;
class ToolButton;
class ViewResult;
class ViewStartupIssues;
class ViewSubListHeader;
class ViewTableTopBar;
class ViewTableTopBarWide;
class WindowDialogs;
}  // namespace controls

namespace ostrelle {

class IPhotoOutlineView;
class IPhotoResultsModel;
class NewDir;
class TitledButton;
class DiskSpacePanel;
class ExtensionsManager;
class StartupItemsModel;
class SystemTools;
class TableViewStartupIssuesDelegate;
class ToolsPanel;
class TableViewWarningsDelegate;
class WarningsModel;

class FastStartupsPage : public QWidget {
    Q_OBJECT
public:
    explicit FastStartupsPage(MainPageTabView& pages);
    ~FastStartupsPage() override;

    // The two lists, each drawn by its table delegate.
    QTableView* warningsTable() const { return tableViewWarnings; }
    QTableView* startupItemsTable() const { return tableViewStartupIssues; }
    // The warnings rows' builder, for the tests and the gallery.
    TableViewWarningsDelegate* warningsRows() const { return warningsRows_; }
    // The lists' models (kept by their owner).
    void setModels(WarningsModel* warnings, StartupItemsModel* startupItems);
    // The dialogs are shown through `dialogs`; their buttons' images and the
    // warnings' icons come from `imagesFolder`.
    void setUp(controls::WindowDialogs* dialogs, const std::filesystem::path& imagesFolder);
    // The overlay that gates the warnings rows' hand cursor.
    void setOverlayCounter(controls::ViewTransparent* overlay);
    // The startup items' result dialog, for the tests and the gallery.
    QWidget* startupResultView() const;

public slots:
    void selectWarningsRow(int row);
    // The startup items dialog over the middle of the window, or taken off.
    void showStartupItems();
    void removeStartupItems();
    void setRemoveStartupEnabled(bool enabled);
    // The result dialog with its title, number and words after it, and
    // under them `details` when there are any.
    void showStartupResult(const QString& title, const QString& number, const QString& trailing,
                           const QString& details);
    // The result's OK or close.
    void dismissStartupResult();

signals:
    // A warnings row clicked, its row already shown selected.
    void warningsRowClicked(int row);
    void removeStartupClicked();
    void startupItemsCloseClicked();

private:
    controls::WindowDialogs* dialogs_ = nullptr;
    TableViewWarningsDelegate* warningsRows_ = nullptr;
    TableViewStartupIssuesDelegate* startupRows_ = nullptr;
    QLabel* textFieldWarningInfoStatic = nullptr;
    QLabel* textFieldWarningInfoClickToFixStatic = nullptr;
    QTableView* tableViewWarnings = nullptr;
    // The startup items dialog: no parent while hidden (deleted with the page).
    QPointer<controls::ViewStartupIssues> viewStartupIssues;
    QTableView* tableViewStartupIssues = nullptr;
    TitledButton* buttonRemoveStartup = nullptr;
    controls::SmallImageButton* buttonStartupIssuesClose = nullptr;
    // The result of a removal: no parent while hidden (deleted with the page).
    QPointer<controls::ViewResult> viewResultStartupIssues;
    // Made with the result view, which owns it.
    ResultDialog* startupResult_ = nullptr;
    // Under the result line: what the extensions' clean removed.
    QLabel* startupResultDetails_ = nullptr;
};

// The system tools' warnings, startup items and their results shown by
// `page`, and its clicks told to `tools`.
void connectView(SystemTools& tools, FastStartupsPage& page);

// The page scrolls its content: a tile for each tool (its name, its open
// button and under the button its status line), and the iPhoto Cleanup button.
class ToolsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit ToolsPage(MainPageTabView& pages);

    void scrollToTop();
    // The iPhoto Cleanup button's second line, under its title.
    void setIPhotoSubtitle(const std::optional<std::string>& subtitle);
    // The middle of the page's window on the screen.
    QPoint windowCentre() const;

public slots:
    // The last-used text under the open button of the tool with `tag`.
    void showUsedTime(int tag, const QString& text);
    // The status under the open button of a tool that tells one (the memory
    // or disk panel's used percentage), where the others show when they were
    // last used.
    void setToolStatus(int tag, const QString& text);

signals:
    void iPhotoCleanupClicked();
    // The open button of the tool with `tag` (see ToolsPanel's tags).
    void toolOpenClicked(int tag);

private:
    TitledButton* buttonMainIPhoto = nullptr;
    // By tag - 1: each tool's open button, and the last-used text of those
    // that keep a date.
    std::array<controls::ToolButton*, 12> toolButtons_{};
    std::array<QLabel*, 12> usedTimes_{};
    std::array<QLabel*, 12> statuses_{};
};

// The last-used texts `panel` tells shown by `page`, a tile's open button
// told to it, and whether the page is shown followed by it.
void connectView(ToolsPanel& panel, ToolsPage& page);
// The memory and disk space tiles show the used percentage their cores tell.
void connectView(SystemTools& tools, ToolsPage& page);
void connectView(DiskSpacePanel& panel, ToolsPage& page);

class ExtensionsPage : public QWidget {
    Q_OBJECT
public:
    explicit ExtensionsPage(MainPageTabView& pages);
    ~ExtensionsPage() override;

    // The Clean button's own title again.
    void retitleCleanButton();
    // The two add-on lists, whose clicks outside their rows the navigation watches.
    std::array<QTableView*, 2> lists() const { return {tableViewExtMainList, tableViewExtSubList}; }
    // The kinds and add-ons lists' models (kept by their owner).
    void setModels(QAbstractItemModel* kinds, QAbstractItemModel* addOns);

public slots:
    void showBoxes(ostrelle::CheckState mainBox, ostrelle::CheckState subBox);
    void setCleanEnabled(bool enabled);
    // The lists, their boxes and pop-ups open or shut; shut also shuts Clean.
    void setListsEnabled(bool enabled);
    // The chosen kind over the add-on list (a null icon keeps the header's
    // image), its box and pop-up open.
    void showKind(const QString& title, const QIcon& icon);
    // No kind: the header empties, the add-on box and pop-up shut.
    void clearKind();
    void showSubSort(int index);
    // The kinds row shown selected (-1: none); the list tells it back as
    // a selection.
    void selectMainRow(int row);
    void clearSubSelection();

signals:
    void backClicked();
    // A header box clicked, with the state the click left on it.
    void mainSelectAllClicked(ostrelle::CheckState boxState);
    void subSelectAllClicked(ostrelle::CheckState boxState);
    // Entries 0, 1, 2 of the sort pop-ups.
    void mainSortChosen(int index);
    void subSortChosen(int index);
    // The kinds row selected, -1 for none.
    void mainRowSelected(int row);
    void cleanClicked();

private:
    controls::ViewTableTopBar* viewTTBExtMainList = nullptr;
    controls::ViewTableTopBar* viewTTBExtSubList = nullptr;
    // Each list bar carries its select-all box and sort pop-up.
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
};

// The manager's lists (their kinds' pictures found in `imagesFolder`), boxes
// and kind shown by `page`, and its clicks and choices told to `manager`.
void connectView(ExtensionsManager& manager, ExtensionsPage& page, const std::filesystem::path& imagesFolder);
// The page's Clean button takes its title back when the Tools panel asks.
void connectView(ToolsPanel& panel, ExtensionsPage& page);

// The iPhoto cleaner's library page: shows the library and the result box
// the cleaner tells and tells what the user asks of it.
class IPhotoLibraryPage : public QWidget {
    Q_OBJECT
public:
    explicit IPhotoLibraryPage(MainPageTabView& pages);

public slots:
    // The cleaner's totals line.
    void showResult(const QString& text);
    void showState(const ostrelle::IPhotoLibraryState& state);

signals:
    void backClicked();
    void scanClicked();
    void changeLibraryClicked();
    void detailedResultsClicked();

private:
    QLabel* imageViewSelectedLibraryIcon = nullptr;
    QLabel* textFieldSelectedLibraryName = nullptr;
    QLabel* textFieldSelectedLibraryLocation = nullptr;
    TitledButton* buttonScanLibrary = nullptr;
    TitledButton* buttonChangeLibrary = nullptr;
    QFrame* boxDetailedResults = nullptr;
    QLabel* textFieldScanStatusShort = nullptr;
    QLabel* textFieldScanResultShort = nullptr;
    TitledButton* buttonDetailedResults = nullptr;
    QLabel* textFieldResult = nullptr;
    // Back to the Tools page.
    TitledButton* backIPhoto = nullptr;
    // The library whose icon shows, empty for none.
    QString iconLibrary_;
};

// The iPhoto cleaner's detailed results: the outline of categories and
// photo boxes over the cleaner's model, its select-all box and sort pop-up,
// the selection line, Clean and Start Over.
class IPhotoResultsPage : public QWidget {
    Q_OBJECT
public:
    explicit IPhotoResultsPage(MainPageTabView& pages);
    ~IPhotoResultsPage() override;

    // The outline's model (kept by its owner) and where the boxes' images
    // are (none: the marks draw without them).
    void setModel(IPhotoResultsModel* model, const std::filesystem::path& imagesFolder);

public slots:
    void showState(const ostrelle::IPhotoResultsState& state);

signals:
    // The select-all box clicked, with the state the click left on it.
    void selectAllClicked(ostrelle::CheckState boxState);
    // Entries 0, 1, 2 of the sort pop-up.
    void sortChosen(int index);
    // A category's box (the category) or a photo's mark (the photo) clicked.
    void markClicked(ostrelle::NewDir* node);
    void cleanClicked();
    void startOverClicked();

private:
    controls::ViewTableTopBarWide* viewTTBWIPhoto = nullptr;
    // The list bar carries its select-all box and sort pop-up.
    QCheckBox* buttonCheckBoxIPhotoMainList = nullptr;
    QComboBox* popUpButtonIPhotoMainList = nullptr;
    IPhotoOutlineView* outlineViewIPhoto = nullptr;
    QLabel* textFieldIPhotoDataSelected = nullptr;
    TitledButton* buttonErase = nullptr;
    TitledButton* buttonStartOverIPhoto = nullptr;
};

// The mail attachments page: shows what the mail cleaner tells and tells
// what the user asks of it.
class MailPage : public QWidget {
    Q_OBJECT
public:
    explicit MailPage(MainPageTabView& pages);

    // The kinds and items lists' models (kept by their owner).
    void setModels(QAbstractItemModel* kinds, QAbstractItemModel* items);

public slots:
    void showState(const ostrelle::MailCleanerState& state);
    // A busy text, painted at once.
    void showProgressText(const QString& text);
    void setBusy(bool busy);
    // Shown selected without telling the selection back; -1 clears the kinds'.
    void selectKindRow(int row);
    void selectItemRow(int row);

signals:
    // The kinds row the user selected, -1 for none.
    void kindRowSelected(int row);
    // A header box clicked, with the state the click left on it.
    void kindsBoxClicked(ostrelle::CheckState boxState);
    void itemsBoxClicked(ostrelle::CheckState boxState);
    // Entries 0, 1, 2 of the order pop-ups.
    void kindsOrderChosen(int index);
    void itemsOrderChosen(int index);
    // Button 0 (Show) or 1 (Open) of an items row.
    void rowButtonClicked(int row, int button);
    void cleanClicked();
    void backClicked();

private:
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
    bool reselecting_ = false;
};

}  // namespace ostrelle
