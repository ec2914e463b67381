/*
 * Builds the main window's tool pages: the warnings list with its startup-items dialog and removal
 * result, the grid of tool tiles, the two extensions lists, the two iPhoto pages and the mail
 * cleaner. Each page constructor adds itself to the MainPageTabView, places its controls at fixed
 * coordinates, names them and turns their clicks into the page's own signals; the pages decide
 * nothing and only show what they are told. The free connectView functions join a page to the
 * object that drives it (SystemTools, ToolsPanel, DiskSpacePanel or ExtensionsManager), sending
 * that object's signals to the page's show methods and the page's signals back to its handlers.
 * Models arrive through setModels or setModel, which also set up the list delegates and any
 * selection connections.
 */
#include "ToolPages.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "ContentSize.h"
#include "DiskSpacePanel.h"
#include "Drawing.h"
#include "ExtListCells.h"
#include "ExtensionsManager.h"
#include "IPhotoOutlineView.h"
#include "Images.h"
#include "ListCells.h"
#include "ListColumns.h"
#include "MainWindowBuilding.h"
#include "SmallImageButton.h"
#include "SystemTools.h"
#include "TableCellViews.h"
#include "TableViewStartupIssuesDelegate.h"
#include "TableViewWarningsDelegate.h"
#include "ToolButton.h"
#include "ToolImages.h"
#include "ToolsPanel.h"
#include "ViewResult.h"
#include "ViewStartupIssues.h"
#include "WindowDialogs.h"
#include "ViewSubListHeader.h"
#include "ViewTableTopBar.h"

