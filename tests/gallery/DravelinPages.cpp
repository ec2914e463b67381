// Dravelin's pages: the drive list under its loading sheet and loaded, the
// erase methods, a wipe under way with the close prompt, and the finished
// wipe with its log. The drives are the walk's own records and the wipe
// writes to a device of the walk's that keeps nothing.
#include <QButtonGroup>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>

#include <atomic>
#include <cstdio>

#include "Alerts.h"
#include "ButtonHoverComplex.h"
#include "ButtonHoverSimple.h"
#include "Clock.h"
#include "DravelinAppDelegate.h"
#include "DriveTableModel.h"
#include "ErasePatterns.h"
#include "ForcedUnmount.h"
#include "TabView.h"
#include "ToolStage.h"

namespace gallery {

namespace {

using namespace dravelin;

// A device that takes every write, half a program second each, and keeps none.
class SlowDevice : public WipeDevice {
public:
    explicit SlowDevice(std::shared_ptr<std::atomic<std::uint64_t>> written) : written_(std::move(written)) {}
    bool open() override { return true; }
    void close() override {}
    ssize_t writeAt(const std::uint8_t*, std::size_t length, std::uint64_t) override {
        platform::Clock::sleepFor(0.5);
        *written_ += length;
        return static_cast<ssize_t>(length);
    }
    int flush() override { return 0; }

private:
    std::shared_ptr<std::atomic<std::uint64_t>> written_;
};

RecordPtr drive(const std::string& path, std::uint64_t size, const char* model, const char* serial,
                const char* revision) {
    auto d = std::make_shared<MediaRecord>();
    d->set(key::Path, path);
    d->set(key::Size, size);
    d->set(key::PreferredBlockSize, std::int64_t(512));
    d->set(key::DeviceModel, model);
    d->set(key::DeviceSerial, serial);
    d->set(key::DeviceRevision, revision);
    d->set(key::Content, "-");
    d->set(key::BundlePath, "nil");
    return d;
}

RecordPtr volume(const RecordPtr& owner, const std::string& path, std::uint64_t size, const char* name,
                 const char* content, std::int64_t index, std::int64_t count) {
    RecordPtr v = drive(path, size, owner->text(key::DeviceModel).c_str(), owner->text(key::DeviceSerial).c_str(),
                        owner->text(key::DeviceRevision).c_str());
    v->set(key::WhetherVolume, true);
    v->set(key::VolumeName, name);
    v->set(key::MountedPath, std::string("/media/walk/") + name);
    v->set(key::Content, content);
    v->set(key::IndexOfChildVolume, index);
    v->set(key::TotalVolumesInADisk, count);
    owner->childrenVolumeArray.push_back(v);
    return v;
}

// A USB stick with two volumes, and a small pocket drive without any.
DriveList sampleDrives() {
    DriveList list;
    RecordPtr stick = drive("/dev/rdisk2", 16008609792ull, "Kestrel USB", "KS0042", "1.10");
    RecordPtr photos = volume(stick, "/dev/rdisk2s1", 8004304896ull, "PHOTOS", "FAT32", 0, 2);
    RecordPtr archive = volume(stick, "/dev/rdisk2s2", 8004304896ull, "Archive", "Apple_HFS", 1, 2);
    archive->set(key::Journaled, "Yes");
    RecordPtr pocket = drive("/dev/rdisk3", 64 * engine::kPatternSize, "Pocket Drive", "PD7", "2.0");
    // An image attached as a loop device that another loop device shows too:
    // it cannot be erased.
    RecordPtr image = drive("/dev/rdisk4", 2147483648ull, "-", "-", "-");
    image->set(key::BackingFile, "/srv/images/holiday-photos-2026-full-backup.img");
    stick->set(key::VolumeAndDriveIndex, std::int64_t(0));
    photos->set(key::VolumeAndDriveIndex, std::int64_t(1));
    archive->set(key::VolumeAndDriveIndex, std::int64_t(2));
    pocket->set(key::VolumeAndDriveIndex, std::int64_t(3));
    image->set(key::VolumeAndDriveIndex, std::int64_t(4));
    // What this machine calls each of them.
    stick->set(key::DeviceNode, "/dev/sdb");
    photos->set(key::DeviceNode, "/dev/sdb1");
    archive->set(key::DeviceNode, "/dev/sdb2");
    pocket->set(key::DeviceNode, "/dev/sdc");
    image->set(key::DeviceNode, "/dev/loop0");
    list.driveDictArray = {stick, pocket, image};
    list.volumeDictArray = {photos, archive};
    list.names = {{"disk2", "sdb", 0, {}}, {"disk2s1", "sdb1", 0, {}}, {"disk2s2", "sdb2", 0, {}}, {"disk3", "sdc", 0, {}},
                  {"disk4", "loop0", 0, {}}};
    return list;
}

constexpr int kPocketRow = 3;
constexpr int kImageRow = 4;

struct DravelinStage : ToolStage<AppDelegate> {
    static constexpr const char* kProgram = "dravelin";
    explicit DravelinStage(Walk& walk) : ToolStage(0.05, "Dravelin") {
        DravelinServices services;
        services.discover = [none = noDrives] {
            // Loading takes a moment, as reading the drives' first sectors does.
            platform::Clock::sleepFor(2.0);
            return *none ? DriveList{} : sampleDrives();
        };
        services.unmounter = [](const std::string&, std::function<void(const std::string&)> answer) { answer({}); };
        services.planWipe = [](const MediaRecord& r, const DeviceName*) {
            if (r.text(key::Path) == "/dev/rdisk4")
                return WipePlan{"/dev/loop0 is in use by /dev/loop1, which shows the same file", {}};
            return WipePlan{"", DiskUnmount::mountedPathsOf(r)};
        };
        services.openDevice = [written = written](const DeviceName*) -> std::unique_ptr<WipeDevice> {
            return std::make_unique<SlowDevice>(written);
        };
        start(std::make_unique<AppDelegate>(quietShell(walk, "Dravelin"), std::move(services)));
        stopWork = [this] {
            if (app->scanRunning()) app->abortConfirmed();
        };
        idle = [this] { return !app->scanRunning(); };
    }
    // Its checks are called through this stage: it ends while the stage is whole.
    ~DravelinStage() override { end(); }

