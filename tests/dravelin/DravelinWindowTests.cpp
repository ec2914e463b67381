// Dravelin's window driven as a user would: load, choose, confirm, wipe,
// pause, abort. Discovery, unmounting and the device are the test's own.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QItemSelectionModel>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "Alerts.h"
#include "ButtonHoverComplex.h"
#include "ButtonHoverSimple.h"
#include "Clock.h"
#include "DravelinAppDelegate.h"
#include "DravelinTexts.h"
#include "DriveTableModel.h"
#include "KitBackgroundViews.h"
#include "LogicalDriveCell.h"
#include "QuitKey.h"
#include "SizeText.h"
#include "TabView.h"
#include "SmallestWindow.h"
#include "TestEnvironment.h"

using namespace dravelin;

namespace {

struct DeviceLog {
    std::mutex lock;
    int opens = 0;
    std::uint64_t bytesWritten = 0;
    int flushes = 0;
    double secondsPerWrite = 0;
    // While `hold` is set, a write waits (and says so in `blocked`): a test
    // stops the wipe where it wants to look, however busy the machine.
    std::atomic<bool> hold{false};
    std::atomic<bool> blocked{false};
    // Set before the wipe starts: every open is refused with this reason.
    std::string refuseWith;

    // The wipe thread counts under the lock; the test reads the same way.
    std::uint64_t written() {
        std::lock_guard<std::mutex> g(lock);
        return bytesWritten;
    }
    int openCount() {
        std::lock_guard<std::mutex> g(lock);
        return opens;
    }
};

class ScriptedDevice : public WipeDevice {
public:
    explicit ScriptedDevice(std::shared_ptr<DeviceLog> log) : log_(std::move(log)) {}
    bool open() override {
        std::lock_guard<std::mutex> g(log_->lock);
        ++log_->opens;
        return log_->refuseWith.empty();
    }
    std::string refusal() const override {
        std::lock_guard<std::mutex> g(log_->lock);
        return log_->refuseWith;
    }
    void close() override {}
    ssize_t writeAt(const std::uint8_t*, std::size_t length, std::uint64_t) override {
        while (log_->hold.load()) {
            log_->blocked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (log_->secondsPerWrite > 0) platform::Clock::sleepFor(log_->secondsPerWrite);
        std::lock_guard<std::mutex> g(log_->lock);
        log_->bytesWritten += length;
        return static_cast<ssize_t>(length);
    }
    int flush() override {
        std::lock_guard<std::mutex> g(log_->lock);
        ++log_->flushes;
        return 0;
    }

private:
    std::shared_ptr<DeviceLog> log_;
};

RecordPtr makeDrive(const std::string& path, std::uint64_t size, const std::string& model) {
    auto d = std::make_shared<MediaRecord>();
    d->set(key::Path, path);
    d->set(key::Size, size);
    d->set(key::PreferredBlockSize, std::int64_t(512));
    d->set(key::DeviceModel, model);
    d->set(key::DeviceSerial, "S1");
    d->set(key::DeviceRevision, "R1");
    d->set(key::Content, "-");
    d->set(key::BundlePath, "nil");
    return d;
}

// Drive A (/dev/rdisk2) with one mounted volume "Stick", drive B without volumes.
DriveList fixtureList() {
    DriveList list;
    RecordPtr a = makeDrive("/dev/rdisk2", 200000, "Acme");
    RecordPtr v = makeDrive("/dev/rdisk2s1", 100000, "Acme");
    v->set(key::WhetherVolume, true);
    v->set(key::VolumeName, "Stick");
    v->set(key::MountedPath, "/media/u/Stick");
    v->set(key::Content, "FAT32");
    v->set(key::IndexOfChildVolume, std::int64_t(0));
    v->set(key::TotalVolumesInADisk, std::int64_t(1));
    a->childrenVolumeArray.push_back(v);
    RecordPtr b = makeDrive("/dev/rdisk3", 3 * 32768 + 1000, "Blank");
    a->set(key::VolumeAndDriveIndex, std::int64_t(0));
    v->set(key::VolumeAndDriveIndex, std::int64_t(1));
    b->set(key::VolumeAndDriveIndex, std::int64_t(2));
    list.driveDictArray = {a, b};
    list.volumeDictArray = {v};
    list.names = {{"disk2", "sdb", 0, {}}, {"disk2s1", "sdb1", 0, {}}, {"disk3", "sdc", 0, {}}};
    return list;
}

int g_terminations = 0;

toolkit::ShellServices quietShell() {
    toolkit::ShellServices s;
    s.ownBundlePath = [] { return std::filesystem::path("/Applications/Ostrelle.app/Contents/MacOS/Dravelin.app"); };
    s.launchApplication = [](const std::filesystem::path&) -> std::optional<pid_t> { return std::nullopt; };
    s.runningApplications = [](const std::string&) { return std::vector<platform::RunningApplication>{}; };
    s.activate = [](const platform::RunningApplication&) { return false; };
    s.openURL = [](const std::string&) { return false; };
    s.openMakerPage = [](int) {};
    s.terminate = [] { ++g_terminations; };
    return s;
}

struct Fixture {
    std::shared_ptr<DeviceLog> device = std::make_shared<DeviceLog>();
    std::vector<std::string> unmountAsked;
    bool unmountAnswers = true;
    // Mount points the unmount refuses, with the refusal.
    std::map<std::string, std::string> busyMounts;
    std::function<DriveList()> discover = [] { return fixtureList(); };
    int expectedRows = 3;
    std::function<WipePlan(const MediaRecord&, const DeviceName*)> plan;
    std::unique_ptr<AppDelegate> app;