namespace ostrelle {

namespace {

// Tables whose rows do not show as selected.
void drawNoSelectionHighlight(QAbstractItemView* table) {
    QPalette pal = table->palette();
    // Selected rows get the normal background and text colours, so they look unselected while the
    // selection itself still works for selectRow and the delegates.
    pal.setColor(QPalette::Highlight, pal.color(QPalette::Base));
    pal.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    table->setPalette(pal);
}

// A large button's title: white, in the given size.
void setWhiteTitle(TitledButton* button, const char* title, double points) {
    // The text is kept as given, leading spaces included; only the colour and the font size change
    // from button to button.
    button->setAttributedTitle({QString::fromUtf8(title), {Qt::white, controls::systemFont(points), std::nullopt}});
}

Qt::CheckState toQtCheckState(CheckState state) {
    // On maps to Checked and Mixed to PartiallyChecked; any other value becomes Unchecked.
    return state == CheckState::On ? Qt::Checked : state == CheckState::Mixed ? Qt::PartiallyChecked : Qt::Unchecked;
}

CheckState fromQtCheckState(Qt::CheckState state) {
    // The reverse mapping: any Qt state that is neither Checked nor PartiallyChecked becomes Off.
    return state == Qt::Checked ? CheckState::On : state == Qt::PartiallyChecked ? CheckState::Mixed : CheckState::Off;
}

}  // namespace

// ---- FastStartupsPage

FastStartupsPage::FastStartupsPage(MainPageTabView& pages) {
    using namespace windowbuilding;
    setObjectName(QStringLiteral("fastStartupsPage"));
    // Registered under Page::FastStartups; the tab view is what shows or hides the page.
    pages.addPage(Page::FastStartups, this);
    // The title as wide as its text, the hint right after it.
    const QString title = QStringLiteral("Warnings/Info");
    const QFont titleFont = controls::systemFont(18, true);
    // The width is measured in the title's own bold 18-point font, so the label and the hint's x
    // both follow the text rather than a fixed guess.
    const qreal titleWidth = controls::textWidth(title, titleFont);
    textFieldWarningInfoStatic = makeLabel(this, QRect(20, 16, int(std::ceil(titleWidth + 10)), 28));
    textFieldWarningInfoStatic->setText(title);
    textFieldWarningInfoStatic->setFont(titleFont);
    // Both use ceil(titleWidth + 10), so the hint starts exactly where the title's label ends: for
    // a measured width of 120.4 the label is 131 wide from x 20, ending at 151, and the hint's x
    // is ceil(150.4) = 151.
    textFieldWarningInfoClickToFixStatic = makeLabel(this, QRect(int(std::ceil(20 + titleWidth + 10)), 22, 320, 20));
    // Two rows open a tool, one a dialog; the drive and memory rows only bring
    // their figures up to date (their panels open from the tools below).
    textFieldWarningInfoClickToFixStatic->setText(QStringLiteral("Click an item to refresh or open it"));
    tableViewWarnings = new QTableView(this);
    tableViewWarnings->setGeometry(20, 56, 772, 250);
    warningsRows_ = new TableViewWarningsDelegate(this);
    // A row click reaches the page only through the delegate's rowClicked and goes out again as
    // warningsRowClicked, which connectView hands to SystemTools.
    connect(warningsRows_, &TableViewWarningsDelegate::rowClicked, this, &FastStartupsPage::warningsRowClicked);

    // The startup items dialog, shown over the middle of the window from the
    // warnings.
    viewStartupIssues = new controls::ViewStartupIssues;
    viewStartupIssues->setObjectName(QStringLiteral("viewStartupIssues"));
    // The frame is written in Cocoa's coordinates and converted against kContentHeight;
    // showStartupItems applies the same frame again on every showing.
    viewStartupIssues->setGeometry(controls::qtFrameFromCocoa(QRect(222, 66, 567, 390), kContentHeight));
    tableViewStartupIssues = new QTableView(viewStartupIssues);
    tableViewStartupIssues->setGeometry(12, 44, 543, 280);
    // Parented to the page rather than to the dialog; setModels later gives it its model and this
    // table.
    startupRows_ = new TableViewStartupIssuesDelegate(this);
    buttonRemoveStartup = makeButton(viewStartupIssues, QRect(163, 338, 240, 36), kButtonBlue);
    setWhiteTitle(buttonRemoveStartup, "        Remove From Startup", 16);
    drawNoSelectionHighlight(tableViewWarnings);
    drawNoSelectionHighlight(tableViewStartupIssues);

    // Its close button, and the Remove button shut until an item is ticked.
    buttonStartupIssuesClose = new controls::SmallImageButton(viewStartupIssues);
    // The dialog's geometry is set above, so width() is already final here; the close button sits
    // 10 points in from the right edge and 10 from the top.
    const QSize closeSize = controls::SmallImageButton::kImageSize;
    buttonStartupIssuesClose->setGeometry(viewStartupIssues->width() - closeSize.width() - 10, 10,
                                          closeSize.width(), closeSize.height());
    // It stays disabled until SystemTools sends removeStartupEnabledChanged through
    // setRemoveStartupEnabled.
    buttonRemoveStartup->setEnabled(false);
    connect(buttonRemoveStartup, &QAbstractButton::clicked, this, &FastStartupsPage::removeStartupClicked);
    connect(buttonStartupIssuesClose, &QAbstractButton::clicked, this, &FastStartupsPage::startupItemsCloseClicked);

    // The result of a removal, shown over the same place.
    viewResultStartupIssues = new controls::ViewResult;
    viewResultStartupIssues->setObjectName(QStringLiteral("viewResultStartupIssues"));
    viewResultStartupIssues->setGeometry(controls::qtFrameFromCocoa(QRect(173, 94, 666, 332), kContentHeight));
    startupResult_ = new ResultDialog(viewResultStartupIssues, QStringLiteral("Startup Items Removed"),
                                      QStringLiteral("Programs Removed from Startup."));
    // The details label takes the x and width of the result dialog's line, so the two stay aligned
    // even if ResultDialog places that line differently.
    const QRect line = startupResult_->lineGeometry();
    startupResultDetails_ = new QLabel(viewResultStartupIssues);
    startupResultDetails_->setGeometry(line.x(), 174, line.width(), 40);
    startupResultDetails_->setFont(controls::systemFont(13));
    startupResultDetails_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    startupResultDetails_->setWordWrap(true);
    // Hidden until showStartupResult gives it a non-empty text.
    startupResultDetails_->hide();
    connect(startupResult_, &ResultDialog::dismissed, this, &FastStartupsPage::dismissStartupResult);

    // The object names are set once every control exists; nameFields names the result dialog's
    // three fields.
    textFieldWarningInfoStatic->setObjectName(QStringLiteral("textFieldWarningInfoStatic"));
    textFieldWarningInfoClickToFixStatic->setObjectName(QStringLiteral("textFieldWarningInfoClickToFixStatic"));
    tableViewWarnings->setObjectName(QStringLiteral("tableViewWarnings"));
    tableViewStartupIssues->setObjectName(QStringLiteral("tableViewStartupIssues"));
    buttonRemoveStartup->setObjectName(QStringLiteral("buttonRemoveStartup"));
    buttonStartupIssuesClose->setObjectName(QStringLiteral("buttonStartupIssuesClose"));
    startupResult_->nameFields(QStringLiteral("textFieldCleanedStartupIssuesEnhancedStaticField"),
                               QStringLiteral("textFieldCleanedStartupIssues"),
                               QStringLiteral("textFieldCleanedStartupIssuesTrailingField"));
    startupResultDetails_->setObjectName(QStringLiteral("textFieldCleanedStartupIssuesDetails"));
}

FastStartupsPage::~FastStartupsPage() {
    // Shown, they go with their overlay all the same.
    delete viewStartupIssues.data();
    delete viewResultStartupIssues.data();
}

void FastStartupsPage::setModels(WarningsModel* warnings, StartupItemsModel* startupItems) {
    // Each delegate receives its model before the table it fills.
    warningsRows_->setModel(warnings);
    warningsRows_->setTableView(tableViewWarnings);
    startupRows_->setModel(startupItems);
    startupRows_->setTableView(tableViewStartupIssues);
}

void FastStartupsPage::setUp(controls::WindowDialogs* dialogs, const std::filesystem::path& imagesFolder) {
    // Until this runs, dialogs_ stays null and the dialog and result methods below return without
    // showing anything.
    dialogs_ = dialogs;
    warningsRows_->setImagesFolder(imagesFolder);
    // Each image name is looked up in imagesFolder through toolImage.
    const auto image = [&](const char* name) { return toolImage(imagesFolder, name); };
    buttonStartupIssuesClose->setImageNormalHover(image("close-dialog-normal.png"), image("close-dialog-hover.png"));
    startupResult_->setImages(imagesFolder);
}

void FastStartupsPage::setOverlayCounter(controls::ViewTransparent* overlay) {
    // The overlay passes straight to the warnings delegate; the page itself makes no use of it.
    warningsRows_->setViewTransparent(overlay);
}

QWidget* FastStartupsPage::startupResultView() const { return viewResultStartupIssues; }

void FastStartupsPage::selectWarningsRow(int row) { tableViewWarnings->selectRow(row); }

void FastStartupsPage::showStartupItems() {
    // Without dialogs from setUp there is nowhere to show the dialog, so the call does nothing.
    if (!dialogs_) return;
    // Any earlier showing is taken down first, then the frame is reset to the constructor's and
    // the dialog is shown again with its close button handed over as its control.
    removeStartupItems();
    viewStartupIssues->setGeometry(controls::qtFrameFromCocoa(QRect(222, 66, 567, 390), kContentHeight));
    dialogs_->showOverlayDialog(viewStartupIssues, {buttonStartupIssuesClose});
}

void FastStartupsPage::removeStartupItems() {
    if (dialogs_) dialogs_->removeOverlayDialog(viewStartupIssues);
}

void FastStartupsPage::setRemoveStartupEnabled(bool enabled) { buttonRemoveStartup->setEnabled(enabled); }

void FastStartupsPage::showStartupResult(const QString& title, const QString& number, const QString& trailing,
                                         const QString& details) {
    startupResult_->setTexts(title, trailing);
    startupResultDetails_->setText(details);
    // The details line shows only when there is text, so an empty string leaves the result with
    // its title, number and trailing text alone.
    startupResultDetails_->setVisible(!details.isEmpty());
    startupResult_->showNumber(number);
    // The texts and number are set even without dialogs_; only the showing needs it.
    if (dialogs_) dialogs_->showOverlayDialog(viewResultStartupIssues, startupResult_->buttons());
}

void FastStartupsPage::dismissStartupResult() {
    if (dialogs_) dialogs_->removeOverlayDialog(viewResultStartupIssues);
}

void connectView(SystemTools& tools, FastStartupsPage& page) {
    // The models come first so the delegates have data before any signal reaches the page.
    page.setModels(tools.warningsModel(), tools.startupItemsModel());
    // Clicks on the page go to SystemTools; the connections after it carry SystemTools' requests
    // back to the page's show and select methods.
    QObject::connect(&page, &FastStartupsPage::warningsRowClicked, &tools,
                     &SystemTools::tableViewWarningsButtonClicked);
    QObject::connect(&tools, &SystemTools::warningsRowSelectionAsked, &page, &FastStartupsPage::selectWarningsRow);
    QObject::connect(&tools, &SystemTools::startupItemsDialogAsked, &page, &FastStartupsPage::showStartupItems);
    QObject::connect(&tools, &SystemTools::startupItemsDialogRemoveAsked, &page, &FastStartupsPage::removeStartupItems);
    QObject::connect(&tools, &SystemTools::removeStartupEnabledChanged, &page,
                     &FastStartupsPage::setRemoveStartupEnabled);
    QObject::connect(&tools, &SystemTools::startupResultAsked, &page, &FastStartupsPage::showStartupResult);
    QObject::connect(&page, &FastStartupsPage::removeStartupClicked, &tools, &SystemTools::buttonStartupIssuesClicked);
    QObject::connect(&page, &FastStartupsPage::startupItemsCloseClicked, &tools,
                     &SystemTools::buttonStartupIssuesCloseClicked);
}

// ---- ToolsPage

namespace {

// A tool tile: the tag ToolsPanel knows the tool by and the name shown above its button.
struct Tile {
    int tag;
    const char* title;
};
// Exactly kButtonCount entries; a tile's index in this array decides its place in the grid, and
// its tag decides which slot of the page's arrays it fills.
constexpr Tile kTiles[ToolsPanel::kButtonCount] = {
    {ToolsPanel::kMemory, "System Memory"},     {ToolsPanel::kDiskSpace, "Disk Space"},
    {ToolsPanel::kExtensions, "Extensions"},    {ToolsPanel::kIPhoto, "iPhoto Cleaner"},
    {ToolsPanel::kPellowin, "Pellowin"},        {ToolsPanel::kMorventa, "Morventa"},
    {ToolsPanel::kTindrel, "Tindrel"},          {ToolsPanel::kDravelin, "Dravelin"},
    {ToolsPanel::kMail, "Mail Attachments"},    {ToolsPanel::kOmbrisk, "Ombrisk"},
    {ToolsPanel::kWendrift, "Wendrift"},        {ToolsPanel::kKellabor, "Kellabor"},
};

// Four tiles a row: the tool's name, its open button, and under the
// button a status line.
constexpr int kTileWidth = 190, kTileHeight = 100, kLeft = 20, kTop = 16, kGap = 8, kStatusTop = 62;

QPoint tileOrigin(int index) {
    // Column is index % 4 and row index / 4: index 5 gives column 1, row 1, so x = 20 + 1 × 198 =
    // 218 and y = 16 + 100 = 116.
    return QPoint(kLeft + (index % 4) * (kTileWidth + kGap), kTop + (index / 4) * kTileHeight);
}

}  // namespace

// The page is a scroll area; its content is one fixed-size widget holding every tile.
ToolsPage::ToolsPage(MainPageTabView& pages) {
    using namespace windowbuilding;
    setObjectName(QStringLiteral("toolsPage"));
    setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling; the content is exactly the page's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages.addPage(Page::Tools, this);
    auto* tools = new QWidget;
    // The content size sets the scroll range; the tiles and the iPhoto button are placed within
    // it.
    tools->resize(792, 451);
    setWidget(tools);
    // Under the grid: three rows of tiles end at 16 + 3 × 100 = 316, and the button starts 10
    // points lower.
    buttonMainIPhoto = makeButton(tools, QRect(20, 326, 160, 32), kButtonBlue);
    buttonMainIPhoto->setObjectName(QStringLiteral("buttonMainIPhoto"));
    buttonMainIPhoto->setAttributedTitle(
        {QStringLiteral("iPhoto Cleanup"), {Qt::white, controls::systemFont(13), std::nullopt}});
    buttonMainIPhoto->setHighlightsWhenPressed(false);
    buttonMainIPhoto->setFlat(true);
    connect(buttonMainIPhoto, &QAbstractButton::clicked, this, &ToolsPage::iPhotoCleanupClicked);

    // One tile per entry of kTiles, in array order.
    for (int i = 0; i < ToolsPanel::kButtonCount; ++i) {
        const Tile& tile = kTiles[i];
        const QPoint at = tileOrigin(i);
        const int x = at.x(), y = at.y();
        auto* title = new QLabel(QString::fromUtf8(tile.title), tools);
        title->setGeometry(x, y, kTileWidth, 20);
        title->setFont(controls::systemFont(14, true));
        auto* button = new controls::ToolButton(tools);
        button->setGeometry(x, y + 26, 120, 32);
        button->setTag(tile.tag);
        button->setObjectName(QStringLiteral("toolButton%1").arg(tile.tag));
        // The tag is copied so the lambda does not depend on the loop's tile reference.
        const int tag = tile.tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { emit toolOpenClicked(tag); });
        // Tags count from 1, so tag − 1 is the slot; a tag outside 1..kButtonCount would fall
        // outside the array.
        toolButtons_[size_t(tile.tag - 1)] = button;
        // Under the button of a tool that keeps a date: when it was last opened.
        if (ToolsPanel::lastUseTag(tile.tag)) {
            auto* status = new QLabel(tools);
            status->setGeometry(x, y + kStatusTop, kTileWidth, 18);
            status->setFont(controls::systemFont(11));
            status->setObjectName(QStringLiteral("usedTime%1").arg(tile.tag));
            usedTimes_[size_t(tile.tag - 1)] = status;
        }
        // Under the button of a tool that tells its state: that state.
        if (tile.tag == ToolsPanel::kMemory || tile.tag == ToolsPanel::kDiskSpace) {
            auto* status = new QLabel(tools);
            status->setGeometry(x, y + kStatusTop, kTileWidth, 18);
            status->setFont(controls::systemFont(11));
            status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            QPalette pal = status->palette();
            // The state line is drawn in black whatever the palette would give.
            pal.setColor(QPalette::WindowText, Qt::black);
            status->setPalette(pal);
            status->setObjectName(QStringLiteral("toolStatus%1").arg(tile.tag));
            statuses_[size_t(tile.tag - 1)] = status;
        }
    }
}

