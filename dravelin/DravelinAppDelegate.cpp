/*
 * Runs the drive-wipe tool's window: it builds three pages (drive list, method choice, progress)
 * and two sheets, then leads the user from picking a drive through two confirmations to a wipe run
 * on detached threads. The wipe in progress lives in a shared WipeSession. The worker threads poll
 * its flags for pause, abort and the end of the elapsed-time ticker, and the unmount thread stores
 * its refusals there. Worker callbacks never touch widgets themselves: each is posted to the main
 * thread and dropped once the weak copy of alive_ no longer locks. scanRunning_ blocks a second
 * start and keeps the window open while a wipe runs.
 */
#include "DravelinAppDelegate.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTableView>
#include <QStyle>
#include <QVBoxLayout>

#include <ctime>

#include "Alerts.h"
#include "ButtonHoverComplex.h"
#include "ButtonHoverSimple.h"
#include "Clock.h"
#include "DravelinTexts.h"
#include "DriveTableModel.h"
#include "KitBackgroundViews.h"
#include "LogicalDriveCell.h"
#include "SizeText.h"
#include "TabView.h"
#include "Threads.h"

namespace dravelin {

namespace {

// The bar runs from 0 to this value, so it moves in hundredths of a percent: a third of the job
// written sets it to 3333.
constexpr int kProgressSteps = 10000;
// These titles also carry state: the Cancel, Pause and Show Log handlers compare a button's
// current title with them to decide what a click means.
const char* const kCancel = "Cancel";
const char* const kFinish = "Finish";
const char* const kPause = "Pause";
const char* const kResume = "Resume";
const char* const kShowLog = "Show Log";
const char* const kHideLog = "Hide Log";
// Shown as the method line until the user clicks a method; after that the localized table title
// replaces it.
const char* const kDefaultMethodText = "Fast Zero Write (Wipes data with 0's(Zero))";
// Least width of both sheets.
constexpr int kSheetWidth = 360;

// Device handed out when a record's path no longer maps to a name: open fails and every write and
// flush returns -1, so nothing is written through it.
class NoDevice final : public WipeDevice {
public:
    bool open() override { return false; }
    void close() override {}
    ssize_t writeAt(const std::uint8_t*, std::size_t, std::uint64_t) override { return -1; }
    int flush() override { return -1; }
};

// One fill shared by the drawn Home and Next faces and by the titled buttons.
QColor buttonFill() { return QColor::fromRgbF(0.0118f, 0.3725f, 0.5608f, 1.0f); }

// Draws a 64×28 face with corners of radius 6 and the caption centred in white on a transparent
// ground. The size matches the fixed size of the buttons that show it.
QPixmap captionImage(const QString& caption) {
    QPixmap p(64, 28);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(buttonFill());
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(0, 0, 64, 28), 6, 6);
    g.setPen(Qt::white);
    g.drawText(QRectF(0, 0, 64, 28), Qt::AlignCenter, caption);
    return p;
}

// Converts to local time with localtime_r. The 32-byte buffer holds the 19 characters of
// "YYYY-MM-DD HH:MM:SS" plus the terminating zero.
QString startTimeText(platform::SystemTime t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return QString::fromUtf8(text);
}

}  // namespace

// Nine methods with their pass counts. The method page shows them three to a group in this order,
// so a choice's index is group * 3 + row: group 2, row 1 is index 7, with 35 passes.
const std::array<EraseMethod, 9>& eraseMethods() {
    static const std::array<EraseMethod, 9> methods{{
        {"Fast Zero Write (Writes data with 0's (Zero))", 1},
        {"Random Write (Wipes data with random characters)", 1},
        {"DOD 5220.22.M (US Dept. of Defense Standard)", 3},
        {"N.A.V.S.O.- RLL (US Navy Standard)", 3},
        {"N.A.T.O. (North Atlantic Treaty Organization Standard)", 7},
        {"V.S.I.T.R. (German Standard)", 7},
        {"DOD 5220.28.M (US Dept. of Defense Standard)", 7},
        {"Peter Guttman Method", 35},
        {"Peter Guttman+", 38},
    }};
    return methods;
}

// openDevice and planWipe are given a null name when a record's path is not in the current list.
// planWipe then refuses with a reload hint, and openDevice returns a NoDevice.
DravelinServices DravelinServices::standard() {
    DravelinServices s;
    s.discover = [] { return initialDriveList(); };
    s.unmounter = systemUnmounter();
    s.openDevice = [](const DeviceName* name) -> std::unique_ptr<WipeDevice> {
        if (!name) return std::make_unique<NoDevice>();
        return std::make_unique<RawDeviceFile>(*name);
    };
    s.planWipe = [](const MediaRecord&, const DeviceName* name) {
        if (!name) return WipePlan{"it is not known on this machine any more; reload the list", {}};
        return dravelin::planWipe(*name);
    };
    return s;
}

// Only stores its services; the window and pages are built later, in awakeFromNib.
AppDelegate::AppDelegate(toolkit::ShellServices services, DravelinServices dravelin)
    : toolkit::ToolShell(toolkit::kQuandrelIdentifier, std::move(services)), dravelin_(std::move(dravelin)) {}

AppDelegate::~AppDelegate() {
    // The wipe's threads keep their session; they stop at their next poll and
    // their calls to this controller are dropped.
    if (session_) {
        session_->flags.abortCleaning = true;
        session_->flags.stopElapsedTimeThread = true;
    }
}

// The weak copy of alive_ stops locking once that member is gone with the controller, so a call
// that arrives after destruction is dropped rather than run on a dead object.
void AppDelegate::postToMain(std::function<void(AppDelegate&)> fn) {
    std::weak_ptr<int> alive = alive_;
    AppDelegate* self = this;
    platform::performOnMainThread(
        [alive, self, fn = std::move(fn)] {
            if (alive.lock()) fn(*self);
        },
        false);
}