    void start() {
        DravelinServices s;
        s.discover = discover;
        s.unmounter = [this](const std::string& path, std::function<void(const std::string&)> answer) {
            unmountAsked.push_back(path);
            if (!unmountAnswers) return;
            const auto busy = busyMounts.find(path);
            answer(busy == busyMounts.end() ? std::string() : busy->second);
        };
        s.openDevice = [dev = device](const DeviceName* name) -> std::unique_ptr<WipeDevice> {
            EXPECT_NE(name, nullptr);
            return std::make_unique<ScriptedDevice>(dev);
        };
        s.planWipe = plan;
        app = std::make_unique<AppDelegate>(quietShell(), s);
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
        EXPECT_TRUE(testenv::pumpUntil([&] {
            return !app->windowLoadingDrives()->isVisible() && app->driveModel()->rowCount() == expectedRows;
        }));
    }
    void selectRow(int row) {
        app->tableViewDrives()->selectionModel()->select(app->driveModel()->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void proceed(const char* result) {
        platform::AlertResponder::scriptButton("Are you sure you want to proceed?", platform::AlertFirstButtonReturn);
        platform::AlertResponder::scriptButton("Important!", platform::AlertFirstButtonReturn);
        platform::AlertResponder::scriptButton(result, platform::AlertFirstButtonReturn);
        app->buttonNextHomeTabClicked();
        app->buttonNextSettingsTabClicked();
        // The sheets answer on later turns of the main loop; the start writes the start time.
        EXPECT_TRUE(testenv::pumpUntil([&] { return !app->textFieldStartTime()->text().isEmpty(); }));
    }
    bool waitForEnd() { return testenv::pumpUntil([&] { return !app->scanRunning(); }); }
    // The end's log line and result sheet come through the main loop.
    bool waitForLog(std::size_t lines) {
        return testenv::pumpUntil([&] { return app->logModel()->entries().size() >= lines; });
    }
    static bool alertShown(const char* title) {
        const auto shown = platform::AlertResponder::shownTitles();
        return std::find(shown.begin(), shown.end(), title) != shown.end();
    }
};

// A picture of the window for a person to look at, when the variable names a file.
void savePictureIfAsked(QWidget* window, const char* variable) {
    const char* out = std::getenv(variable);
    if (!out) return;
    testenv::pumpFor(0.2);  // let the window lay itself out and paint first
    window->grab().save(QString::fromUtf8(out));
}

// Real sheets, answered by hand as a user would.
QMessageBox* visibleBox(QWidget* window, const QString& title) {
    QMessageBox* found = nullptr;
    testenv::pumpUntil([&] {
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible() && box->text() == title) found = box;
        return found != nullptr;
    });
    return found;
}

bool anyBoxShown(QWidget* window) {
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible()) return true;
    return false;
}

void pressReturn(QMessageBox* box) {
    QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
}

void clickButton(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b->click();
    ADD_FAILURE() << "no button " << text.toStdString();
}

bool showsPlainText(QMessageBox* box) {
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto* label = box->findChild<QLabel*>(QString::fromLatin1(name));
        if (!label || label->textFormat() != Qt::PlainText) return false;
    }
    return true;
}

void scriptAgain() {
    platform::AlertResponder::enable([](const std::string& title) { ADD_FAILURE() << "unscripted dialog: " << title; });
}

// The fixture's drive A under a name that looks like markup, with the nodes
// this machine knows its drive and volume by.
DriveList listWithMarkupName() {
    DriveList list = fixtureList();
    list.driveDictArray[0]->set(key::DeviceModel, "<b>Photos</b><!--");
    list.driveDictArray[0]->set(key::DeviceNode, "/dev/sdb");
    list.volumeDictArray[0]->set(key::DeviceNode, "/dev/sdb1");
    return list;
}

}  // namespace

TEST(DravelinWindow, LoadsTheListUnderTheSheetAndEnablesNextOnASelection) {
    Fixture f;
    f.start();
    EXPECT_FALSE(f.app->windowLoadingDrives()->isVisible());
    EXPECT_FALSE(f.app->buttonNextHomeTab()->isEnabled());
    EXPECT_EQ(f.app->textFieldPromptMsg()->text(), "Select a drive to continue");
    EXPECT_EQ(f.app->driveModel()->data(f.app->driveModel()->index(1, 0), Qt::DisplayRole).toString(), "Stick");
    f.selectRow(1);
    EXPECT_TRUE(f.app->buttonNextHomeTab()->isEnabled());
    EXPECT_EQ(f.app->textFieldPromptMsg()->text(), "Click Next to continue");
    f.app->buttonReloadDrivesClicked();
    EXPECT_EQ(f.app->driveModel()->rowCount(), 0);
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.app->driveModel()->rowCount() == 3; }));
    EXPECT_FALSE(f.app->buttonNextHomeTab()->isEnabled());
}

TEST(DravelinWindow, MethodChoiceKeepsOneRowAndReturnsToTheFirstOnHome) {
    Fixture f;
    f.start();
    EXPECT_EQ(f.app->eraseMethodSelected(), 0);
    EXPECT_EQ(f.app->numErasePasses(), 1);
    EXPECT_EQ(f.app->eraseMethodSelectedString(), "Fast Zero Write (Wipes data with 0's(Zero))");
    f.app->methodGroup(2)->button(2)->click();
    EXPECT_EQ(f.app->eraseMethodSelected(), 8);
    EXPECT_EQ(f.app->numErasePasses(), 38);
    int checked = 0;
    for (int g = 0; g < 3; ++g)
        for (QAbstractButton* b : f.app->methodGroup(g)->buttons()) checked += b->isChecked();
    EXPECT_EQ(checked, 1);
    f.app->methodGroup(1)->button(1)->click();
    EXPECT_EQ(f.app->eraseMethodSelected(), 4);
    EXPECT_EQ(f.app->numErasePasses(), 7);
    EXPECT_FALSE(f.app->methodGroup(2)->button(2)->isChecked());
    f.app->buttonHomeSettingsTabClicked();
    EXPECT_EQ(f.app->eraseMethodSelected(), 0);
    EXPECT_EQ(f.app->numErasePasses(), 1);
    EXPECT_EQ(f.app->eraseMethodSelectedString(), "Fast Zero Write (Writes data with 0's (Zero))");
    EXPECT_TRUE(f.app->methodGroup(0)->button(0)->isChecked());
    EXPECT_FALSE(f.app->methodGroup(1)->button(1)->isChecked());
}