// The centre of the top-level window's frame, in screen coordinates, including the title bar.
QPoint ToolsPage::windowCentre() const { return window()->frameGeometry().center(); }

void ToolsPage::showUsedTime(int tag, const QString& text) {
    // Tags outside 1..kButtonCount are ignored, and so is any tile without a used-time label.
    if (tag < 1 || tag > ToolsPanel::kButtonCount) return;
    if (QLabel* field = usedTimes_[size_t(tag - 1)]) field->setText(text);
}

void ToolsPage::setToolStatus(int tag, const QString& text) {
    // The same range check; only the memory and disk-space tiles have a state label.
    if (tag < 1 || tag > ToolsPanel::kButtonCount) return;
    if (QLabel* field = statuses_[size_t(tag - 1)]) field->setText(text);
}

void ToolsPage::scrollToTop() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }

void connectView(ToolsPanel& panel, ToolsPage& page) {
    // The panel gets two functions: whether the page's content is visible, and the window's
    // centre; the QPointer copies make them answer false and nullopt once the page is gone.
    panel.watchPage({[shown = QPointer<ToolsPage>(&page)] { return shown && shown->widget()->isVisible(); },
                     [shown = QPointer<ToolsPage>(&page)]() -> std::optional<QPoint> {
                         if (!shown) return std::nullopt;
                         return shown->windowCentre();
                     }});
    QObject::connect(&page, &ToolsPage::toolOpenClicked, &panel, &ToolsPanel::ButtonToolOpenClicked);
    QObject::connect(&panel, &ToolsPanel::usedTimeChanged, &page, &ToolsPage::showUsedTime);
}

