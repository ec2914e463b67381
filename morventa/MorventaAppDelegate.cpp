/*
 * Wires the shredder's window to this controller. awakeFromNib builds the window, the list and
 * Trash models and the engine, loads the saved list and settings and fills the controls;
 * wireControls then connects each control to its handler. The deletion option is kept twice: in
 * the General dictionary that is written to disk, and in an atomic that the engine's callback
 * reads. Every change goes through setDeletionOption, which also refreshes the home tiles' lines.
 * Navigation keeps the bottom bar, the back buttons and the shown page in step, and the back
 * buttons return to the page recorded as left on each page change.
 */
#include "MorventaAppDelegate.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <algorithm>

#include "Clock.h"
#include "Images.h"
#include "ListCells.h"
#include "ShredListModel.h"
#include "ShredPresets.h"
#include "Threads.h"

namespace morventa {

// The width is the caption in the table's font, plus the style's check-box indicator, plus 24
// pixels of padding, and never less than 190. For example, a 150-pixel caption with a 16-pixel
// indicator gives 190, and a 200-pixel caption gives 240.
int deleteOptionColumnWidth(const QWidget* table) {
    const QString caption = QStringLiteral("Delete Folder Contents Only");
    const int indicator = table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, table);
    const int needed = table->fontMetrics().horizontalAdvance(caption) + indicator + 24;
    return std::max(190, needed);
}

// The least width of a row's description: its name and a folder or two.
constexpr int kLeastDescriptionWidth = 240;

// The description takes the room the other columns leave, however wide the
// window; the table is never narrower than those columns and the least
// description beside them, so none of them leaves the table's sight.
void keepDescriptionWhole(QTableView* table) {
    // Stretch hands the description column whatever header width the other columns leave.
    table->horizontalHeader()->setSectionResizeMode(ShredListModel::DescriptionColumn, QHeaderView::Stretch);
    // Only visible columns other than the description are summed, so hidden columns (the Trash
    // table's mark, delete-option and action columns) add nothing.
    int others = 0;
    for (int column = 0; column < ShredListModel::ColumnCount; ++column)
        if (column != ShredListModel::DescriptionColumn && !table->isColumnHidden(column))
            others += table->columnWidth(column);
    const int scrollBar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    // Example: other columns totalling 330, the least description of 240, a 15-pixel scroll bar
    // and a 1-pixel frame on each side give 330 + 240 + 15 + 2 = 587.
    table->setMinimumWidth(others + kLeastDescriptionWidth + scrollBar + 2 * table->frameWidth());
}

using platform::PlistDict;

// The index is the deletion option 0 to 8. The settings pop-up is filled in this order and
// homeLine names methods from it, so reordering changes which title a stored option shows.
const char* const kEraseMethodTitles[9] = {
    "1 Pass (Zeros)",    "1 Pass (Random)",    "3 Passes (DoD5220)", "3 Passes (NAVSO)",    "7 Passes (NATO)",
    "7 Passes (VSITR)", "7 Passes (DoD5200)", "35 Passes (PG)",     "38 Passes (DoD5220)",
};

namespace {
// These page identifiers are shared by the main tab view and the bottom bar's tab view, and must
// match the identifiers MorventaWindow gives its pages.
const QString kHome = QStringLiteral("1");
const QString kList = QStringLiteral("2");
const QString kSettings = QStringLiteral("Settings");
// These back-button identifiers must match the ones MorventaWindow registers in the top bar's tab
// view.
const QString kBackTree = QStringLiteral("Back Button Tree Page");
const QString kBackSettings = QStringLiteral("Back Button Settings Page");
}  // namespace

// No widget, model or engine exists until awakeFromNib runs.
AppDelegate::AppDelegate(toolkit::ShellServices services)
    : toolkit::ToolShell(toolkit::kQuandrelIdentifier, std::move(services)) {}

AppDelegate::~AppDelegate() {
    // Nothing delayed may start new work now. A worker still running is
    // asked to stop; its waits for the main thread are given up, and it is
    // joined before anything it reads goes.
    timers_.clear();
    // All three flags are set, so whichever of a scan, a list clean or the engine's erase is
    // running sees its stop flag.
    abortShredderScan_ = true;
    abortShredderClean_ = true;
    abortCleaning_ = true;
    // The flags are set before teardown, so a worker whose wait for the main thread is given up
    // goes on with its abort flag already set.
    workers_.tearDown();
}