TEST(DravelinWindow, ADriveWithoutVolumesIsWipedWithEveryPassAndLogged) {
    Fixture f;
    f.start();
    f.selectRow(2);
    f.app->methodGroup(0)->button(2)->click();  // three passes
    f.proceed("Disk wiping Successful.");
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_TRUE(f.waitForLog(1));
    EXPECT_TRUE(f.unmountAsked.empty());
    EXPECT_EQ(f.device->written(), 3u * (3 * 32768 + 1000));
    ASSERT_EQ(f.app->logModel()->entries().size(), 1u);
    EXPECT_EQ(f.app->logModel()->entries()[0],
              (WipeLogEntry{"Process completed @ sector", "Success Occured", 3 * 32768 / 512}));
    EXPECT_EQ(f.app->textFieldProgressStatus()->text(), "Passes (3/3), 100% of all passes done");
    // However fast the wipe, the page says how long it took.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Elapsed Time: \\d+:\\d\\d:\\d\\d:\\d\\d$"))
                    .match(f.app->textFieldElapsedTime()->text())
                    .hasMatch())
        << f.app->textFieldElapsedTime()->text().toStdString();
    EXPECT_EQ(f.app->textFieldDriveToErase()->text(), "Wiping drive: Blank S1 R1");
    EXPECT_EQ(f.app->textFieldEraseMethod()->text(), "Wiping Method: DOD 5220.22.M (US Dept. of Defense Standard)");
    EXPECT_TRUE(f.app->textFieldStartTime()->text().startsWith("Start Time: "));
    EXPECT_EQ(f.app->buttonCancel()->title(), "Finish");
    EXPECT_FALSE(f.app->buttonPause()->isEnabled());
    EXPECT_TRUE(f.app->buttonHomeProgressTab()->isEnabled());
    EXPECT_EQ(f.app->buttonShowLog()->title(), "Show Log");
    f.app->buttonShowLogClicked();
    EXPECT_EQ(f.app->buttonShowLog()->title(), "Hide Log");
    EXPECT_FALSE(f.app->scrollViewLog()->isHidden());
    // Finish reloads the list, which starts a new log, and resets the method.
    f.app->buttonCancelClicked();
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.app->driveModel()->rowCount() == 3; }));
    EXPECT_TRUE(f.app->logModel()->entries().empty());
    EXPECT_EQ(f.app->numErasePasses(), 1);
}

TEST(DravelinWindow, AVolumeIsUnmountedBeforeItIsWritten) {
    Fixture f;
    f.start();
    f.selectRow(1);
    f.proceed("Disk wiping Successful.");
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.unmountAsked, std::vector<std::string>{"/media/u/Stick"});
    EXPECT_EQ(f.device->written(), 100000u);
    EXPECT_EQ(f.app->textFieldDriveToErase()->text(), "Wiping drive: Stick");
}

TEST(DravelinWindow, ASilentUnmountEndsWithTheMessageAndNoOpen) {
    platform::Clock::setTimeScale(0.001);
    Fixture f;
    f.unmountAnswers = false;
    f.start();
    f.selectRow(0);
    f.proceed("Disk wiping aborted.");
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_TRUE(f.waitForLog(1));
    EXPECT_EQ(f.device->openCount(), 0);
    ASSERT_EQ(f.app->logModel()->entries().size(), 1u);
    EXPECT_EQ(f.app->logModel()->entries()[0],
              (WipeLogEntry{"Unable to unmount volumes present on the disk", "Error Occured", 0}));
    EXPECT_EQ(f.app->textFieldProgressStatus()->text(), "Unable to unmount volumes present on the disk");
}

TEST(DravelinWindow, PauseThenAbortLogsOneAbortAndShowsTheAbortedSheet) {
    platform::Clock::setTimeScale(0.01);
    Fixture f;
    f.device->secondsPerWrite = 2;
    f.device->hold = true;
    f.start();
    f.selectRow(2);
    f.proceed("Disk wiping aborted.");
    // Paused during the first write: that write ends, and no other starts.
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.device->blocked.load(); }));
    f.app->buttonPauseClicked();
    EXPECT_EQ(f.app->buttonPause()->title(), "Resume");
    f.device->hold = false;
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.device->written() > 0; }));
    const std::uint64_t atPause = f.device->written();
    testenv::pumpFor(0.1);
    EXPECT_EQ(f.device->written(), atPause);
    EXPECT_LT(atPause, 3u * 32768 + 1000);
    // Cancel, then Cancel in the prompt: nothing changes.
    platform::AlertResponder::scriptButton("Do you want to abort the erase process?", platform::AlertFirstButtonReturn + 1);
    f.app->buttonCancelClicked();
    EXPECT_TRUE(f.app->scanRunning());
    platform::AlertResponder::scriptButton("Do you want to abort the erase process?", platform::AlertFirstButtonReturn);
    f.app->buttonCancelClicked();
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_TRUE(f.waitForLog(1));
    ASSERT_TRUE(testenv::pumpUntil([&] { return Fixture::alertShown("Disk wiping aborted."); }));
    ASSERT_EQ(f.app->logModel()->entries().size(), 1u);
    EXPECT_EQ(f.app->logModel()->entries()[0].error, "Aborted by user @ sector");
    EXPECT_EQ(f.app->buttonCancel()->title(), "Finish");
    EXPECT_EQ(f.app->buttonPause()->title(), "Pause");
    const auto shown = platform::AlertResponder::shownTitles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Disk wiping aborted."), 1);
    // The end shows where the wipe stopped: the first pass begun, the bar
    // far from full, no later pass shown as begun.
    EXPECT_TRUE(f.app->textFieldProgressStatus()->text().startsWith("Passes (1/1), "));
    EXPECT_TRUE(f.app->textFieldProgressStatus()->text().endsWith(" of all passes done, aborted"))
        << f.app->textFieldProgressStatus()->text().toStdString();
    EXPECT_FALSE(f.app->textFieldProgressStatus()->text().contains("100%"));
    EXPECT_LT(f.app->progressIndicatorWipe()->value(), f.app->progressIndicatorWipe()->maximum());
}