void connectView(SystemTools& tools, ToolsPage& page) {
    // The memory state text goes to the memory tile's line.
    QObject::connect(&tools, &SystemTools::memoryStatusChanged, &page,
                     [&page](const QString& text) { page.setToolStatus(ToolsPanel::kMemory, text); });
}

void connectView(DiskSpacePanel& panel, ToolsPage& page) {
    QObject::connect(&panel, &DiskSpacePanel::statusTextChanged, &page,
                     [&page](const QString& text) { page.setToolStatus(ToolsPanel::kDiskSpace, text); });
    // The current text is shown at once, so the tile is filled before the first change arrives.
    page.setToolStatus(ToolsPanel::kDiskSpace, panel.statusText());
}

void ToolsPage::setIPhotoSubtitle(const std::optional<std::string>& subtitle) {
    QString title = QStringLiteral("iPhoto Cleanup");
    // With a subtitle the title takes two lines, e.g. "iPhoto Cleanup" and then the subtitle; with
    // none it is the title alone.
    if (subtitle) title += QLatin1Char('\n') + QString::fromStdString(*subtitle);
    // The button's colour and font are kept; only the text is replaced.
    AttributedString attributed = buttonMainIPhoto->attributedTitle();
    attributed.text = title;
    buttonMainIPhoto->setAttributedTitle(attributed);
}

// ---- ExtensionsPage

namespace {

// A list bar's select-all box and sort pop-up, at their places on the bar.
void placeOnBar(QCheckBox* box, QComboBox* popUp, int popUpX, bool enabled) {
    // On a 22-high bar: the box 5 points in from the left, both controls 18 high at y 2.
    box->setGeometry(5, 2, 100, 18);
    popUp->setGeometry(popUpX, 2, 110, 18);
    popUp->setFont(controls::systemFont(12));
    box->setEnabled(enabled);
    popUp->setEnabled(enabled);
}

}  // namespace

ExtensionsPage::ExtensionsPage(MainPageTabView& pages) {
    using namespace windowbuilding;
    setObjectName(QStringLiteral("extensionsPage"));
    pages.addPage(Page::Extensions, this);
    // The page's title as the warnings page has one; beside it, over the
    // add-on list, the chosen kind's header, tall enough for its 32-point icon.
    textFieldExtensionsTitle = makeLabel(this, QRect(20, 8, 350, 28));
    textFieldExtensionsTitle->setText(QStringLiteral("Extensions"));
    textFieldExtensionsTitle->setFont(controls::systemFont(18, true));
    viewTTBExtMainList = new controls::ViewTableTopBar(this);
    viewTTBExtMainList->setGeometry(20, 44, 354, 22);
    // Made without a parent and later handed to the bar; the destructor deletes them.
    buttonCheckBoxExtMainList = makeSelectAll(nullptr);
    popUpButtonExtMainList = makeSortPopUp(nullptr);
    tableViewExtMainList = makeListView(this, QRect(20, 66, 354, 316));
    // The sub list's column starts at x 382: the main list's 20 + 354 plus an 8-point gap.
    viewExtSubListHeader = new controls::ViewSubListHeader(this);
    // Each list is as wide as its bar's sort pop-up needs: the main one's
    // lies at x 243, the sub list's at x 300, both 110 wide.
    viewExtSubListHeader->setGeometry(382, 4, 410, 38);
    viewTTBExtSubList = new controls::ViewTableTopBar(this);
    viewTTBExtSubList->setGeometry(382, 44, 410, 22);
    buttonCheckBoxExtSubList = makeSelectAll(nullptr);
    popUpButtonExtSubList = makeSortPopUp(nullptr);
    tableViewExtSubList = makeListView(this, QRect(382, 66, 410, 316));
    backTool = makeButton(this, QRect(20, 400, 160, 32), kButtonBlue);
    // The Clean button's right edge, 612 + 180 = 792, lines up with the lists' right edge, 382 +
    // 410.
    buttonEraseExt = makeButton(this, QRect(612, 400, 180, 32), kButtonGreen);

    // The sub list's controls wait for a kind to be chosen.
    placeOnBar(buttonCheckBoxExtMainList, popUpButtonExtMainList, 243, true);
    placeOnBar(buttonCheckBoxExtSubList, popUpButtonExtSubList, 300, false);
    viewTTBExtMainList->setButtonCheckBox(buttonCheckBoxExtMainList);
    viewTTBExtMainList->setPopUpButton(popUpButtonExtMainList);
    viewTTBExtSubList->setButtonCheckBox(buttonCheckBoxExtSubList);
    viewTTBExtSubList->setPopUpButton(popUpButtonExtSubList);
    // No kind is chosen yet, so the sub list's header starts without a title.
    viewExtSubListHeader->setTitle(QString());
    setWhiteTitle(backTool, "           Back", 16);
    // Seven leading spaces here; retitleCleanButton puts eleven.
    setWhiteTitle(buttonEraseExt, "       Clean", 16);

    textFieldExtensionsTitle->setObjectName(QStringLiteral("textFieldExtensionsTitle"));
    viewTTBExtMainList->setObjectName(QStringLiteral("viewTTBExtMainList"));
    viewTTBExtSubList->setObjectName(QStringLiteral("viewTTBExtSubList"));
    buttonCheckBoxExtMainList->setObjectName(QStringLiteral("buttonCheckBoxExtMainList"));
    popUpButtonExtMainList->setObjectName(QStringLiteral("popUpButtonExtMainList"));
    buttonCheckBoxExtSubList->setObjectName(QStringLiteral("buttonCheckBoxExtSubList"));
    popUpButtonExtSubList->setObjectName(QStringLiteral("popUpButtonExtSubList"));
    tableViewExtMainList->setObjectName(QStringLiteral("tableViewExtMainList"));
    tableViewExtSubList->setObjectName(QStringLiteral("tableViewExtSubList"));
    viewExtSubListHeader->setObjectName(QStringLiteral("viewExtSubListHeader"));
    backTool->setObjectName(QStringLiteral("backTool"));
    buttonEraseExt->setObjectName(QStringLiteral("buttonEraseExt"));

    connect(backTool, &QAbstractButton::clicked, this, &ExtensionsPage::backClicked);
    connect(buttonCheckBoxExtMainList, &QCheckBox::clicked, this,
            [this] { emit mainSelectAllClicked(fromQtCheckState(buttonCheckBoxExtMainList->checkState())); });
    connect(popUpButtonExtMainList, &QComboBox::activated, this, &ExtensionsPage::mainSortChosen);
    connect(buttonCheckBoxExtSubList, &QCheckBox::clicked, this,
            [this] { emit subSelectAllClicked(fromQtCheckState(buttonCheckBoxExtSubList->checkState())); });
    connect(popUpButtonExtSubList, &QComboBox::activated, this, &ExtensionsPage::subSortChosen);
    connect(buttonEraseExt, &QAbstractButton::clicked, this, &ExtensionsPage::cleanClicked);
}