void AppDelegate::awakeFromNib() {
    // A second call would rebuild the window and replace the pattern buffers, so only the first
    // call does anything.
    if (awoken_) return;
    awoken_ = true;
    // Kept as members because the buttons are given pointers to them, so the images must live as
    // long as the buttons do.
    imageHome_ = captionImage(QStringLiteral("Home"));
    imageNext_ = captionImage(QStringLiteral("Next"));
    // The only widget held by a smart pointer; every page, sheet and child is parented under it.
    mainWindow_ = std::make_unique<QWidget>();
    mainWindow_->resize(1012, 560);
    auto* layout = new QVBoxLayout(mainWindow_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* topBar = new toolkit::ViewTopBar;
    topBar->setFixedHeight(40);
    auto* topRow = new QHBoxLayout(topBar);
    topRow->setContentsMargins(10, 4, 10, 4);
    topRow->addStretch(1);
    using toolkit::ShellButton;
    // The shell's standard buttons, pushed to the right by the stretch before them.
    topRow->addWidget(shellButtons({ShellButton::About, ShellButton::Facebook, ShellButton::Twitter,
                                    ShellButton::GooglePlus, ShellButton::Help, ShellButton::FAQ,
                                    ShellButton::Support, ShellButton::Portal}));
    layout->addWidget(topBar);
    auto* tabs = new toolkit::TabView;
    // The ids are not in page order: the drive page is "1", the method page "3" and the progress
    // page "2". selectTabViewID goes by these strings.
    tabs->addTabViewItem(buildDrivePage(), QStringLiteral("1"));
    tabs->addTabViewItem(buildMethodPage(), QStringLiteral("3"));
    tabs->addTabViewItem(buildProgressPage(), QStringLiteral("2"));
    layout->addWidget(tabs, 1);
    setTabView(tabs);
    // The sheets are parented to mainWindow_, so it has to exist first.
    buildSheets();
    // Names of drives, volumes and files come from outside: shown as they
    // stand, never read as markup.
    for (QLabel* label : mainWindow_->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    // Built once and shared read-only with every wipe thread through a shared_ptr to const.
    buffers_ = std::make_shared<const engine::PatternBuffers>();
    // Hands the finished window to the shell, which window() later returns.
    setWindow(mainWindow_.get());
}

QWidget* AppDelegate::buildDrivePage() {
    auto* page = new toolkit::ViewBackgroundWhite;
    auto* v = new QVBoxLayout(page);
    // Reload stands with the list it refreshes, well away from Home, which
    // leaves the tool.
    auto* heading = new QHBoxLayout;
    textFieldSelectDriveMsg_ = new QLabel(localized("Please select a drive to wipe"));
    heading->addWidget(textFieldSelectDriveMsg_);
    heading->addStretch(1);
    auto* reload = new QPushButton(localized("Reload"));
    QObject::connect(reload, &QPushButton::clicked, [this] { buttonReloadDrivesClicked(); });
    heading->addWidget(reload);
    v->addLayout(heading);
    // Hidden until a load finds no rows; showWhyTheListIsEmpty fills it in and shows it.
    textFieldEmptyListMsg_ = new QLabel;
    textFieldEmptyListMsg_->setWordWrap(true);
    textFieldEmptyListMsg_->hide();
    v->addWidget(textFieldEmptyListMsg_);
    // The model and the delegate are parented to the page and live as long as it does.
    driveModel_ = new DriveTableModel(page);
    driveCell_ = new LogicalDriveCell(page);
    tableViewDrives_ = new QTableView;
    tableViewDrives_->setModel(driveModel_);
    // Column 0 is drawn by LogicalDriveCell, and the row height below comes from the same class,
    // so the drawing and the row size agree.
    tableViewDrives_->setItemDelegateForColumn(0, driveCell_);
    // Whole rows, one at a time, with no editing: selectedRecord reads the first selected row and
    // expects at most one.
    tableViewDrives_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableViewDrives_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableViewDrives_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableViewDrives_->horizontalHeader()->setStretchLastSection(true);
    tableViewDrives_->verticalHeader()->setVisible(false);
    tableViewDrives_->verticalHeader()->setDefaultSectionSize(LogicalDriveCell::rowHeight());
    tableViewDrives_->setShowGrid(false);
    // However narrow the window, a row's lines of our own words read whole.
    tableViewDrives_->setMinimumWidth(
        LogicalDriveCell::leastRowWidth() + 2 * tableViewDrives_->frameWidth() +
        tableViewDrives_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tableViewDrives_));
    // Stretch factor 1 gives the list all the spare height on the page.
    v->addWidget(tableViewDrives_, 1);
    // Next is enabled only while a row is selected; the handler keeps it in step.
    QObject::connect(tableViewDrives_->selectionModel(), &QItemSelectionModel::selectionChanged,
                     [this] { tableViewSelectionDidChange(); });
    // A reset model replaces the selection model's contents, not the object.
    QObject::connect(driveModel_, &QAbstractItemModel::modelReset, [this] { tableViewSelectionDidChange(); });

    auto* bottom = new QHBoxLayout;
    auto* home = new toolkit::ButtonHoverSimple;
    home->setImageNormal(&imageHome_, nullptr, nullptr, nullptr);
    home->setResetImageWhenNotHovering(true);
    home->setImageDimsWhenDisabled(true);
    home->setFixedSize(64, 28);
    // The explicit this-> is needed because the local button named home hides the member function
    // of the same name inside the lambda.
    QObject::connect(home, &QPushButton::clicked, [this] { this->home(); });
    textFieldPromptMsg_ = new QLabel(localized("Select a drive to continue"));
    buttonNextHomeTab_ = new toolkit::ButtonHoverSimple;
    buttonNextHomeTab_->setImageNormal(&imageNext_, nullptr, nullptr, nullptr);
    buttonNextHomeTab_->setResetImageWhenNotHovering(true);
    buttonNextHomeTab_->setImageDimsWhenDisabled(true);
    buttonNextHomeTab_->setFixedSize(64, 28);
    // Starts disabled; tableViewSelectionDidChange enables it once a row is selected.
    buttonNextHomeTab_->setEnabled(false);
    QObject::connect(buttonNextHomeTab_, &QPushButton::clicked, [this] { buttonNextHomeTabClicked(); });
    bottom->addWidget(home);
    bottom->addStretch(1);
    bottom->addWidget(textFieldPromptMsg_);
    bottom->addWidget(buttonNextHomeTab_);
    v->addLayout(bottom);
    return page;
}

QWidget* AppDelegate::buildMethodPage() {
    auto* page = new toolkit::ViewBackgroundWhite;
    page->setIsSettingsTab(true);
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(localized("Select wiping method")));
    // One group under another: side by side, the long method titles would
    // make the page wider than the window.
    auto* groups = new QVBoxLayout;
    // Three groups of three buttons. Each button's id is its row inside its group, so checkedId
    // gives the row, and eraseMethods()[g * 3 + row] gives the method.
    const char* boxTitles[] = {"Low", "Medium", "High"};
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(localized(boxTitles[g]));
        auto* bv = new QVBoxLayout(box);
        // Each QButtonGroup is exclusive only within its own group. selectMethodRow clears the
        // other two groups so that one choice stands across all nine.
        auto* matrix = new QButtonGroup(box);
        for (int row = 0; row < 3; ++row) {
            auto* b = new QRadioButton(localized(eraseMethods()[static_cast<size_t>(g * 3 + row)].title));
            matrix->addButton(b, row);
            bv->addWidget(b);
        }
        matrices_[static_cast<size_t>(g)] = matrix;
        // The id the signal passes is ignored; the handler reads the group's checkedId again, and
        // the lambda supplies which group was clicked.
        QObject::connect(matrix, &QButtonGroup::idClicked, [this, g](int) { matrixEraseMethodClicked(g); });
        groups->addWidget(box);
    }
    v->addLayout(groups);
    v->addStretch(1);
    auto* bottom = new QHBoxLayout;
    auto* home = new toolkit::ButtonHoverSimple;
    home->setImageNormal(&imageHome_, nullptr, nullptr, nullptr);
    home->setResetImageWhenNotHovering(true);
    home->setImageDimsWhenDisabled(true);
    home->setFixedSize(64, 28);
    QObject::connect(home, &QPushButton::clicked, [this] { buttonHomeSettingsTabClicked(); });
    buttonNextSettingsTab_ = new toolkit::ButtonHoverComplex;
    buttonNextSettingsTab_->setTitle(localized("Proceed"));
    buttonNextSettingsTab_->setFillColor(buttonFill());
    buttonNextSettingsTab_->setFixedSize(120, 32);
    QObject::connect(buttonNextSettingsTab_, &QPushButton::clicked, [this] { buttonNextSettingsTabClicked(); });
    bottom->addWidget(home);
    bottom->addStretch(1);
    bottom->addWidget(buttonNextSettingsTab_);
    v->addLayout(bottom);

    // The default method until the user picks one.
    matrices_[0]->button(0)->setChecked(true);
    // Set directly rather than through selectMethodRow, so the method line reads
    // kDefaultMethodText. The single pass matches entry 0 of the table.
    eraseMethodSelected_ = 0;
    numErasePasses_ = 1;
    eraseMethodSelectedString_ = QString::fromUtf8(kDefaultMethodText);
    return page;
}