TEST(DravelinWindow, ClosingDuringAWipeShowsThePromptAndTheEndClosesIt) {
    platform::Clock::setTimeScale(0.01);
    Fixture f;
    // The first write waits until the prompt is up: the wipe outlasts its half second.
    f.device->hold = true;
    f.start();
    f.selectRow(2);
    f.proceed("Disk wiping aborted.");
    EXPECT_FALSE(f.app->windowShouldClose());
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.app->windowScanRunningPrompt()->isVisible(); }));
    f.device->hold = false;
    f.app->abortConfirmed();
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_FALSE(f.app->windowScanRunningPrompt()->isVisible());
    EXPECT_TRUE(f.app->windowShouldClose());
}

// Ctrl+Q closes the window: during a wipe the close prompt comes up and the
// tool stays; an idle tool quits.
TEST(DravelinWindow, TheQuitKeyTakesTheWindowsClosePath) {
    platform::Clock::setTimeScale(0.01);
    g_terminations = 0;
    Fixture f;
    f.device->hold = true;
    f.start();
    f.selectRow(2);
    f.proceed("Disk wiping aborted.");
    testenv::pressQuitKey(f.app->window());
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.app->windowScanRunningPrompt()->isVisible(); }));
    EXPECT_EQ(g_terminations, 0);
    EXPECT_TRUE(f.app->window()->isVisible());
    f.device->hold = false;
    f.app->abortConfirmed();
    ASSERT_TRUE(f.waitForEnd());

    testenv::pressQuitKey(f.app->window());
    EXPECT_EQ(g_terminations, 1);
}

TEST(DravelinWindow, AWipeEndingBeforeTheClosePromptIsDueShowsNoPrompt) {
    Fixture f;
    f.device->hold = true;
    f.start();
    f.selectRow(2);
    f.proceed("Disk wiping aborted.");
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.device->blocked.load(); }));
    f.app->buttonPauseClicked();  // holds the wipe running, however busy the machine
    f.device->hold = false;
    EXPECT_FALSE(f.app->windowShouldClose());  // the prompt is due in half a second
    f.app->abortConfirmed();
    ASSERT_TRUE(f.waitForEnd());
    testenv::pumpFor(0.7);
    EXPECT_FALSE(f.app->windowScanRunningPrompt()->isVisible());
}

// A disk that holds the running system or an active swap area is listed
// after the drives, with the reason, and no click chooses it.
TEST(DravelinWindow, DisksNotOfferedAreListedWithTheReasonAndCannotBeChosen) {
    Fixture f;
    f.discover = [] {
        DriveList list = fixtureList();
        list.leftOut = {{"sda", "system disk", "System Disk", 500'000'000'000ull}, {"sdd", "swap", "", 2'000'000'000ull}};
        return list;
    };
    f.expectedRows = 5;
    f.start();
    const struct {
        int row;
        const char* title;
        const char* why;
    } cases[] = {{3, "System Disk (/dev/sda)", "Not offered: it holds the running system"},
                 {4, "/dev/sdd", "Not offered: it holds an active swap area"}};
    QTableView* table = f.app->tableViewDrives();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QModelIndex index = f.app->driveModel()->index(c.row, 0);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.title);
        const LeftOutMedium* m = f.app->driveModel()->leftOut(c.row);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(LogicalDriveCell::notOfferedText(*m), c.why);
        EXPECT_EQ(f.app->driveModel()->record(c.row), nullptr);
        EXPECT_FALSE(index.flags() & Qt::ItemIsSelectable);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
        EXPECT_FALSE(table->selectionModel()->hasSelection());
        EXPECT_FALSE(f.app->buttonNextHomeTab()->isEnabled());
        EXPECT_EQ(f.app->textFieldPromptMsg()->text(), "Select a drive to continue");
    }
    savePictureIfAsked(f.app->window(), "DRAVELIN_NOT_OFFERED_PNG");
    // The drives offered are chosen as before.
    const QModelIndex stick = f.app->driveModel()->index(1, 0);
    table->scrollTo(stick);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(stick).center());
    EXPECT_TRUE(f.app->buttonNextHomeTab()->isEnabled());
    EXPECT_FALSE(f.app->textFieldEmptyListMsg()->isVisible());
}