    std::shared_ptr<std::atomic<std::uint64_t>> written = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Set: the machine has no drive to offer.
    std::shared_ptr<std::atomic<bool>> noDrives = std::make_shared<std::atomic<bool>>(false);
};

bool loaded(DravelinStage& s) {
    return s.app->driveModel()->rowCount() == sampleDrives().rowCount() && !s.app->windowLoadingDrives()->isVisible();
}

// Reload: the sheet is up until the loading's turn of the main loop comes.
Windows loading(DravelinStage& s) {
    s.app->buttonReloadDrivesClicked();
    if (!s.app->windowLoadingDrives()->isVisible()) return {};
    return {s.app->window(), s.app->windowLoadingDrives()};
}

Windows driveSelected(DravelinStage& s) {
    if (!pumpUntil([&] { return loaded(s); })) return {};
    s.app->tableViewDrives()->selectionModel()->select(s.app->driveModel()->index(kPocketRow, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // In sight, as the row a user clicks is.
    s.app->tableViewDrives()->scrollTo(s.app->driveModel()->index(kPocketRow, 0));
    return s.when([&] { return s.app->buttonNextHomeTab()->isEnabled(); }, 2.0);
}

Windows method(DravelinStage& s) {
    s.app->buttonNextHomeTabClicked();
    s.app->methodGroup(0)->button(2)->click();  // three passes
    return s.when([&] { return s.app->tabView()->selectedIdentifier() == "3"; }, 2.0);
}

Windows progress(DravelinStage& s) {
    platform::AlertResponder::scriptButton("Are you sure you want to proceed?", platform::AlertFirstButtonReturn);
    platform::AlertResponder::scriptButton("Important!", platform::AlertFirstButtonReturn);
    s.app->buttonNextSettingsTabClicked();
    // A third of the first pass written.
    const std::uint64_t third = 64 * engine::kPatternSize / 3;
    return s.when([&] { return s.app->scanRunning() && *s.written >= third; });
}

// Closing the window while the wipe runs brings the prompt.
Windows closePrompt(DravelinStage& s) {
    if (!s.app->scanRunning()) return {};
    s.app->window()->close();
    if (!pumpUntil([&] { return s.app->windowScanRunningPrompt()->isVisible(); })) return {};
    return {s.app->window(), s.app->windowScanRunningPrompt()};
}

Windows done(DravelinStage& s) {
    s.app->windowScanRunningPrompt()->hide();
    platform::AlertResponder::scriptButton("Disk wiping Successful.", platform::AlertFirstButtonReturn);
    if (!pumpUntil([&] { return !s.app->scanRunning(); }, 120.0)) return {};
    s.app->buttonShowLogClicked();
    return s.when([&] { return !s.app->scrollViewLog()->isHidden(); }, 2.0);
}

// A second wipe of the pocket drive, aborted a third of the way through its
// first pass: the page tells where it stopped.
Windows aborted(DravelinStage& s) {
    s.app->buttonHomeProgressTabClicked();
    s.app->tableViewDrives()->selectionModel()->select(s.app->driveModel()->index(kPocketRow, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    s.app->buttonNextHomeTabClicked();
    s.app->methodGroup(0)->button(2)->click();  // three passes
    *s.written = 0;
    platform::AlertResponder::scriptButton("Are you sure you want to proceed?", platform::AlertFirstButtonReturn);
    platform::AlertResponder::scriptButton("Important!", platform::AlertFirstButtonReturn);
    s.app->buttonNextSettingsTabClicked();
    const std::uint64_t third = 64 * engine::kPatternSize / 3;
    if (!pumpUntil([&] { return s.app->scanRunning() && *s.written >= third; })) return {};
    platform::AlertResponder::scriptButton("Do you want to abort the erase process?", platform::AlertFirstButtonReturn);
    platform::AlertResponder::scriptButton("Disk wiping aborted.", platform::AlertFirstButtonReturn);
    s.app->buttonCancelClicked();
    if (!pumpUntil([&] { return !s.app->scanRunning(); }, 60.0)) return {};
    s.app->buttonShowLogClicked();
    return s.when([&] { return !s.app->scrollViewLog()->isHidden(); }, 2.0);
}

// A drive that cannot be erased says why at Next: the real sheet, not the
// walk's scripted answer, so that its look is seen.
Windows refusal(DravelinStage& s) {
    s.app->buttonHomeProgressTabClicked();
    s.app->tableViewDrives()->selectionModel()->select(s.app->driveModel()->index(kImageRow, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    s.app->tableViewDrives()->scrollTo(s.app->driveModel()->index(kImageRow, 0));
    return sheetShown(s.app->window(), [&] { s.app->buttonNextHomeTabClicked(); });
}

// Every drive gone: the list reloaded empty.
Windows noDrives(DravelinStage& s) {
    for (QMessageBox* box : s.app->window()->findChildren<QMessageBox*>())
        if (box->isVisible()) box->accept();
    *s.noDrives = true;
    s.app->buttonHomeProgressTabClicked();
    s.app->buttonReloadDrivesClicked();
    return s.when([&] {
        return s.app->driveModel()->rowCount() == 0 && !s.app->windowLoadingDrives()->isVisible() &&
               s.app->textFieldEmptyListMsg()->isVisible();
    });
}

}  // namespace

std::vector<Page> dravelinPages() {
    return {
        pageOf<DravelinStage>("drives", [](DravelinStage& s) { return s.launch([&] { return loaded(s); }); }),
        pageOf<DravelinStage>("drives-loading", loading),
        pageOf<DravelinStage>("drives-selected", driveSelected),
        pageOf<DravelinStage>("method", method),
        pageOf<DravelinStage>("progress", progress),
        pageOf<DravelinStage>("close-prompt", closePrompt),
        pageOf<DravelinStage>("done", done),
        pageOf<DravelinStage>("aborted", aborted),
        pageOf<DravelinStage>("refusal", refusal),
        pageOf<DravelinStage>("no-drives", noDrives),
    };
}

}  // namespace gallery