QWidget* AppDelegate::buildProgressPage() {
    auto* page = new toolkit::ViewBackgroundWhite;
    auto* v = new QVBoxLayout(page);
    textFieldDriveToErase_ = new QLabel;
    textFieldEraseMethod_ = new QLabel;
    textFieldStartTime_ = new QLabel;
    textFieldElapsedTime_ = new QLabel;
    textFieldProgressStatus_ = new QLabel;
    // The drive, method, start and elapsed lines sit above the bar; the status line is added below
    // it.
    for (QLabel* l : {textFieldDriveToErase_, textFieldEraseMethod_, textFieldStartTime_, textFieldElapsedTime_})
        v->addWidget(l);
    progressIndicatorWipe_ = new toolkit::ProgressBarOpaque;
    progressIndicatorWipe_->setRange(0, kProgressSteps);
    progressIndicatorWipe_->setValue(0);
    progressIndicatorWipe_->setTextVisible(false);
    v->addWidget(progressIndicatorWipe_);
    v->addWidget(textFieldProgressStatus_);

    // The log model belongs to the page; LogTableViewCell draws its column 0.
    logModel_ = new WipeLogModel(page);
    tableViewLog_ = new QTableView;
    tableViewLog_->setModel(logModel_);
    tableViewLog_->setItemDelegateForColumn(0, new LogTableViewCell(page));
    tableViewLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableViewLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableViewLog_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tableViewLog_->verticalHeader()->setVisible(false);
    // Hidden until Show Log is clicked; each new wipe hides it again.
    tableViewLog_->hide();
    v->addWidget(tableViewLog_, 1);
    v->addStretch(0);

    auto* bottom = new QHBoxLayout;
    buttonHomeProgressTab_ = new toolkit::ButtonHoverSimple;
    buttonHomeProgressTab_->setImageNormal(&imageHome_, nullptr, nullptr, nullptr);
    buttonHomeProgressTab_->setResetImageWhenNotHovering(true);
    buttonHomeProgressTab_->setImageDimsWhenDisabled(true);
    buttonHomeProgressTab_->setFixedSize(64, 28);
    QObject::connect(buttonHomeProgressTab_, &QPushButton::clicked, [this] { buttonHomeProgressTabClicked(); });
    bottom->addWidget(buttonHomeProgressTab_);
    bottom->addStretch(1);
    // Builds a titled button wired to the given member function and adds it to the bottom row, so
    // the call order below sets the order on screen: Show Log, Pause, Cancel.
    auto makeButton = [&](const char* title, void (AppDelegate::*action)()) {
        auto* b = new toolkit::ButtonHoverComplex;
        b->setTitle(localized(title));
        b->setFillColor(buttonFill());
        b->setFixedSize(110, 32);
        QObject::connect(b, &QPushButton::clicked, [this, action] { (this->*action)(); });
        bottom->addWidget(b);
        return b;
    };
    buttonShowLog_ = makeButton(kShowLog, &AppDelegate::buttonShowLogClicked);
    buttonPause_ = makeButton(kPause, &AppDelegate::buttonPauseClicked);
    buttonCancel_ = makeButton(kCancel, &AppDelegate::buttonCancelClicked);
    // Appears only when a wipe completes; completionCleaningUIChanges shows it.
    buttonShowLog_->hide();
    v->addLayout(bottom);
    return page;
}