TEST(DravelinWindow, AnEmptyListSaysWhichDisksWereLeftOutAndWhy) {
    Fixture f;
    f.discover = [] {
        DriveList list;
        list.leftOut = {{"sda", "system disk", "", 0}, {"sr0", "read-only", "", 0}};
        return list;
    };
    f.expectedRows = 2;  // the disks left out, listed as not offered
    f.start();
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.app->textFieldEmptyListMsg()->isVisible(); }));
    savePictureIfAsked(f.app->window(), "DRAVELIN_EMPTY_PAGE_PNG");
    EXPECT_EQ(f.app->textFieldEmptyListMsg()->text(),
              "There is no drive that can be erased. Left out: sda (system disk), sr0 (read-only).");
    EXPECT_EQ(AppDelegate::emptyListText(DriveList{}), "There is no drive that can be erased.");
    // Nothing to select: no prompt asks for a selection and Next goes nowhere.
    EXPECT_FALSE(f.app->textFieldSelectDriveMsg()->isVisible());
    EXPECT_FALSE(f.app->textFieldPromptMsg()->isVisible());
    EXPECT_FALSE(f.app->buttonNextHomeTab()->isEnabled());
    f.app->buttonNextHomeTabClicked();
    EXPECT_EQ(f.app->tabView()->selectedIdentifier(), "1");
    // A list with drives says nothing of the kind and asks for a selection.
    Fixture g;
    g.start();
    EXPECT_FALSE(g.app->textFieldEmptyListMsg()->isVisible());
    EXPECT_TRUE(g.app->textFieldSelectDriveMsg()->isVisible());
    EXPECT_TRUE(g.app->textFieldPromptMsg()->isVisible());
}

TEST(DravelinWindow, ARefusedOpenLogsItsReason) {
    Fixture f;
    f.device->refuseWith = "the device is still mounted or in use";
    f.start();
    f.selectRow(2);
    f.proceed("Disk wiping aborted.");
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_TRUE(f.waitForLog(2));
    const auto& log = f.app->logModel()->entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].error, "Valid handle to drive not obtained @ sector");
    EXPECT_EQ(log[1], (WipeLogEntry{"Reason: the device is still mounted or in use", "Error Occured", 0}));
    EXPECT_EQ(f.device->written(), 0u);
}

// Home leaves the tool and starts the main application: Reload must be
// nowhere near it, and the drive page shows every control in full.
TEST(DravelinWindow, ReloadStandsWithTheListAwayFromHome) {
    Fixture f;
    f.start();
    QWidget* window = f.app->window();
    QPushButton* reload = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "Reload" && b->isVisible()) reload = b;
    ASSERT_NE(reload, nullptr);
    QWidget* home = nullptr;
    for (toolkit::ButtonHoverSimple* b : window->findChildren<toolkit::ButtonHoverSimple*>())
        if (b->isVisible() && b != f.app->buttonNextHomeTab()) home = b;
    ASSERT_NE(home, nullptr);
    const QRect reloadRect(reload->mapTo(window, QPoint()), reload->size());
    const QRect homeRect(home->mapTo(window, QPoint()), home->size());
    const QRect tableRect(f.app->tableViewDrives()->mapTo(window, QPoint()), f.app->tableViewDrives()->size());
    // Reload above the list, Home below it.
    EXPECT_LE(reloadRect.bottom(), tableRect.top());
    EXPECT_GE(homeRect.top(), tableRect.bottom());
    EXPECT_FALSE(reloadRect.intersects(homeRect));
    EXPECT_TRUE(window->rect().contains(reloadRect));
    EXPECT_TRUE(window->rect().contains(homeRect));
    savePictureIfAsked(window, "DRAVELIN_PAGE_PNG");
}

TEST(DriveListCell, TextsOfDrivesAndVolumes) {
    struct SizeCase {
        std::uint64_t bytes;
        const char* text;
    };
    for (const SizeCase c : {SizeCase{0, "Size: 0.00 KB"}, SizeCase{999999, "Size: 1000.00 KB"},
                             SizeCase{1000000, "Size: 1.00 MB"}, SizeCase{999999999, "Size: 1000.00 MB"},
                             SizeCase{1000000000, "Size: 1.00 GB"}})
        EXPECT_EQ(LogicalDriveCell::sizeText(c.bytes), c.text) << c.bytes;

    struct FsCase {
        const char* content;
        const char* journaled;
        const char* text;
    };
    for (const FsCase c : {FsCase{"Apple_HFS", "Yes", "File System: Mac OS Extended (Journaled)"},
                           FsCase{"Apple_HFS", "yes", "File System: Mac OS Extended"},
                           FsCase{"Apple_HFSX", "No", "File System: Mac OS Extended (Case Sensitive)"},
                           FsCase{"Apple_HFSX", "Yes", "File System: Mac OS Extended (Case Sensitive, Journaled)"},
                           FsCase{"FAT12", "-", "File System: FAT12"}, FsCase{"FAT32", "Yes", "File System: FAT32"},
                           FsCase{"-", "-", "File System: -"}}) {
        MediaRecord v;
        v.set(key::WhetherVolume, true);
        v.set(key::Content, c.content);
        v.set(key::Journaled, c.journaled);
        EXPECT_EQ(LogicalDriveCell::lastLineText(v), c.text);
        EXPECT_EQ(LogicalDriveCell::typeText(v), "Type: Volume");
    }
    const DriveList list = fixtureList();
    EXPECT_EQ(LogicalDriveCell::titleText(*list.driveDictArray[0]), "Acme S1 R1");
    EXPECT_EQ(LogicalDriveCell::lastLineText(*list.driveDictArray[0]), "Volumes Contained: 1");
    EXPECT_EQ(LogicalDriveCell::lastLineText(*list.driveDictArray[1]), "Volumes Contained: 0");
    // A volume is found where it is mounted; a record that knows no node of
    // this machine falls back to the media layer's path.
    EXPECT_EQ(LogicalDriveCell::mountPointText(*list.volumeDictArray[0]), "Mount Point: /media/u/Stick");
    EXPECT_EQ(LogicalDriveCell::mountPointText(*list.driveDictArray[1]), "Mount Point: /dev/rdisk3");
    // Nothing known of a drive but its node: the node is its name.
    MediaRecord bare;
    for (const char* k : {key::DeviceModel, key::DeviceSerial, key::DeviceRevision}) bare.set(k, "-");
    bare.set(key::DeviceNode, "/dev/sdq");
    EXPECT_EQ(LogicalDriveCell::titleText(bare), "/dev/sdq");
    EXPECT_EQ(displayNameWithNode(bare), "/dev/sdq");
    EXPECT_FALSE(LogicalDriveCell::iconFor(*list.driveDictArray[0]).isNull());
}