// ---- start-up

void AppDelegate::awakeFromNib() {
    // A second call would rebuild the window and models over the first, so it returns at once.
    if (awoken_) return;
    awoken_ = true;
    ui_ = std::make_unique<MorventaWindow>();
    setWindow(ui_->window.get());
    setTabView(ui_->tabView);
    // The model is built over list_, which the header declares ahead of it so that the model is
    // destroyed first.
    model_ = std::make_unique<ShredListModel>(list_);
    // The engine reads the deletion option through this callback on the atomic, so a change made
    // in Settings reaches it without rebuilding it. abortCleaning_ is its stop flag.
    engine_ = std::make_unique<ShredEngine>(abortCleaning_, [this] { return deletionOption_.load(); }, buffers_);
    // An erase shows the list page; the Trash's erasure has shown it before
    // its sheet, so that nothing changes under the sheet.
    engine_->setEraseStarted([this] { onMain([this] { showListPage(); }); });
    // The engine's callbacks may run off the main thread, so each hands its widget work to onMain.
    engine_->setFilesHandled([this] { onMain([this] { reloadShredderTableView(); }); });

    // Both loads come before the controls are filled, because reflectDeletionOption reads the
    // deletionOption_ that loadGeneralPrefs sets.
    loadShredder();
    loadGeneralPrefs();

    MorventaWindow& w = *ui_;
    w.popUpButtonFileDeletionMethod->clear();
    w.normalDeletionRow->setText(QStringLiteral("Normal File Deletion (Faster)"));
    w.secureDeletionRow->setText(QStringLiteral("Secure File Deletion (Slower)"));
    // The pop-up's item index equals the kEraseMethodTitles index, which is what
    // popUpButtonFileDeletionMethodClicked stores as the option.
    for (const char* title : kEraseMethodTitles) w.popUpButtonFileDeletionMethod->addItem(QString::fromUtf8(title));
    reflectDeletionOption();

    w.buttonSettings->setText(QStringLiteral("Settings"));
    w.buttonCloudControl->setText(QStringLiteral("Cloud Control"));
    w.buttonCloudControl->show();
    // These buttons draw nothing but their image.
    w.buttonHomeSettingsPage->setText(QStringLiteral("Home"));
    w.buttonBackTreePage->setText(QStringLiteral("Back"));
    w.buttonBackSettingsPage->setText(QStringLiteral("Back"));
    w.buttonHomeSettingsPage->setImageNormal(&platform::imageNamed(kHomeImage), nullptr, nullptr, nullptr);
    for (toolkit::ButtonHoverSimple* b : {w.buttonBackTreePage, w.buttonBackSettingsPage})
        b->setImageNormal(&platform::imageNamed(kBackImage), nullptr, nullptr, nullptr);
    for (toolkit::ButtonHoverSimple* b : {w.buttonHomeSettingsPage, w.buttonBackTreePage, w.buttonBackSettingsPage}) {
        b->setResetImageWhenNotHovering(true);
        b->setImageDimsWhenDisabled(false);
    }
    // currentTabID_ is set by hand because the tab view's change signal is connected only later,
    // in wireControls.
    currentTabID_ = kHome;
    selectTabViewButtonID(kHome);
    disableBackButtonsForHomePage();

    // The list table and its header bar.
    w.tableViewFolders->setModel(model_.get());
    // Each delegate has the table as its Qt parent, so it is deleted with the table.
    w.tableViewFolders->setItemDelegateForColumn(ShredListModel::DescriptionColumn,
                                                 new controls::TableViewListCell(w.tableViewFolders));
    w.tableViewFolders->setItemDelegateForColumn(ShredListModel::SizeColumn,
                                                 new controls::TextCellNumber(w.tableViewFolders));
    w.tableViewFolders->setColumnWidth(ShredListModel::MarkColumn, 30);
    w.tableViewFolders->setColumnWidth(ShredListModel::DescriptionColumn, 520);
    w.tableViewFolders->setColumnWidth(ShredListModel::SizeColumn, 110);
    // The delete option's check box and its caption on one line.
    w.tableViewFolders->setWordWrap(false);
    w.tableViewFolders->setColumnWidth(ShredListModel::DeleteOptionColumn, deleteOptionColumnWidth(w.tableViewFolders));
    // This is called only after every column width is set, since the minimum width it computes
    // sums them.
    keepDescriptionWhole(w.tableViewFolders);
    // The Trash's items as the list's rows show them: each is erased whole,
    // so neither a mark nor a delete option is offered.
    trashModel_ = std::make_unique<ShredListModel>(trashShown_);
    w.tableViewTrash->setModel(trashModel_.get());
    w.tableViewTrash->setItemDelegateForColumn(ShredListModel::DescriptionColumn,
                                               new controls::TableViewListCell(w.tableViewTrash));
    w.tableViewTrash->setItemDelegateForColumn(ShredListModel::SizeColumn,
                                               new controls::TextCellNumber(w.tableViewTrash));
    w.tableViewTrash->setWordWrap(false);
    // The Trash table shows no mark column, so the description also takes that column's 30 pixels.
    w.tableViewTrash->setColumnWidth(ShredListModel::DescriptionColumn, 520 + 30);
    w.tableViewTrash->setColumnWidth(ShredListModel::SizeColumn, 110);
    // The casts to int let the three enumerators form one initializer list.
    for (int column : {int(ShredListModel::MarkColumn), int(ShredListModel::DeleteOptionColumn),
                       int(ShredListModel::ActionColumn)})
        w.tableViewTrash->setColumnHidden(column, true);
    // This runs after the columns are hidden, so they do not count toward the minimum width.
    keepDescriptionWhole(w.tableViewTrash);
    // Tristate allows a third, partly checked state besides checked and unchecked; the box starts
    // checked.
    w.buttonCheckBoxFolders->setTristate(true);
    w.buttonCheckBoxFolders->setCheckState(Qt::Checked);
    w.buttonCheckBoxFolders->setText(QStringLiteral("Select All"));
    // The bar only shows the box and the pop-up; MorventaWindow's destructor deletes both.
    w.viewTTBWFolders->setButtonCheckBox(w.buttonCheckBoxFolders);
    w.popUpButtonFolders->addItems({QStringLiteral("Default Sort"), QStringLiteral("Sort by Size"),
                                    QStringLiteral("Sort by Name")});
    w.viewTTBWFolders->setPopUpButton(w.popUpButtonFolders);
    w.buttonCheckBoxFolders->setGeometry(5, 2, 100, 18);
    // Its place is at the bar's right end (MorventaWindow keeps it there).
    w.popUpButtonFolders->resize(110, 18);
    w.viewTTBWFolders->setTitle(QStringLiteral("Add Files & Folders To Erase"));

    // No row is selected yet, so Remove Item starts disabled until the selection handler runs.
    w.buttonRemoveFromFolders->setEnabled(false);
    w.textFieldProgress->setText(QStringLiteral(" "));
    // The controls are connected last, so nothing set above reaches a handler.
    wireControls();
}