ExtensionsPage::~ExtensionsPage() {
    // The bars give back the controls handed to them when they go: they are ours.
    delete buttonCheckBoxExtMainList;
    delete popUpButtonExtMainList;
    delete buttonCheckBoxExtSubList;
    delete popUpButtonExtSubList;
}

// The same word as in the constructor, with eleven leading spaces instead of seven; ToolsPanel
// asks for it through extensionsCleanTitleAsked.
void ExtensionsPage::retitleCleanButton() { setWhiteTitle(buttonEraseExt, "           Clean", 16); }

void ExtensionsPage::setModels(QAbstractItemModel* kinds, QAbstractItemModel* addOns) {
    // Both tables get the same setup; the delegates are parented to their table, which owns them.
    for (auto [table, model] : {std::pair{tableViewExtMainList, kinds}, {tableViewExtSubList, addOns}}) {
        table->setModel(model);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setItemDelegateForColumn(ExtListModel::DescriptionColumn, new controls::TableViewListCell(table));
        table->setItemDelegateForColumn(ExtListModel::SizeColumn, new controls::TextCellNumber(table));
        // Rows 40 high for the description cell.
        table->verticalHeader()->setDefaultSectionSize(40);
        // The size cell ends its text 12 points short of its right edge.
        fitListColumns(table, 24);
    }
    // setModel replaces the table's selection model, so this connection has to come after it; made
    // earlier, it would watch the old one.
    connect(tableViewExtMainList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = tableViewExtMainList->selectionModel()->selectedRows();
        // An empty selection sends −1; otherwise the first selected row, and SingleSelection keeps
        // that the only one.
        emit mainRowSelected(rows.isEmpty() ? -1 : rows.front().row());
    });
}

void ExtensionsPage::showBoxes(CheckState mainBox, CheckState subBox) {
    buttonCheckBoxExtMainList->setCheckState(toQtCheckState(mainBox));
    buttonCheckBoxExtSubList->setCheckState(toQtCheckState(subBox));
}

void ExtensionsPage::setCleanEnabled(bool enabled) { buttonEraseExt->setEnabled(enabled); }

// Disabling also disables Clean; enabling leaves Clean as it was and lets setCleanEnabled decide
// it.
void ExtensionsPage::setListsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{buttonCheckBoxExtMainList, buttonCheckBoxExtSubList,
                                                      popUpButtonExtMainList, popUpButtonExtSubList,
                                                      tableViewExtMainList, tableViewExtSubList})
        w->setEnabled(enabled);
    if (!enabled) buttonEraseExt->setEnabled(false);
}

void ExtensionsPage::showKind(const QString& title, const QIcon& icon) {
    viewExtSubListHeader->setTitle(title);
    // A null icon leaves the header's previous image in place; clearKind is what removes it.
    if (!icon.isNull()) viewExtSubListHeader->setImage(icon);
    viewExtSubListHeader->update();
    // A chosen kind opens the sub list's select-all box and sort pop-up, which clearKind shuts
    // again.
    buttonCheckBoxExtSubList->setEnabled(true);
    popUpButtonExtSubList->setEnabled(true);
}

void ExtensionsPage::clearKind() {
    viewExtSubListHeader->setTitle(QString());
    viewExtSubListHeader->setImage(QIcon());
    viewExtSubListHeader->update();
    // Clearing puts the sub bar back to its starting state: unticked, the first sort, both
    // disabled.
    buttonCheckBoxExtSubList->setCheckState(Qt::Unchecked);
    buttonCheckBoxExtSubList->setEnabled(false);
    popUpButtonExtSubList->setCurrentIndex(0);
    popUpButtonExtSubList->setEnabled(false);
}

void ExtensionsPage::showSubSort(int index) { popUpButtonExtSubList->setCurrentIndex(index); }

void ExtensionsPage::selectMainRow(int row) {
    // A row of −1 or below clears the selection; either way the selection connection from
    // setModels sends mainRowSelected back to the manager.
    if (row >= 0)
        tableViewExtMainList->selectRow(row);
    else
        tableViewExtMainList->clearSelection();
}

void ExtensionsPage::clearSubSelection() { tableViewExtSubList->clearSelection(); }