TEST(DriveListCell, ConnectorsAreDrawnOnlyInTheCombinedMode) {
    DriveTableModel model;
    model.setDriveList(fixtureList());
    model.setZeroTableViewDrivesList(false);
    auto render = [&](int row, int mode) {
        QImage image(600, LogicalDriveCell::kRowHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 600, LogicalDriveCell::kRowHeight);
        LogicalDriveCell cell;
        cell.setDisplayDrvOrVolOrBoth(mode);
        cell.paint(&painter, option, model.index(row, 0));
        painter.end();
        return image;
    };
    const QColor gray(Qt::gray);
    // Drive row with a volume: the line under the icon (y = H - 20) and the
    // stem below its middle (x = 10 + 32).
    const QImage drive = render(0, 2);
    EXPECT_EQ(drive.pixelColor(40, LogicalDriveCell::kRowHeight - 20), gray);
    EXPECT_EQ(drive.pixelColor(42, LogicalDriveCell::kRowHeight - 5), gray);
    EXPECT_EQ(render(0, 0).pixelColor(40, LogicalDriveCell::kRowHeight - 20), QColor(Qt::white));
    // Its only volume is the last: a trunk from the top down to the elbow, none below.
    const QImage volume = render(1, 2);
    EXPECT_EQ(volume.pixelColor(42, 10), gray);
    EXPECT_EQ(volume.pixelColor(42, LogicalDriveCell::kRowHeight - 10), QColor(Qt::white));
    // A drive without volumes draws no connector.
    EXPECT_EQ(render(2, 2).pixelColor(40, LogicalDriveCell::kRowHeight - 20), QColor(Qt::white));
}

// The window keeps its own width on every page, sits in the middle of its
// screen, and its sheets carry a title and a frame.
TEST(DravelinWindow, WindowFitsItsWidthIsCentredAndSheetsAreFramed) {
    Fixture f;
    f.start();
    QWidget* window = f.app->window();
    EXPECT_LE(window->minimumSizeHint().width(), 1012) << "a page asks for more than the window's width";
    EXPECT_EQ(window->width(), 1012);
    const QRect free = window->screen()->availableGeometry();
    const QPoint offset = window->frameGeometry().center() - free.center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    for (QDialog* sheet : {f.app->windowLoadingDrives(), f.app->windowScanRunningPrompt()}) {
        SCOPED_TRACE(sheet->findChild<QLabel*>()->text().toStdString());
        EXPECT_EQ(sheet->windowTitle(), "Dravelin");
        auto* frame = sheet->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(frame, nullptr);
        EXPECT_NE(frame->frameShape(), QFrame::NoFrame);
    }
}

// A drive that cannot be freed says so at Next and again at Proceed, before
// any confirmation, and nothing is unmounted or opened; the plan's mounts are
// what a wipe unmounts.
TEST(DravelinWindow, ADriveThatCannotBeWipedSaysWhyBeforeAnyConfirmation) {
    Fixture f;
    f.plan = [](const MediaRecord& r, const DeviceName* name) {
        EXPECT_NE(name, nullptr);
        if (r.text(key::Path) == "/dev/rdisk3") return WipePlan{"/dev/sdc is in use by /dev/dm-0, which is built on it", {}};
        return WipePlan{"", {"/media/u/Stick", "/home/u/stick-bind"}};
    };
    f.start();
    f.selectRow(2);
    platform::AlertResponder::scriptButton("This drive cannot be erased.", platform::AlertFirstButtonReturn);
    f.app->buttonNextHomeTabClicked();
    ASSERT_TRUE(testenv::pumpUntil([&] { return Fixture::alertShown("This drive cannot be erased."); }));
    // Still on the drive list: the method page was never shown.
    EXPECT_EQ(f.app->tabView()->selectedIdentifier(), "1");
    // Reached by Proceed all the same (a drive that changed after Next): no confirmation either.
    platform::AlertResponder::scriptButton("This drive cannot be erased.", platform::AlertFirstButtonReturn);
    f.app->buttonNextSettingsTabClicked();
    testenv::pumpFor(0.1);
    const auto shown = platform::AlertResponder::shownTitles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "This drive cannot be erased."), 2);
    EXPECT_FALSE(Fixture::alertShown("Are you sure you want to proceed?"));
    EXPECT_FALSE(Fixture::alertShown("Important!"));
    EXPECT_FALSE(f.app->scanRunning());
    EXPECT_EQ(f.device->openCount(), 0);

    // A drive that can be wiped: every mount the plan names goes first.
    f.selectRow(0);
    f.proceed("Disk wiping Successful.");
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.unmountAsked, (std::vector<std::string>{"/media/u/Stick", "/home/u/stick-bind"}));
}