void AppDelegate::wireControls() {
    MorventaWindow& w = *ui_;
    // The window is the context object, so Qt drops every connection when the window is destroyed.
    QObject* ctx = w.window.get();
    // Qt emits idClicked and activated only for user actions, so reflectDeletionOption's
    // programmatic changes never write the settings back.
    QObject::connect(w.matrixFileDeletionOptions, &QButtonGroup::idClicked, ctx,
                     [this](int) { matrixFileDeletionOptionsClicked(); });
    QObject::connect(w.popUpButtonFileDeletionMethod, QOverload<int>::of(&QComboBox::activated), ctx,
                     [this](int) { popUpButtonFileDeletionMethodClicked(); });
    QObject::connect(w.buttonSettings, &QPushButton::clicked, ctx, [this] { buttonSettingsClicked(); });
    QObject::connect(w.buttonCloudControl, &QPushButton::clicked, ctx, [this] { cloudControl(); });
    // The shell's row, its portal button included, takes the place of the
    // window's text button for the portal.
    if (auto* topRow = qobject_cast<QBoxLayout*>(w.buttonCloudControl->parentWidget()->layout())) {
        using toolkit::ShellButton;
        // The shell's row is inserted at the text button's index, taking its place in the top bar.
        // The text button is hidden only when its parent's layout is a box layout; otherwise it
        // stays shown.
        topRow->insertWidget(topRow->indexOf(w.buttonCloudControl),
                             shellButtons({ShellButton::About, ShellButton::Facebook, ShellButton::Twitter,
                                           ShellButton::GooglePlus, ShellButton::Help, ShellButton::Portal}));
        w.buttonCloudControl->hide();
    }
    QObject::connect(w.buttonHomeSettingsPage, &QPushButton::clicked, ctx, [this] { buttonHomeSettingsPageClicked(); });
    // Close on the settings page and the settings back button do the same thing.
    QObject::connect(w.closeSeeting, &QPushButton::clicked, ctx, [this] { buttonBackSettingsPageClicked(); });
    QObject::connect(w.buttonBackSettingsPage, &QPushButton::clicked, ctx, [this] { buttonBackSettingsPageClicked(); });
    QObject::connect(w.buttonBackTreePage, &QPushButton::clicked, ctx, [this] { buttonBackTreePageClicked(); });
    QObject::connect(w.eraseFile, &QPushButton::clicked, ctx, [this] { eraseFileOrFolder(); });
    QObject::connect(w.eraseTrash, &QPushButton::clicked, ctx, [this] { buttonTrashCleanClicked(); });
    QObject::connect(w.deleteTrashButton, &QPushButton::clicked, ctx, [this] { deleteTrash(); });
    QObject::connect(w.buttonAddToFolders, &QPushButton::clicked, ctx, [this] { buttonAddToFoldersClicked(); });
    QObject::connect(w.buttonAddEmbeddedToFolders, &QPushButton::clicked, ctx,
                     [this] { buttonAddEmbeddedToFoldersClicked(); });
    QObject::connect(w.buttonRemoveFromFolders, &QPushButton::clicked, ctx, [this] { buttonRemoveFromFoldersClicked(); });
    QObject::connect(w.buttonShredderRemoveAll, &QPushButton::clicked, ctx,
                     [this] { buttonShredderRemoveAllClicked(); });
    QObject::connect(w.buttonErase, &QPushButton::clicked, ctx, [this] { buttonFoldersCleanClicked(); });
    QObject::connect(w.buttonAbort, &QPushButton::clicked, ctx, [this] { abortButtonClicked(); });
    QObject::connect(w.buttonShredResultHome, &QPushButton::clicked, ctx, [this] { goToHome(); });
    QObject::connect(w.buttonCheckBoxFolders, &QCheckBox::clicked, ctx, [this] { foldersCheckBoxButtonClicked(); });
    QObject::connect(w.popUpButtonFolders, QOverload<int>::of(&QComboBox::activated), ctx,
                     [this](int) { foldersPopUpButtonClicked(); });
    // selectionModel() is the one setModel created in awakeFromNib, which is why wiring must
    // follow the models being set.
    QObject::connect(w.tableViewFolders->selectionModel(), &QItemSelectionModel::selectionChanged, ctx,
                     [this] { tableViewSelectionDidChange(); });
    // The filter sits on the viewport, where clicks below the last row land.
    w.tableViewFolders->viewport()->installEventFilter(&clickOutside_);
    // The page being left is recorded before the new one is read; both back handlers return to
    // lastTabID_.
    QObject::connect(w.tabView, &QStackedWidget::currentChanged, ctx, [this](int) {
        lastTabID_ = currentTabID_;
        currentTabID_ = ui_->tabView->selectedIdentifier();
    });
    // A mark change updates the Select All box, and a delete-option change calls flushShredder at
    // once.
    model_->setMarkChanged([this] { reflectMarkStatusInFolders(); });
    model_->setDeleteOptionChanged([this] { flushShredder(); });
}