namespace {

// A sheet: titled like the window it belongs to, its content inside a
// raised frame so it stands apart from the page below.
QVBoxLayout* sheetContent(QDialog* sheet) {
    sheet->setWindowTitle(localized("Dravelin"));
    sheet->setWindowModality(Qt::WindowModal);
    toolkit::paintWholeWindowWhite(sheet);
    // No outer margins, so the raised frame fills the dialog; the callers add their widgets to the
    // returned inner layout, with its 20/16 margins.
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(sheet);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(1);
    outer->addWidget(frame);
    auto* content = new QVBoxLayout(frame);
    content->setContentsMargins(20, 16, 20, 16);
    content->setSpacing(10);
    return content;
}

}  // namespace

void AppDelegate::buildSheets() {
    // Opened by runSheetForDrivesLoading and hidden once discovery has returned.
    windowLoadingDrives_ = new QDialog(mainWindow_.get());
    QVBoxLayout* lv = sheetContent(windowLoadingDrives_);
    lv->addWidget(new QLabel(localized("Loading Drives. Please wait ...")));
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a share.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    lv->addWidget(spinner);
    windowLoadingDrives_->setMinimumWidth(kSheetWidth);

    // Opened when the user tries to close the window during a wipe. OK hides it, and completion
    // hides it too if it is still up.
    windowScanRunningPrompt_ = new QDialog(mainWindow_.get());
    QVBoxLayout* pv = sheetContent(windowScanRunningPrompt_);
    pv->addWidget(new QLabel(localized("Please abort the wiping process first.")));
    auto* ok = new QPushButton(localized("OK"));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    pv->addLayout(buttons);
    windowScanRunningPrompt_->setMinimumWidth(kSheetWidth);
    QObject::connect(ok, &QPushButton::clicked, windowScanRunningPrompt_.data(), &QDialog::hide);
}

// By now awakeFromNib has built the window, so it can be titled, centred and shown before the
// first drive load begins.
void AppDelegate::applicationDidFinishLaunching() {
    window()->setWindowTitle(localized("Dravelin"));
    centreWindow();
    window()->show();
    scanRunning_ = false;
    runSheetForDrivesLoading();
}

bool AppDelegate::windowShouldClose() {
    // Without a running wipe the window may close. Otherwise it stays open, and a timer opens the
    // prompt later rather than from inside the close request.
    if (!scanRunning_) return true;
    promptTimer_ = std::make_unique<platform::Timer>(0.5, false, [this] {
        // The wipe may have ended while the prompt was due: nothing is running to warn about.
        if (windowScanRunningPrompt_ && scanRunning_) windowScanRunningPrompt_->open();
    });
    promptTimer_->start();
    return false;
}

// ---- Drive list -----------------------------------------------------------

void AppDelegate::buttonReloadDrivesClicked() { runSheetForDrivesLoading(); }

// Steps, in order: the model is put in zero mode and the sheet opens; on a later turn discovery
// runs, the delegate's mode is set, the empty-list text is updated and the sheet is hidden; then
// the display mode is set and zero mode is turned off.
void AppDelegate::runSheetForDrivesLoading() {
    setZeroTableViewDrivesList(true);
    if (windowLoadingDrives_) windowLoadingDrives_->open();
    // Discovery runs on a later turn of the main loop, so the sheet is up first.
    std::weak_ptr<int> alive = alive_;
    platform::dispatchAsyncMain([alive, this] {
        if (!alive.lock()) return;
        // setDriveList resets the model, and the modelReset connection then reruns
        // tableViewSelectionDidChange, which disables Next until a new row is picked.
        driveModel_->setDriveList(dravelin_.discover());
        fillCellArray();
        showWhyTheListIsEmpty();
        if (windowLoadingDrives_) windowLoadingDrives_->hide();
        // The sheet has ended.
        assignDisplayAttribsToCellArrayCells();
        setZeroTableViewDrivesList(false);
    });
}

// Each left-out medium is listed with its localized reason. A single left-out sdb with reason
// "read-only" gives the base sentence, a space, and formatted's rendering of "Left out: sdb
// (read-only).".
QString AppDelegate::emptyListText(const DriveList& list) {
    QString text = localized("There is no drive that can be erased.");
    if (list.leftOut.empty()) return text;
    QStringList parts;
    for (const LeftOutMedium& m : list.leftOut)
        parts << QStringLiteral("%1 (%2)").arg(QString::fromStdString(m.linuxName), localized(m.reason.c_str()));
    return text + QLatin1Char(' ') + formatted("Left out: %@.", {parts.join(QStringLiteral(", "))});
}

// The empty message and the selection prompts swap places: exactly one of them is visible after a
// load.
void AppDelegate::showWhyTheListIsEmpty() {
    const DriveList& list = driveModel_->driveList();
    const bool empty = list.rowCount() == 0;
    textFieldEmptyListMsg_->setText(empty ? emptyListText(list) : QString());
    textFieldEmptyListMsg_->setVisible(empty);
    // Nothing to select: the page does not ask for a selection.
    textFieldSelectDriveMsg_->setVisible(!empty);
    textFieldPromptMsg_->setVisible(!empty);
}

void AppDelegate::setZeroTableViewDrivesList(bool zero) { driveModel_->setZeroTableViewDrivesList(zero); }