// The Cancel question outlives the wipe it asked about: the end result is
// shown as the device has it, and an "Abort" given after the last write
// changes nothing. First with scripted answers, then with the real sheets.
TEST(DravelinWindow, ACancelQuestionOpenWhenTheWipeEndsGivesWayToTheResult) {
    {
        Fixture f;
        f.device->hold = true;
        f.start();
        f.selectRow(2);
        f.proceed("Disk wiping Successful.");
        ASSERT_TRUE(testenv::pumpUntil([&] { return f.device->blocked.load(); }));
        // "Abort" is answered on a later turn of the main loop; the wipe
        // writes its last byte before that turn comes.
        platform::AlertResponder::scriptButton("Do you want to abort the erase process?", platform::AlertFirstButtonReturn);
        f.app->buttonCancelClicked();
        f.device->hold = false;
        for (int i = 0; i < 60000 && !f.app->wipeFlags()->ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(f.app->wipeFlags()->ended.load());
        ASSERT_TRUE(f.waitForEnd());
        ASSERT_TRUE(f.waitForLog(1));
        testenv::pumpFor(0.1);
        EXPECT_EQ(f.device->written(), 3u * 32768 + 1000);
        EXPECT_EQ(f.app->logModel()->entries()[0].error, "Process completed @ sector");
        EXPECT_TRUE(Fixture::alertShown("Disk wiping Successful."));
        EXPECT_FALSE(Fixture::alertShown("Disk wiping aborted."));
    }
    {
        Fixture f;
        f.device->hold = true;
        f.start();
        f.selectRow(2);
        f.proceed("Disk wiping Successful.");
        ASSERT_TRUE(testenv::pumpUntil([&] { return f.device->blocked.load(); }));
        // Real sheets from here on: the question stays open while the wipe ends.
        platform::AlertResponder::disable();
        f.app->buttonCancelClicked();
        auto visibleBox = [&](const char* text) -> QMessageBox* {
            for (QMessageBox* box : f.app->window()->findChildren<QMessageBox*>())
                if (box->isVisible() && box->text() == text) return box;
            return nullptr;
        };
        EXPECT_TRUE(testenv::pumpUntil([&] { return visibleBox("Do you want to abort the erase process?") != nullptr; }));
        f.device->hold = false;
        ASSERT_TRUE(f.waitForEnd());
        EXPECT_TRUE(testenv::pumpUntil([&] { return visibleBox("Disk wiping Successful.") != nullptr; }));
        EXPECT_EQ(visibleBox("Do you want to abort the erase process?"), nullptr);
        EXPECT_EQ(f.app->buttonCancel()->title(), "Finish");
        if (QMessageBox* result = visibleBox("Disk wiping Successful.")) result->accept();
        platform::AlertResponder::enable([](const std::string& title) { ADD_FAILURE() << "unscripted dialog: " << title; });
    }
}

// Both confirmations name the drive by its title and node, as plain text
// however its name looks, and list every volume the wipe will unmount, as
// the machine has them now (one mounted since the list was read too).
// Return answers "NO" in both: nothing is unmounted, opened or written.
TEST(DravelinWindow, ConfirmationsNameTheDriveAndItsMountsAndReturnNeverErases) {
    Fixture f;
    f.discover = [] { return listWithMarkupName(); };
    f.plan = [](const MediaRecord&, const DeviceName*) { return WipePlan{"", {"/media/u/Stick", "/media/u/Later"}}; };
    f.start();
    platform::AlertResponder::disable();
    QWidget* window = f.app->window();
    const QString mounts = "\n\nThese volumes will be unmounted first:\n/media/u/Stick\n/media/u/Later";
    const QString drive = "<b>Photos</b><!-- S1 R1 (/dev/sdb)";
    f.selectRow(0);
    f.app->buttonNextHomeTabClicked();

    f.app->buttonNextSettingsTabClicked();
    QMessageBox* first = visibleBox(window, "Are you sure you want to proceed?");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->informativeText(),
              "Drive: " + drive + "\nSize: " + QString::fromStdString(engine::getFormattedStringForSize(200000)) + mounts);
    EXPECT_TRUE(showsPlainText(first));
    ASSERT_NE(first->defaultButton(), nullptr);
    EXPECT_EQ(first->defaultButton()->text(), "NO");
    pressReturn(first);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !anyBoxShown(window); }));
    testenv::pumpFor(0.05);
    EXPECT_FALSE(anyBoxShown(window)) << "Return led on to the second confirmation";

    f.app->buttonNextSettingsTabClicked();
    first = visibleBox(window, "Are you sure you want to proceed?");
    ASSERT_NE(first, nullptr);
    clickButton(first, "YES");
    QMessageBox* second = visibleBox(window, "Important!");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->informativeText(), localized("conf2msg") + "\n\nDrive: " + drive + mounts);
    EXPECT_TRUE(showsPlainText(second));
    ASSERT_NE(second->defaultButton(), nullptr);
    EXPECT_EQ(second->defaultButton()->text(), "NO");
    pressReturn(second);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !anyBoxShown(window); }));
    testenv::pumpFor(0.05);
    EXPECT_FALSE(f.app->scanRunning());
    EXPECT_TRUE(f.unmountAsked.empty());
    EXPECT_EQ(f.device->openCount(), 0);

    // A volume: the second confirmation speaks of the selected volume.
    f.selectRow(1);
    f.app->buttonNextSettingsTabClicked();
    first = visibleBox(window, "Are you sure you want to proceed?");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->informativeText().startsWith("Drive: Stick (/dev/sdb1)\nSize: "));
    clickButton(first, "YES");
    second = visibleBox(window, "Important!");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->informativeText(), localized("conf2msgVolume") + "\n\nVolume: Stick (/dev/sdb1)" + mounts);
    EXPECT_TRUE(second->informativeText().startsWith("Every byte of the selected volume will be overwritten."));
    clickButton(second, "NO");
    ASSERT_TRUE(testenv::pumpUntil([&] { return !anyBoxShown(window); }));
    EXPECT_FALSE(f.app->scanRunning());
    scriptAgain();
}