void AppDelegate::applicationDidFinishLaunching() {
    MorventaWindow& w = *ui_;
    w.fileDeletion->setText(QStringLiteral("File Deletion Options"));
    w.secureFileDeletio->setText(QStringLiteral("Secure File Deletion Method"));
    w.closeSeeting->setText(QStringLiteral("Close"));
    w.eraseFile->setTileTitle(QStringLiteral("Erase Files / Folders"));
    w.eraseTrash->setTileTitle(QStringLiteral("Erase Trash Files"));
    w.deleteTrashButton->setTileTitle(QStringLiteral("Remove Trash Items"));
    w.eraseFile->setImageNormal(&platform::imageNamed(kEraseFilesImage), nullptr);
    w.eraseTrash->setImageNormal(&platform::imageNamed(kEraseTrashImage), nullptr);
    w.deleteTrashButton->setImageNormal(&platform::imageNamed(kRemoveTrashImage), nullptr);
    w.eraserIntro->setText(QStringLiteral("Erase files, folders and the Trash. Secure File Deletion overwrites "
                                          "them before deleting them, so that what they held cannot be brought "
                                          "back; Normal File Deletion only deletes them. Choose in Settings."));
    reflectHomeLines();
    w.buttonErase->setText(QStringLiteral("Erase"));
    w.buttonShredderRemoveAll->setText(QStringLiteral("Remove All"));
    w.buttonRemoveFromFolders->setText(QStringLiteral("Remove Item"));
    w.buttonAddEmbeddedToFolders->setText(QStringLiteral("Add Package Item"));
    w.buttonAddToFolders->setText(QStringLiteral("Add Folders / Files"));
    w.buttonShredResultHome->setText(QStringLiteral("Back to Start"));
    centreWindow();
    window()->show();
    window()->activateWindow();
}