// Runs right after the new list is set and before the sheet closes;
// assignDisplayAttribsToCellArrayCells sets the delegate's final mode afterwards.
void AppDelegate::fillCellArray() {
    // One delegate draws every row; it learns the list mode after the load.
    driveCell_->setDisplayDrvOrVolOrBoth(0);
}

void AppDelegate::assignDisplayAttribsToCellArrayCells() {
    // Each drive load empties the log of the previous wipe.
    logModel_->clear();
    driveCell_->setDisplayDrvOrVolOrBoth(2);
}

void AppDelegate::tableViewSelectionDidChange() {
    // Also guards against a table with no selection model, in which case Next stays disabled.
    const bool any = tableViewDrives_->selectionModel() && tableViewDrives_->selectionModel()->hasSelection();
    buttonNextHomeTab_->setEnabled(any);
    textFieldPromptMsg_->setText(any ? localized("Click Next to continue") : localized("Select a drive to continue"));
}

// ---- Method choice --------------------------------------------------------

void AppDelegate::matrixEraseMethodClicked(int group) {
    // checkedId is -1 when no button in the group is checked, and then nothing changes.
    const int row = matrices_[static_cast<size_t>(group)]->checkedId();
    if (row < 0) return;
    selectMethodRow(group, row);
}

// Checks the chosen button and clears the other two groups. A checked button in an exclusive
// QButtonGroup cannot be unchecked, so exclusivity is turned off while the buttons are cleared and
// turned on again. Group 1, row 2 picks index 5, with 7 passes.
void AppDelegate::selectMethodRow(int group, int row) {
    for (int g = 0; g < 3; ++g) {
        QButtonGroup* m = matrices_[static_cast<size_t>(g)];
        if (g == group) {
            m->button(row)->setChecked(true);
            continue;
        }
        m->setExclusive(false);
        for (QAbstractButton* b : m->buttons()) b->setChecked(false);
        m->setExclusive(true);
    }
    const EraseMethod& method = eraseMethods()[static_cast<size_t>(group * 3 + row)];
    eraseMethodSelected_ = group * 3 + row;
    eraseMethodSelectedString_ = localized(method.title);
    numErasePasses_ = method.passes;
}

// Group 0, row 0: the one-pass method, now with its localized table title as the method line.
void AppDelegate::resetMethodChoice() { selectMethodRow(0, 0); }

// ---- Navigation -----------------------------------------------------------

void AppDelegate::buttonNextHomeTabClicked() {
    // The plan is checked before the method page ("3") opens, so a refused drive never gets that
    // far.
    const RecordPtr record = selectedRecord();
    if (!record || refuseWhenNotWipeable(*record)) return;
    selectTabViewID(QStringLiteral("3"));
}

// First selected row, column 0; null when nothing is selected.
RecordPtr AppDelegate::selectedRecord() const {
    const QModelIndexList rows = tableViewDrives_->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? nullptr : driveModel_->record(rows.first().row());
}

// Without a planWipe service nothing is refused, and the mounted paths come from the record
// itself. Otherwise the record's path is looked up in the current list, and a name not found
// arrives as null.
WipePlan AppDelegate::wipePlanFor(const MediaRecord& r) const {
    if (!dravelin_.planWipe) return WipePlan{{}, DiskUnmount::mountedPathsOf(r)};
    return dravelin_.planWipe(r, driveModel_->driveList().nameForPath(r.text(key::Path)));
}

bool AppDelegate::refuseWhenNotWipeable(const MediaRecord& r) { return refuseWhenNotWipeable(r, wipePlanFor(r)); }

bool AppDelegate::refuseWhenNotWipeable(const MediaRecord& r, const WipePlan& plan) {
    // An empty refusal means the drive may be wiped, and the caller goes on.
    if (plan.refusal.empty()) return false;
    platform::AlertSpec refusal;
    refusal.title = localized("This drive cannot be erased.").toStdString();
    // The name on a line of its own, so that no wrap falls inside it.
    QString why = QString::fromStdString(plan.refusal);
    // The refusal text starts in lower case; its first letter is raised so that it opens a
    // sentence: "it is not known…" shows as "It is not known…".
    if (!why.isEmpty()) why[0] = why[0].toUpper();
    refusal.informativeText = formatted("Drive: %@\n%@.", {driveDisplayName(r), why}).toStdString();
    refusal.buttons = {localized("OK").toStdString()};
    refusal.style = platform::AlertSpec::Style::Critical;
    // Only OK is offered, so the answer needs no handling.
    platform::Alerts::beginSheet(refusal, window(), [](int) {});
    return true;
}

void AppDelegate::backToDriveList() {
    // Clearing the selection fires selectionChanged, which disables Next again; the method choice
    // goes back to the first entry.
    selectTabViewID(QStringLiteral("1"));
    tableViewDrives_->clearSelection();
    resetMethodChoice();
}

void AppDelegate::buttonHomeSettingsTabClicked() { backToDriveList(); }

void AppDelegate::buttonHomeProgressTabClicked() { backToDriveList(); }

QString AppDelegate::driveDisplayName(const MediaRecord& r) const {
    // What the sheets and the progress page name: the row's title and the node
    // that will be written.
    return QString::fromStdString(displayNameWithNode(r));
}

// ---- Confirmations and the start ------------------------------------------