// A volume that stays mounted ends the wipe before anything is opened, and
// the alert says which mount is in use and why, as the log does.
TEST(DravelinWindow, AVolumeThatCannotBeUnmountedSaysWhyInTheAlert) {
    Fixture f;
    f.discover = [] { return listWithMarkupName(); };
    f.busyMounts["/media/u/Stick"] = "/media/u/Stick is in use (Device or resource busy)";
    f.start();
    platform::AlertResponder::disable();
    QWidget* window = f.app->window();
    f.selectRow(0);
    f.app->buttonNextSettingsTabClicked();
    QMessageBox* first = visibleBox(window, "Are you sure you want to proceed?");
    ASSERT_NE(first, nullptr);
    clickButton(first, "YES");
    QMessageBox* second = visibleBox(window, "Important!");
    ASSERT_NE(second, nullptr);
    clickButton(second, "YES");
    QMessageBox* result = visibleBox(window, "Disk wiping aborted.");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->informativeText(),
              "A volume could not be unmounted, so nothing was written: /media/u/Stick is in use (Device or resource "
              "busy).");
    EXPECT_TRUE(showsPlainText(result));
    EXPECT_EQ(f.unmountAsked, std::vector<std::string>{"/media/u/Stick"});
    EXPECT_EQ(f.device->openCount(), 0);
    ASSERT_TRUE(f.waitForLog(2));
    const auto& log = f.app->logModel()->entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (WipeLogEntry{"Unable to unmount volumes present on the disk", "Error Occured", 0}));
    EXPECT_EQ(log[1], (WipeLogEntry{"Reason: /media/u/Stick is in use (Device or resource busy)", "Error Occured", 0}));
    // The status line follows the refusal: nothing is being unmounted any more.
    ASSERT_TRUE(testenv::pumpUntil(
        [&] { return f.app->textFieldProgressStatus()->text() == "Unable to unmount volumes present on the disk"; }))
        << f.app->textFieldProgressStatus()->text().toStdString();
    // The progress page names the drive as plain text too.
    EXPECT_EQ(f.app->textFieldDriveToErase()->text(), "Wiping drive: <b>Photos</b><!-- S1 R1 (/dev/sdb)");
    EXPECT_EQ(f.app->textFieldDriveToErase()->textFormat(), Qt::PlainText);
    result->accept();
    scriptAgain();
}

// Every line of a row stands inside the row, clear of both its edges: no
// title starts on the row's top edge and no last line runs into the next
// row's title. The table gives each row that room.
TEST(DriveListCell, TheFiveLinesFitInsideTheirRow) {
    const DriveList list = fixtureList();
    const int height = LogicalDriveCell::rowHeight();
    for (const RecordPtr& r : {list.driveDictArray[0], list.volumeDictArray[0], list.driveDictArray[1]}) {
        SCOPED_TRACE(LogicalDriveCell::titleText(*r).toStdString());
        const QRectF row(0, 3 * height, 600, height);
        const QList<QRectF> lines = LogicalDriveCell::lineRects(*r, row);
        ASSERT_EQ(lines.size(), 5);
        EXPECT_GE(lines.front().top(), row.top() + 2);
        EXPECT_LE(lines.back().bottom(), row.bottom() - 2);
        for (int i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].top(), lines[i - 1].bottom()) << i;
        // A volume's lines start further in and still end inside the row.
        for (const QRectF& line : lines) EXPECT_LE(line.right(), row.right() - 10);
    }
    Fixture f;
    f.start();
    for (int row = 0; row < 3; ++row) EXPECT_EQ(f.app->tableViewDrives()->rowHeight(row), height) << row;
}

// The window dragged in as far as it goes, at the scale the process draws at
// (run at 1, 1.25 and 1.5): each page whole, judged from the widgets'
// geometry, and in every drive row the lines of our own words (a volume's
// type, size and file system, a drive's count of volumes, a left-out disk's
// reason) whole, the longest of each kind listed.
TEST(DravelinSmallest, EveryPageIsWholeAndEachRowsOwnWordsReadWhole) {
    Fixture f;
    f.discover = [] {
        DriveList list = fixtureList();
        list.volumeDictArray[0]->set(key::Content, "Apple_HFSX");
        list.volumeDictArray[0]->set(key::Journaled, "Yes");
        list.leftOut = {{"sda", "system disk", "", 0},
                        {"sdd", "swap", "", 0},
                        {"sr0", "read-only", "", 0},
                        {"sde", "mount table unreadable", "", 0}};
        return list;
    };
    f.expectedRows = 7;
    f.start();
    for (const char* page : {"1", "3", "2"}) {
        SCOPED_TRACE(page);
        f.app->tabView()->selectTabViewItemWithIdentifier(QString::fromLatin1(page));
        const QSize size = testenv::showAtSmallest(f.app->window());
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at scale " +
                     std::to_string(testenv::drawingScale()));
        EXPECT_EQ(testenv::describeFaults(f.app->window()), "");
    }
    f.app->tabView()->selectTabViewItemWithIdentifier(QStringLiteral("1"));
    testenv::showAtSmallest(f.app->window());
    QTableView* table = f.app->tableViewDrives();
    for (int row = 0; row < f.app->driveModel()->rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QRectF cell = table->visualRect(f.app->driveModel()->index(row, 0));
        ASSERT_LE(cell.right(), table->viewport()->width());
        std::vector<std::pair<QString, qreal>> own;  // a line and its room
        if (const RecordPtr r = f.app->driveModel()->record(row)) {
            const QList<QRectF> lines = LogicalDriveCell::lineRects(*r, cell);
            own = {{LogicalDriveCell::typeText(*r), lines[1].width()},
                   {LogicalDriveCell::sizeText(r->number(key::Size)), lines[3].width()},
                   {LogicalDriveCell::lastLineText(*r), lines[4].width()}};
        } else if (const LeftOutMedium* m = f.app->driveModel()->leftOut(row)) {
            own = {{LogicalDriveCell::notOfferedText(*m), cell.width() - 10 - 64 - 10 - 10}};
        }
        for (const auto& [text, room] : own)
            EXPECT_LE(QFontMetricsF(LogicalDriveCell::lineFont(1)).horizontalAdvance(text), room) << text.toStdString();
    }
}