void connectView(ExtensionsManager& manager, ExtensionsPage& page, const std::filesystem::path& imagesFolder) {
    // Each manager model is wrapped in an ExtListCells parented to the page, which deletes it with
    // the page.
    page.setModels(new ExtListCells(manager.mainModel(), imagesFolder, &page),
                   new ExtListCells(manager.subModel(), imagesFolder, &page));
    QObject::connect(&manager, &ExtensionsManager::boxesChanged, &page, &ExtensionsPage::showBoxes);
    QObject::connect(&manager, &ExtensionsManager::cleanEnabledChanged, &page, &ExtensionsPage::setCleanEnabled);
    QObject::connect(&manager, &ExtensionsManager::listsEnabledChanged, &page, &ExtensionsPage::setListsEnabled);
    QObject::connect(&manager, &ExtensionsManager::kindShown, &page,
                     [&page, imagesFolder](const QString& title, const QString& path, const QString& iconName) {
                         page.showKind(title, extKindIcon(path, iconName, imagesFolder));
                     });
    QObject::connect(&manager, &ExtensionsManager::kindCleared, &page, &ExtensionsPage::clearKind);
    QObject::connect(&manager, &ExtensionsManager::subSortShown, &page, &ExtensionsPage::showSubSort);
    QObject::connect(&manager, &ExtensionsManager::mainRowSelectionAsked, &page, &ExtensionsPage::selectMainRow);
    QObject::connect(&manager, &ExtensionsManager::subSelectionClearAsked, &page, &ExtensionsPage::clearSubSelection);
    // The page's own signals go to the manager's handlers; the connections above carry the
    // manager's requests to the page.
    QObject::connect(&page, &ExtensionsPage::mainRowSelected, &manager, &ExtensionsManager::mainRowSelected);
    QObject::connect(&page, &ExtensionsPage::mainSelectAllClicked, &manager,
                     &ExtensionsManager::extMainListCheckBoxButtonClicked);
    QObject::connect(&page, &ExtensionsPage::subSelectAllClicked, &manager,
                     &ExtensionsManager::extSubListCheckBoxButtonClicked);
    QObject::connect(&page, &ExtensionsPage::mainSortChosen, &manager,
                     &ExtensionsManager::extMainListPopUpButtonClicked);
    QObject::connect(&page, &ExtensionsPage::subSortChosen, &manager, &ExtensionsManager::extSubListPopUpButtonClicked);
    QObject::connect(&page, &ExtensionsPage::cleanClicked, &manager, &ExtensionsManager::buttonExtCleanClicked);
}

void connectView(ToolsPanel& panel, ExtensionsPage& page) {
    QObject::connect(&panel, &ToolsPanel::extensionsCleanTitleAsked, &page, &ExtensionsPage::retitleCleanButton);
}

// ---- IPhotoLibraryPage

IPhotoLibraryPage::IPhotoLibraryPage(MainPageTabView& pages) {
    using namespace windowbuilding;
    setObjectName(QStringLiteral("iPhotoLibraryPage"));
    pages.addPage(Page::IPhotoLibrary, this);
    // A square 128 label, the icon size showState asks for.
    imageViewSelectedLibraryIcon = makeLabel(this, QRect(40, 40, 128, 128), Qt::AlignCenter);
    textFieldSelectedLibraryName = makeLabel(this, QRect(190, 60, 580, 24));
    textFieldSelectedLibraryName->setFont(controls::systemFont(16, true));
    textFieldSelectedLibraryLocation = makeLabel(this, QRect(190, 90, 580, 40));
    textFieldSelectedLibraryLocation->setWordWrap(true);
    buttonScanLibrary = makeButton(this, QRect(190, 140, 140, 32), kButtonGreen);
    buttonChangeLibrary = makeButton(this, QRect(345, 140, 160, 32), kButtonBlue);
    // The detailed results box holds the short status, the short result and the button to the full
    // list; showState decides whether it shows.
    boxDetailedResults = new QFrame(this);
    boxDetailedResults->setFrameShape(QFrame::StyledPanel);
    boxDetailedResults->setGeometry(40, 200, 732, 180);
    textFieldScanStatusShort = makeLabel(boxDetailedResults, QRect(20, 16, 692, 24));
    textFieldScanStatusShort->setFont(controls::systemFont(16, true));
    textFieldScanResultShort = makeLabel(boxDetailedResults, QRect(20, 48, 692, 60));
    textFieldScanResultShort->setWordWrap(true);
    buttonDetailedResults = makeButton(boxDetailedResults, QRect(20, 124, 180, 32), kButtonBlue);
    backIPhoto = makeButton(this, QRect(20, 400, 160, 32), kButtonBlue);
    // Beside the Back button, filled by showResult.
    textFieldResult = makeLabel(this, QRect(200, 392, 592, 40));
    setWhiteTitle(backIPhoto, "           Back", 16);
    setWhiteTitle(buttonScanLibrary, "Scan", 16);
    setWhiteTitle(buttonChangeLibrary, "Change Library", 16);
    setWhiteTitle(buttonDetailedResults, "Detailed Results", 16);

    imageViewSelectedLibraryIcon->setObjectName(QStringLiteral("imageViewSelectedLibraryIcon"));
    textFieldSelectedLibraryName->setObjectName(QStringLiteral("textFieldSelectedLibraryName"));
    textFieldSelectedLibraryLocation->setObjectName(QStringLiteral("textFieldSelectedLibraryLocation"));
    buttonScanLibrary->setObjectName(QStringLiteral("buttonScanLibrary"));
    buttonChangeLibrary->setObjectName(QStringLiteral("buttonChangeLibrary"));
    boxDetailedResults->setObjectName(QStringLiteral("boxDetailedResults"));
    textFieldScanStatusShort->setObjectName(QStringLiteral("textFieldScanStatusShort"));
    textFieldScanResultShort->setObjectName(QStringLiteral("textFieldScanResultShort"));
    buttonDetailedResults->setObjectName(QStringLiteral("buttonDetailedResults"));
    backIPhoto->setObjectName(QStringLiteral("backIPhoto"));
    textFieldResult->setObjectName(QStringLiteral("textFieldResult"));

    connect(backIPhoto, &QAbstractButton::clicked, this, &IPhotoLibraryPage::backClicked);
    connect(buttonScanLibrary, &QAbstractButton::clicked, this, &IPhotoLibraryPage::scanClicked);
    connect(buttonChangeLibrary, &QAbstractButton::clicked, this, &IPhotoLibraryPage::changeLibraryClicked);
    connect(buttonDetailedResults, &QAbstractButton::clicked, this, &IPhotoLibraryPage::detailedResultsClicked);
}