QString AppDelegate::volumesToUnmountText(const WipePlan& plan) {
    // Empty when nothing is mounted. Two paths give a blank line, the heading, then /media/a and
    // /media/b on lines of their own.
    if (plan.mountedPaths.empty()) return {};
    QStringList lines{localized("These volumes will be unmounted first:")};
    for (const std::string& path : plan.mountedPaths) lines << QString::fromStdString(path);
    return QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

void AppDelegate::buttonNextSettingsTabClicked() {
    const RecordPtr record = selectedRecord();
    if (!record) return;
    // Asked of the machine now: a volume mounted since the list was read is
    // named too.
    const WipePlan plan = wipePlanFor(*record);
    if (refuseWhenNotWipeable(*record, plan)) return;
    // Kept for the second confirmation and the start, which read it again rather than the table's
    // selection.
    selectedDrvOrVolDict_ = record;
    driveName_ = driveDisplayName(*record);
    textFieldDriveToErase_->setText(driveName_.isEmpty() ? QString() : formatted("Wiping drive: %@", {driveName_}));
    platform::AlertSpec confirm;
    confirm.title = localized("Are you sure you want to proceed?").toStdString();
    confirm.informativeText =
        (formatted("Drive: %@\nSize: %@",
                   {driveName_, QString::fromStdString(engine::getFormattedStringForSize(record->number(key::Size)))}) +
         volumesToUnmountText(plan))
            .toStdString();
    // YES is the first button, which is what AlertFirstButtonReturn stands for in the callbacks.
    confirm.buttons = {localized("YES").toStdString(), localized("NO").toStdString()};
    // Return answers "NO": only a deliberate click erases.
    confirm.defaultButton = 1;
    std::weak_ptr<int> alive = alive_;
    // The answer is acted on only if the controller still exists when it arrives.
    platform::Alerts::beginSheet(confirm, window(), [alive, this](int code) {
        if (alive.lock() && code == platform::AlertFirstButtonReturn) confirmEraseYesClicked();
    });
}

// The second confirmation asks the machine for the plan again, since time has passed since the
// first one. Drives and volumes get different message keys.
void AppDelegate::confirmEraseYesClicked() {
    if (!selectedDrvOrVolDict_) return;
    const MediaRecord& record = *selectedDrvOrVolDict_;
    const WipePlan plan = wipePlanFor(record);
    if (refuseWhenNotWipeable(record, plan)) return;
    const bool volume = record.isVolume();
    platform::AlertSpec confirm;
    confirm.title = localized("Important!").toStdString();
    confirm.informativeText = (localized(volume ? "conf2msgVolume" : "conf2msg") + QStringLiteral("\n\n") +
                               formatted(volume ? "Volume: %@" : "Drive: %@", {driveDisplayName(record)}) +
                               volumesToUnmountText(plan))
                                  .toStdString();
    confirm.buttons = {localized("YES").toStdString(), localized("NO").toStdString()};
    confirm.defaultButton = 1;
    std::weak_ptr<int> alive = alive_;
    platform::Alerts::beginSheet(confirm, window(), [alive, this](int code) {
        if (alive.lock() && code == platform::AlertFirstButtonReturn) confirmErase2YesClicked();
    });
}

void AppDelegate::confirmErase2YesClicked() {
    // scanRunning_ keeps a second YES from starting another wipe while one is running.
    if (!selectedDrvOrVolDict_ || scanRunning_) return;
    auto session = std::make_shared<WipeSession>();
    session->record = selectedDrvOrVolDict_;
    const MediaRecord& record = *session->record;
    // Kept for completion, which shows the last pass number as the total.
    progressPasses_ = numErasePasses_;
    progressIndicatorWipe_->setValue(0);
    // The device is opened by name; a null name from the lookup gives the standard services'
    // NoDevice.
    session->device = dravelin_.openDevice(driveModel_->driveList().nameForPath(record.text(key::Path)));
    // Replaces any earlier session. Threads of an earlier wipe keep their own shared copy of it.
    session_ = session;

    // Whatever is mounted from the target goes first: a drive's volumes, or
    // the volume itself, wherever the machine has them mounted now. A target
    // that can no longer be freed has nothing unmounted: its open refuses it
    // and the log says why.
    const WipePlan plan = wipePlanFor(record);
    const std::vector<std::string> mounted = plan.refusal.empty() ? plan.mountedPaths : std::vector<std::string>{};
    if (mounted.empty()) {
        // Nothing to unmount, so the flag is set at once; otherwise the unmount thread sets it
        // through unmounted when it returns.
        session->flags.allOfDiskEjected = true;
    } else {
        // Held weakly, so the unmount thread does not keep the session alive; if the session is
        // gone, its refusals are dropped.
        std::weak_ptr<WipeSession> target = session;
        DiskUnmount(dravelin_.unmounter, [target](std::vector<std::string> refusals) {
            if (auto s = target.lock()) s->unmounted(std::move(refusals));
        }).LaunchThread(mounted);
    }
    // Drive identity is read only for a whole drive; a volume leaves the earlier values as they
    // were.
    if (!record.isVolume()) {
        model_ = record.text(key::DeviceModel);
        serial_ = record.text(key::DeviceSerial);
        revision_ = record.text(key::DeviceRevision);
    }
    driveName_ = driveDisplayName(record);
    textFieldDriveToErase_->setText(driveName_.isEmpty() ? QString() : formatted("Wiping drive: %@", {driveName_}));
    scanRunning_ = true;

    // Every button is put back to its starting title and state, and Home is locked until the wipe
    // ends.
    buttonShowLog_->setTitle(QString::fromUtf8(kShowLog));
    buttonShowLog_->resetButton();
    buttonShowLog_->hide();
    buttonCancel_->setTitle(QString::fromUtf8(kCancel));
    buttonCancel_->resetButton();
    buttonPause_->setEnabled(true);
    buttonPause_->setTitle(QString::fromUtf8(kPause));
    buttonPause_->resetButton();
    buttonNextSettingsTab_->resetButton();
    buttonHomeProgressTab_->setEnabled(false);
    logModel_->clear();
    tableViewLog_->hide();
    selectTabViewID(QStringLiteral("2"));
    textFieldEraseMethod_->setText(eraseMethodSelectedString_.isEmpty()
                                       ? QString()
                                       : formatted("Wiping Method: %@", {eraseMethodSelectedString_}));
    textFieldProgressStatus_->setText(QString());
    // Taken once: the start label, the ticker thread and the final elapsed time all measure from
    // it.
    const platform::SystemTime start = platform::Clock::now();
    wipeStart_ = start;
    textFieldStartTime_->setText(formatted("Start Time: %@", {startTimeText(start)}));
    showElapsedTime(0);

    std::weak_ptr<int> alive = alive_;
    AppDelegate* self = this;
    // The same guard as postToMain, but as a copyable value that the worker threads can carry with
    // them.
    auto post = [alive, self](std::function<void(AppDelegate&)> fn) {
        platform::performOnMainThread(
            [alive, self, fn = std::move(fn)] {
                if (alive.lock()) fn(*self);
            },
            false);
    };
    // The ticker gets the session by value, so its flags outlive the controller; it stops when
    // stopElapsedTimeThread is set.
    platform::detachThread([session, start, post] {
        runElapsedTimeThread(session->flags, start, [post, session](double seconds) {
            // A tick that reaches the window after the end would set back the
            // time the end has shown.
            post([seconds, session](AppDelegate& d) {
                if (!session->flags.stopElapsedTimeThread) d.showElapsedTime(seconds);
            });
        });
    });

    WipeHooks hooks;
    hooks.status = [post](const std::string& s) {
        // The pass texts come with the share of the whole job through the
        // progress; a pass skipped after an abort is not shown as begun.
        if (s.rfind("Passes (", 0) == 0) return;
        post([text = QString::fromStdString(s)](AppDelegate& d) { d.textFieldProgressStatus_->setText(text); });
    };
    // Each hook posts its work to the main thread, where it is dropped if the controller is gone.
    hooks.progress = [post](const WipeProgress& p) { post([p](AppDelegate& d) { d.showWipeProgress(p); }); };
    hooks.paused = [post] { post([](AppDelegate& d) { d.pauseCleaningUIChanges(); }); };
    hooks.unpaused = [post] { post([](AppDelegate& d) { d.unpauseCleaningUIChanges(); }); };
    hooks.addLogEntry = [post](const WipeLogEntry& e) { post([e](AppDelegate& d) { d.logModel_->append(e); }); };
    hooks.completion = [post] { post([](AppDelegate& d) { d.completionCleaningUIChanges(); }); };
    // Runs on the wipe thread and reads the session under its lock, without a post, so the answer
    // is there right away.
    hooks.unmountRefusals = [session] { return session->unmountRefusals(); };
    // Everything the wipe thread needs is copied now, so it never reads the controller's members.
    const WipeTarget target = WipeTarget::of(record);
    const int method = static_cast<int>(eraseMethodSelected_);
    const int passes = numErasePasses_;
    std::shared_ptr<const engine::PatternBuffers> buffers = buffers_;
    platform::detachThread([session, buffers, target, method, passes, hooks] {
        // The session captured by value keeps the device and the flags alive for as long as the
        // wipe runs.
        RawOverwrite(target, method, passes, *buffers, session->flags, *session->device, hooks).eraseDrive();
    });
}

void AppDelegate::WipeSession::unmounted(std::vector<std::string> refusals) {
    {
        // Refusals and unmountRefused are stored together under the lock; allOfDiskEjected is set
        // after them.
        std::lock_guard<std::mutex> g(lock_);
        refusals_ = std::move(refusals);
        flags.unmountRefused = !refusals_.empty();
    }
    flags.allOfDiskEjected = true;
}

std::vector<std::string> AppDelegate::WipeSession::unmountRefusals() const {
    // Returns a copy, so the caller uses it without holding the lock.
    std::lock_guard<std::mutex> g(lock_);
    return refusals_;
}

void AppDelegate::diskEjected(std::vector<std::string> refusals) {
    // Without a session there is nothing to record, and the refusals are dropped.
    if (session_) session_->unmounted(std::move(refusals));
}

// ---- Progress page ---------------------------------------------------------

void AppDelegate::buttonCancelClicked() {
    const QString title = buttonCancel_->title();
    // The title decides what the click means. Cancel asks before aborting; Finish goes back to the
    // list and loads it again.
    if (title == QLatin1String(kCancel)) {
        platform::AlertSpec prompt;
        prompt.title = localized("Do you want to abort the erase process?").toStdString();
        prompt.buttons = {localized("Abort").toStdString(), localized("Cancel").toStdString()};
        std::weak_ptr<int> alive = alive_;
        // The answer counts only for the wipe it was asked about, and only
        // while that wipe still runs: once it has ended, its end is shown as
        // it happened.
        std::weak_ptr<WipeSession> askedAbout = session_;
        platform::Alerts::beginSheet(prompt, window(), [alive, askedAbout, this](int code) {
            const std::shared_ptr<WipeSession> session = askedAbout.lock();
            if (!alive.lock() || code != platform::AlertFirstButtonReturn || !session || session != session_) return;
            // A wipe that ended while the question was open is not marked aborted.
            if (!session->flags.ended) abortConfirmed();
        });
    } else if (title == QLatin1String(kFinish)) {
        backToDriveList();
        runSheetForDrivesLoading();
    }
}

void AppDelegate::abortConfirmed() {
    // Only sets the flag; the wipe stops at its next poll and reports through the completion hook.
    if (session_) session_->flags.abortCleaning = true;
}

// Flips the flag and the title together. The paused and unpaused hooks set the same titles from
// the worker's side, so both agree.
void AppDelegate::buttonPauseClicked() {
    if (!session_) return;
    const QString title = buttonPause_->title();
    if (title == QLatin1String(kPause)) {
        session_->flags.pauseCleaning = true;
        buttonPause_->setTitle(QString::fromUtf8(kResume));
    } else if (title == QLatin1String(kResume)) {
        session_->flags.pauseCleaning = false;
        buttonPause_->setTitle(QString::fromUtf8(kPause));
    }
    buttonPause_->update();
}

void AppDelegate::pauseCleaningUIChanges() {
    buttonPause_->setTitle(QString::fromUtf8(kResume));
    buttonPause_->update();
}

void AppDelegate::unpauseCleaningUIChanges() {
    buttonPause_->setTitle(QString::fromUtf8(kPause));
    buttonPause_->update();
}

// Toggles by title; reset makes the table read the model again as it appears.
void AppDelegate::buttonShowLogClicked() {
    const QString title = buttonShowLog_->title();
    if (title == QLatin1String(kShowLog)) {
        tableViewLog_->show();
        buttonShowLog_->setTitle(QString::fromUtf8(kHideLog));
        tableViewLog_->reset();
    } else if (title == QLatin1String(kHideLog)) {
        tableViewLog_->hide();
        buttonShowLog_->setTitle(QString::fromUtf8(kShowLog));
    }
    buttonShowLog_->update();
}

QWidget* AppDelegate::scrollViewLog() const { return tableViewLog_; }

void AppDelegate::closeAbortPrompt() {
    // A question about a wipe that has ended has nothing left to decide: it
    // goes (answered as "Cancel"), so that the result sheet is what is seen.
    const QString question = localized("Do you want to abort the erase process?");
    // The question is found among the window's QMessageBox children by its text; only one that is
    // still showing is rejected.
    for (QMessageBox* box : window()->findChildren<QMessageBox*>())
        if (box->isVisible() && box->text() == question) box->reject();
}

void AppDelegate::showElapsedTime(double seconds) {
    textFieldElapsedTime_->setText(
        formatted("Elapsed Time: %@", {QString::fromStdString(toolkit::ToolShell::getTimeFormStringForInterval(seconds))}));
}

// (2, 3, 45, false) gives "Passes (2/3), 45% of all passes done", and the aborted form adds ",
// aborted".
QString AppDelegate::progressStatusText(int pass, int passes, int percent, bool aborted) {
    return formatted(aborted ? "Passes (%@/%@), %@% of all passes done, aborted" : "Passes (%@/%@), %@% of all passes done",
                     {QString::number(pass), QString::number(passes), QString::number(percent)});
}

void AppDelegate::showWipeProgress(const WipeProgress& p) {
    // The bar and the share count the whole job: every pass of the method,
    // not only the one being written.
    // Rounded down in whole numbers: only a wipe that wrote every pass reads 100%.
    const auto shareOf = [&p](int steps) {
        // A total of 0 shows 0 rather than dividing by zero.
        if (p.total == 0) return 0;
        // done is clamped to total and multiplied in 128 bits, so a byte count near 2^64 times
        // 10000 cannot overflow. With done 3e12 of 8e12, the bar reads 3750 and the text 37%.
        const unsigned __int128 done = std::min(p.done, p.total);
        return static_cast<int>(done * static_cast<unsigned>(steps) / p.total);
    };
    progressIndicatorWipe_->setValue(shareOf(kProgressSteps));
    textFieldProgressStatus_->setText(progressStatusText(p.pass, p.passes, shareOf(100), p.aborted));
}

void AppDelegate::completionCleaningUIChanges() {
    buttonPause_->setTitle(QString::fromUtf8(kPause));
    buttonPause_->setEnabled(false);
    buttonPause_->update();
    buttonCancel_->setTitle(QString::fromUtf8(kFinish));
    buttonCancel_->update();
    buttonShowLog_->show();
    // As the wipe thread ended it: an abort asked for after its last write
    // does not make a completed wipe read as aborted.
    const bool aborted = session_ && (session_->flags.ended ? session_->flags.endedAborted.load()
                                                            : session_->flags.abortCleaning.load());
    // The bar fills only for a wipe that wrote every pass; one that stopped
    // stays where it stopped, as the status line does.
    if (!aborted) {
        // The bar and the text show the full job with the last pass as the total, e.g. "Passes
        // (3/3), 100%".
        progressIndicatorWipe_->setValue(kProgressSteps);
        textFieldProgressStatus_->setText(progressStatusText(progressPasses_, progressPasses_, 100, false));
    }
    // Stopped before the final time is shown, so a late tick, checked against this flag, cannot
    // overwrite it.
    if (session_) session_->flags.stopElapsedTimeThread = true;
    // However short the wipe, the page tells how long it took.
    showElapsedTime(std::chrono::duration<double>(platform::Clock::now() - wipeStart_).count());
    if (windowScanRunningPrompt_ && windowScanRunningPrompt_->isVisible()) windowScanRunningPrompt_->hide();
    closeAbortPrompt();
    // The reason is worked out from the session; showResultSheet shows it only for an aborted
    // wipe.
    showResultSheet(aborted, session_ ? whyTheWipeStopped(*session_) : QString());
    buttonHomeProgressTab_->setEnabled(true);
    // Cleared last, so the close guard holds until the page is in its finished state.
    scanRunning_ = false;
}

QString AppDelegate::whyTheWipeStopped(const WipeSession& session) {
    // Unmount refusals come first, then the device's own refusal; with neither, the reason is
    // empty.
    const std::vector<std::string> refusals = session.unmountRefusals();
    if (!refusals.empty()) {
        QStringList reasons;
        for (const std::string& r : refusals) reasons << QString::fromStdString(r);
        return formatted("A volume could not be unmounted, so nothing was written: %@.", {reasons.join(QStringLiteral("; "))});
    }
    const std::string refusal = session.device ? session.device->refusal() : std::string();
    if (!refusal.empty()) return formatted("The drive could not be opened: %@.", {QString::fromStdString(refusal)});
    return {};
}

void AppDelegate::showResultSheet(bool aborted, const QString& why) {
    platform::AlertSpec result;
    // An abort gets a critical sheet with the reason; success gets an informational one with only
    // the title.
    result.title = localized(aborted ? "Disk wiping aborted." : "Disk wiping Successful.").toStdString();
    if (aborted) result.informativeText = why.toStdString();
    result.buttons = {localized("OK").toStdString()};
    result.style = aborted ? platform::AlertSpec::Style::Critical : platform::AlertSpec::Style::Informational;
    platform::Alerts::beginSheet(result, window(), [](int) {});
}

}  // namespace dravelin