// ---- settings

void AppDelegate::loadGeneralPrefs() {
    // The call is qualified with the namespace so it reaches the free function rather than this
    // member of the same name, which would recurse.
    dictGeneral_ = morventa::loadGeneralPrefs();
    // This atomic copy is what the engine's callback reads.
    deletionOption_ = engine::fileDeletionOptionOf(dictGeneral_);
}

void AppDelegate::reflectDeletionOption() {
    MorventaWindow& w = *ui_;
    const int option = deletionOption_.load();
    // Plain deletion (-1 in the header's terms) disables the method pop-up; any other value is
    // shown as the selected method.
    if (option == kPlainDeletion) {
        w.normalDeletionRow->setChecked(true);
        w.popUpButtonFileDeletionMethod->setEnabled(false);
    } else {
        w.secureDeletionRow->setChecked(true);
        w.popUpButtonFileDeletionMethod->setEnabled(true);
        w.popUpButtonFileDeletionMethod->setCurrentIndex(option);
    }
    reflectHomeLines();
}

void AppDelegate::setDeletionOption(int option) {
    // The raw choice is stored in the dictionary, and the atomic takes the value read back through
    // fileDeletionOptionOf, so the engine sees what the saved settings give.
    dictGeneral_[kFileDeletionOption] = option;
    deletionOption_ = engine::fileDeletionOptionOf(dictGeneral_);
    reflectHomeLines();
}

QString AppDelegate::homeLine(HomeAction action, int option) {
    if (action == HomeAction::RemoveTrash)
        return QStringLiteral("Deletes everything in the Trash without overwriting it, once you confirm.");
    const QString what = action == HomeAction::EraseFiles
                             ? QStringLiteral("The files and folders you add to the list and mark are")
                             : QStringLiteral("Everything in the Trash is");
    if (option == kPlainDeletion)
        return what + QStringLiteral(" deleted, not overwritten (Normal File Deletion).");
    // Any option outside 0 to 8 that is not plain deletion names the first method. Option 7, for
    // example, gives "… overwritten with 35 Passes (PG), then deleted."
    const QString method = option >= 0 && option < 9 ? QString::fromUtf8(kEraseMethodTitles[option])
                                                      : QString::fromUtf8(kEraseMethodTitles[0]);
    return what + QStringLiteral(" overwritten with ") + method + QStringLiteral(", then deleted.");
}

void AppDelegate::reflectHomeLines() {
    // Before the window exists there are no lines to set.
    if (!ui_) return;
    const int option = deletionOption_.load();
    ui_->eraseFileLine->setText(homeLine(HomeAction::EraseFiles, option));
    ui_->eraseTrashLine->setText(homeLine(HomeAction::EraseTrash, option));
    ui_->deleteTrashLine->setText(homeLine(HomeAction::RemoveTrash, option));
}

// The whole General dictionary is written out on each settings change.
void AppDelegate::writeGeneral() { flushPresetData(dictGeneral_); }

void AppDelegate::matrixFileDeletionOptionsClicked() {
    MorventaWindow& w = *ui_;
    // Choosing secure deletion always starts with the first method.
    const bool secure = w.matrixFileDeletionOptions->checkedId() == 1;
    setDeletionOption(secure ? 0 : kPlainDeletion);
    w.popUpButtonFileDeletionMethod->setEnabled(secure);
    // The pop-up is reset to the first method even for plain deletion, where it stays disabled.
    w.popUpButtonFileDeletionMethod->setCurrentIndex(0);
    writeGeneral();
}