void IPhotoLibraryPage::showResult(const QString& text) { textFieldResult->setText(text); }

void IPhotoLibraryPage::showState(const IPhotoLibraryState& state) {
    // An empty path clears the picture; the same path as last time keeps the current one without
    // loading it again.
    if (state.iconLibrary.isEmpty()) {
        imageViewSelectedLibraryIcon->clear();
    } else if (state.iconLibrary != iconLibrary_) {
        // The library's icon at 128 points.
        const QIcon icon = QFileIconProvider().icon(QFileInfo(state.iconLibrary));
        // A null icon leaves an empty picture.
        imageViewSelectedLibraryIcon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(128, 128));
    }
    // Stored after the comparison, so the next call compares against this one.
    iconLibrary_ = state.iconLibrary;
    textFieldSelectedLibraryName->setText(state.name);
    textFieldSelectedLibraryLocation->setText(state.location);
    buttonScanLibrary->setEnabled(state.scanEnabled);
    boxDetailedResults->setVisible(state.resultBoxShown);
    textFieldScanStatusShort->setText(state.statusShort);
    textFieldScanResultShort->setText(state.resultShort);
    buttonDetailedResults->setEnabled(state.detailedResultsEnabled);
}

// ---- IPhotoResultsPage

IPhotoResultsPage::IPhotoResultsPage(MainPageTabView& pages) {
    using namespace windowbuilding;
    setObjectName(QStringLiteral("iPhotoResultsPage"));
    pages.addPage(Page::IPhotoResults, this);
    // The wide bar spans the page's 772-point margin, like the list below it.
    viewTTBWIPhoto = new controls::ViewTableTopBarWide(this);
    // The results keep the page's margin as the other lists do.
    viewTTBWIPhoto->setGeometry(20, 20, 772, 22);
    // Parentless and handed to the bar; the destructor deletes them.
    buttonCheckBoxIPhotoMainList = makeSelectAll(nullptr);
    popUpButtonIPhotoMainList = makeSortPopUp(nullptr);
    outlineViewIPhoto = new IPhotoOutlineView(this);
    outlineViewIPhoto->setGeometry(20, 42, 772, 330);
    textFieldIPhotoDataSelected = makeLabel(this, QRect(20, 380, 400, 18));
    buttonStartOverIPhoto = makeButton(this, QRect(420, 400, 180, 32), kButtonBlue);
    buttonErase = makeButton(this, QRect(612, 400, 180, 32), kButtonGreen);

    // The bar keeps the page's margins: 772 wide, its pop-up at its right end.
    placeOnBar(buttonCheckBoxIPhotoMainList, popUpButtonIPhotoMainList, 660, true);
    viewTTBWIPhoto->setButtonCheckBox(buttonCheckBoxIPhotoMainList);
    viewTTBWIPhoto->setPopUpButton(popUpButtonIPhotoMainList);
    setWhiteTitle(buttonErase, "         Clean", 16);
    setWhiteTitle(buttonStartOverIPhoto, "     Start Over", 16);

    viewTTBWIPhoto->setObjectName(QStringLiteral("viewTTBWIPhoto"));
    buttonCheckBoxIPhotoMainList->setObjectName(QStringLiteral("buttonCheckBoxIPhotoMainList"));
    popUpButtonIPhotoMainList->setObjectName(QStringLiteral("popUpButtonIPhotoMainList"));
    outlineViewIPhoto->setObjectName(QStringLiteral("outlineViewIPhoto"));
    textFieldIPhotoDataSelected->setObjectName(QStringLiteral("textFieldIPhotoDataSelected"));
    buttonStartOverIPhoto->setObjectName(QStringLiteral("buttonStartOverIPhoto"));
    buttonErase->setObjectName(QStringLiteral("buttonErase"));

    viewTTBWIPhoto->setTitle(QStringLiteral("iPhoto Scan Detailed Results"));

    connect(buttonCheckBoxIPhotoMainList, &QCheckBox::clicked, this,
            [this] { emit selectAllClicked(fromQtCheckState(buttonCheckBoxIPhotoMainList->checkState())); });
    connect(popUpButtonIPhotoMainList, &QComboBox::activated, this, &IPhotoResultsPage::sortChosen);
    // A category's box and a single photo's mark both go out as the same markClicked.
    connect(outlineViewIPhoto, &IPhotoOutlineView::categoryCheckBoxClicked, this, &IPhotoResultsPage::markClicked);
    connect(outlineViewIPhoto, &IPhotoOutlineView::photoMarkFlipped, this, &IPhotoResultsPage::markClicked);
    connect(buttonErase, &QAbstractButton::clicked, this, &IPhotoResultsPage::cleanClicked);
    connect(buttonStartOverIPhoto, &QAbstractButton::clicked, this, &IPhotoResultsPage::startOverClicked);
}

IPhotoResultsPage::~IPhotoResultsPage() {
    // The bar gives back the controls handed to it when it goes: they are ours.
    delete buttonCheckBoxIPhotoMainList;
    delete popUpButtonIPhotoMainList;
}

void IPhotoResultsPage::setModel(IPhotoResultsModel* model, const std::filesystem::path& imagesFolder) {
    // With no images folder every picture is an empty pixmap instead of a lookup.
    const auto image = [&imagesFolder](const char* name) {
        return imagesFolder.empty() ? QPixmap() : platform::imageNamedIn(imagesFolder, name);
    };
    outlineViewIPhoto->setResultsModel(model);
    // Nine pictures, in the order the outline view takes them.
    outlineViewIPhoto->setImages({image("checkbox-blank.png"), image("checkbox-tick.png"), image("photo-rotated.png"),
                                  image("photo-cropped.png"), image("photo-enhanced.png"), image("photo-red-eye.png"),
                                  image("trash-move-in.png"), image("trash-move-out.png"), image("arrow-up.png")});
}

void IPhotoResultsPage::showState(const IPhotoResultsState& state) {
    buttonCheckBoxIPhotoMainList->setCheckState(toQtCheckState(state.selectAll));
    buttonErase->setEnabled(state.cleanEnabled);
    textFieldIPhotoDataSelected->setText(state.selectedText);
    // The marks are drawn by the outline view, so its viewport is repainted to show the new state.
    outlineViewIPhoto->viewport()->update();
}

// ---- MailPage

MailPage::MailPage(MainPageTabView& pages) {
    using namespace windowbuilding;
    setObjectName(QStringLiteral("mailPage"));
    pages.addPage(Page::Mail, this);
    // Parented to the page directly rather than placed on a list bar.
    typeSelectAllButton = makeSelectAll(this);
    typeSelectAllButton->setGeometry(20, 20, 100, 18);
    mailTypePopup = makeOrderPopUp(this);
    // The pop-up ends at 232 + 110 = 342, the kinds list's right edge, 20 + 322.
    mailTypePopup->setGeometry(232, 18, 110, 22);
    // The kinds list as wide as a kinds name, size and count need; the items
    // list the rest, for the name, age, two buttons, size and mark of a row.
    mailTableView = makeListView(this, QRect(20, 42, 322, 330));
    itemsSelectAllButton = makeSelectAll(this);
    itemsSelectAllButton->setGeometry(354, 20, 100, 18);
    itemPopup = makeOrderPopUp(this);
    // Likewise 682 + 110 = 792, the items list's right edge, 354 + 438.
    itemPopup->setGeometry(682, 18, 110, 22);
    mailTableViewItems = makeListView(this, QRect(354, 42, 438, 330));
    emailProgress = new QProgressBar(this);
    emailProgress->setGeometry(20, 378, 200, 14);
    emailProgress->setTextVisible(false);
    // A range of 0 to 1 with no value set shows an empty bar; setBusy switches to 0 to 0 for the
    // busy look.
    emailProgress->setRange(0, 1);
    progressText = makeLabel(this, QRect(230, 376, 400, 18));
    emailBackButton = makeButton(this, QRect(20, 400, 160, 32), kButtonBlue);
    cleanMailButton = makeButton(this, QRect(612, 400, 180, 32), kButtonGreen);
    setWhiteTitle(emailBackButton, "           Back", 16);
    setWhiteTitle(cleanMailButton, "           Clean", 16);
    // Shut until showState enables it.
    cleanMailButton->setEnabled(false);

    typeSelectAllButton->setObjectName(QStringLiteral("typeSelectAllButton"));
    mailTypePopup->setObjectName(QStringLiteral("mailTypePopup"));
    mailTableView->setObjectName(QStringLiteral("mailTableView"));
    itemsSelectAllButton->setObjectName(QStringLiteral("itemsSelectAllButton"));
    itemPopup->setObjectName(QStringLiteral("itemPopup"));
    mailTableViewItems->setObjectName(QStringLiteral("mailTableViewItems"));
    emailProgress->setObjectName(QStringLiteral("emailProgress"));
    progressText->setObjectName(QStringLiteral("progressText"));
    emailBackButton->setObjectName(QStringLiteral("emailBackButton"));
    cleanMailButton->setObjectName(QStringLiteral("cleanMailButton"));

    connect(typeSelectAllButton, &QCheckBox::clicked, this,
            [this] { emit kindsBoxClicked(fromQtCheckState(typeSelectAllButton->checkState())); });
    connect(itemsSelectAllButton, &QCheckBox::clicked, this,
            [this] { emit itemsBoxClicked(fromQtCheckState(itemsSelectAllButton->checkState())); });
    connect(mailTypePopup, &QComboBox::activated, this, &MailPage::kindsOrderChosen);
    connect(itemPopup, &QComboBox::activated, this, &MailPage::itemsOrderChosen);
    connect(cleanMailButton, &QAbstractButton::clicked, this, &MailPage::cleanClicked);
    connect(emailBackButton, &QAbstractButton::clicked, this, &MailPage::backClicked);
}

void MailPage::setModels(QAbstractItemModel* kinds, QAbstractItemModel* items) {
    for (auto [table, model] : {std::pair{mailTableView, kinds}, {mailTableViewItems, items}}) {
        table->setModel(model);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Rows 35 high, with no row numbers down the side.
        table->verticalHeader()->setDefaultSectionSize(35);
        table->verticalHeader()->hide();
        fitListColumns(table, 12);
    }
    mailTableView->setItemDelegateForColumn(0, new controls::CustomTableCellView(mailTableView));
    // Column 0 of each item shows two buttons; the callback sends the row and the button's number
    // as rowButtonClicked.
    mailTableViewItems->setItemDelegateForColumn(
        0, new controls::CustomButtonsCellView(
               {QStringLiteral("Show"), QStringLiteral("Open")},
               [this](const QModelIndex& index, int button) { emit rowButtonClicked(index.row(), button); },
               mailTableViewItems));
    // Connected after setModel, whose new selection model it watches; selections made through
    // selectKindRow are not reported back.
    connect(mailTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (reselecting_) return;
        const QModelIndexList rows = mailTableView->selectionModel()->selectedRows();
        emit kindRowSelected(rows.isEmpty() ? -1 : rows.front().row());
    });
}

void MailPage::showState(const MailCleanerState& state) {
    typeSelectAllButton->setCheckState(toQtCheckState(state.typeSelectAll));
    itemsSelectAllButton->setCheckState(toQtCheckState(state.itemsSelectAll));
    cleanMailButton->setEnabled(state.cleanEnabled);
    // Only the items pop-up follows the state; the kinds pop-up keeps whatever was chosen.
    itemPopup->setCurrentIndex(state.itemPopupIndex);
    progressText->setText(state.statusText);
}

void MailPage::showProgressText(const QString& text) {
    progressText->setText(text);
    // repaint draws at once rather than on the next event-loop pass, so the text shows even while
    // the caller keeps the main thread busy.
    progressText->repaint();
}

void MailPage::setBusy(bool busy) {
    // A busy bar while it animates; an empty one otherwise.
    emailProgress->setRange(0, busy ? 0 : 1);
    // With the range back to 0 to 1, a value of 0 leaves the bar empty.
    emailProgress->setValue(0);
}

void MailPage::selectKindRow(int row) {
    // The flag silences the selection connection, so a row chosen on the cleaner's request is not
    // echoed back as kindRowSelected.
    reselecting_ = true;
    if (row >= 0)
        mailTableView->selectRow(row);
    else
        mailTableView->clearSelection();
    reselecting_ = false;
}

// The items list has no selection connection, so this needs no guard.
void MailPage::selectItemRow(int row) { mailTableViewItems->selectRow(row); }

}  // namespace ostrelle