void AppDelegate::popUpButtonFileDeletionMethodClicked() {
    // The pop-up is enabled only while secure deletion is chosen, so its index is always a method.
    setDeletionOption(ui_->popUpButtonFileDeletionMethod->currentIndex());
    writeGeneral();
}

// ---- navigation

void AppDelegate::enableBackButtons() {
    MorventaWindow& w = *ui_;
    // Showing the back-button tab view is needed because the home page hides it.
    w.tabViewBackButtons->show();
    for (auto* b : {w.buttonBackTreePage, w.buttonBackSettingsPage}) {
        b->setEnabled(true);
        b->show();
    }
}

void AppDelegate::disableBackButtonsForHomePage() {
    MorventaWindow& w = *ui_;
    w.tabViewBackButtons->hide();
    for (auto* b : {w.buttonBackTreePage, w.buttonBackSettingsPage}) {
        b->setEnabled(false);
        b->hide();
    }
}

void AppDelegate::selectTabViewButtonID(const QString& identifier) {
    ui_->tabViewButton->selectTabViewItemWithIdentifier(identifier);
}

void AppDelegate::selectTabViewBackButtonsID(const QString& identifier) {
    ui_->tabViewBackButtons->selectTabViewItemWithIdentifier(identifier);
}

void AppDelegate::showListPage() {
    selectTabViewButtonID(kList);
    enableBackButtons();
    selectTabViewBackButtonsID(kBackTree);
    // The page is switched last; that fires currentChanged, which records the page left in
    // lastTabID_.
    selectTabViewID(kList);
}

void AppDelegate::buttonSettingsClicked() {
    selectTabViewButtonID(kSettings);
    enableBackButtons();
    selectTabViewBackButtonsID(kBackSettings);
    ui_->buttonErase->show();
    selectTabViewID(kSettings);
}

void AppDelegate::buttonHomeSettingsPageClicked() {
    selectTabViewButtonID(kHome);
    disableBackButtonsForHomePage();
    ui_->buttonErase->show();
    selectTabViewID(kHome);
}

void AppDelegate::goToHome() { buttonHomeSettingsPageClicked(); }

void AppDelegate::buttonBackSettingsPageClicked() {
    // The value is copied first, because selectTabViewID changes lastTabID_ through
    // currentChanged.
    const QString back = lastTabID_;
    // From Settings, only home and the list get their bars set; for any other recorded page only
    // the page changes and the bars stay as they are.
    if (back == kHome) {
        selectTabViewButtonID(kHome);
        disableBackButtonsForHomePage();
        ui_->buttonErase->show();
    } else if (back == kList) {
        selectTabViewButtonID(kList);
        enableBackButtons();
        selectTabViewBackButtonsID(kBackTree);
    }
    selectTabViewID(back);
}

void AppDelegate::buttonBackTreePageClicked() {
    const QString back = lastTabID_;
    // From the list, only home and Settings get their bars set; any other recorded page just
    // switches.
    if (back == kHome) {
        selectTabViewButtonID(kHome);
        disableBackButtonsForHomePage();
        ui_->buttonErase->show();
    } else if (back == kSettings) {
        selectTabViewButtonID(kSettings);
        enableBackButtons();
        selectTabViewBackButtonsID(kBackSettings);
        ui_->buttonErase->show();
    }
    selectTabViewID(back);
}

void AppDelegate::bringMainWindowToFront() {
    QWidget* w = window();
    // Before the window is set there is nothing to raise.
    if (!w) return;
    w->raise();
    w->activateWindow();
    // Once more a second later, when the work that asked for it has settled.
    later(1.0, [this] {
        if (QWidget* again = window()) {
            again->raise();
            again->activateWindow();
        }
    });
}

void AppDelegate::later(double seconds, std::function<void()> fn) {
    // The timer is kept in timers_ so it outlives this call; the destructor clears them before
    // anything else.
    auto timer = std::make_unique<platform::Timer>(seconds, false, std::move(fn));
    timer->start();
    timers_.push_back(std::move(timer));
}

}  // namespace morventa
