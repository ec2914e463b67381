// Tindrel's pages: the volume chooser, the erase methods, a wipe under way,
// the completion window and the remote mode's corner pop-up. The volumes are
// folders of the walk's own, and the wipe fills them with small files.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "Alerts.h"
#include "Clock.h"
#include "FillIO.h"
#include "TabView.h"
#include "TindrelAppDelegate.h"
#include "ToolStage.h"

namespace gallery {

namespace {

using tindrel::AppDelegate;

constexpr std::uint64_t kFileSize = 3 * 32768 + 8192;
constexpr const char* kLongName = "Quarterly Reports and Presentations Archive Volume 2024 (Q4)";

class WalkVolumes : public tindrel::VolumeSource {
public:
    explicit WalkVolumes(const std::filesystem::path& folder) {
        const auto add = [&](const char* name, std::uint64_t freeBytes, std::uint64_t total, const char* type,
                             bool readOnly) {
            const std::filesystem::path path = folder / name;
            std::filesystem::create_directories(path);
            volumes_.push_back({name, path, freeBytes, total, 4096, type, readOnly});
        };
        // The start-up volume first, as the mount table lists it: every
        // other name must still be shown whole beside its short one.
        add("/", 40 * kFileSize, 500'000'000'000ull, "ext4", false);
        volumes_.back().mountPath = folder / "root";
        volumes_.back().startupVolume = true;
        std::filesystem::create_directories(folder / "root");
        add("Data", 2 * kFileSize + 100, 250'000'000'000ull, "ext4", false);
        add("Backup", 5 * kFileSize, 1'000'000'000'000ull, "ext4", false);
        add("CAMERA", kFileSize, 32'000'000'000ull, "vfat", true);
        add("Family Photos 2024", 3 * kFileSize, 64'000'000'000ull, "exfat", false);
        // A name of 60 characters: shortened, it leaves the items their room.
        add(kLongName, 2 * kFileSize, 2'000'000'000'000ull, "exfat", false);
    }
    std::vector<tindrel::MountedVolume> mountedVolumes() const override { return volumes_; }

private:
    std::vector<tindrel::MountedVolume> volumes_;
};

// The real file calls, each write taking half a program second.
class SlowFillIO : public tindrel::FillIO {
public:
    int createFile(int folderFd, const std::string& name) override { return real.createFile(folderFd, name); }
    ssize_t writeAt(int fd, const std::uint8_t* data, size_t length, off_t offset) override {
        platform::Clock::sleepFor(0.5);
        return real.writeAt(fd, data, length, offset);
    }
    int flush(int fd) override { return real.flush(fd); }
    int closeFile(int fd) override { return real.closeFile(fd); }
    int flushVolume(int folderFd) override { return real.flushVolume(folderFd); }

    tindrel::PosixFillIO real;
};

struct TindrelStage : ToolStage<AppDelegate> {
    static constexpr const char* kProgram = "tindrel";
    explicit TindrelStage(Walk& walk)
        : ToolStage(0.05, "Tindrel"), volumes(std::make_shared<WalkVolumes>(walk.scratch() / "Volumes")) {
        tindrel::TindrelOptions options;
        options.volumes = volumes;
        options.io = &io;
        options.geometry = {kFileSize, 32768};
        options.notificationBus = "unix:path=" + (walk.scratch() / "no-bus").string();
        start(std::make_unique<AppDelegate>(quietShell(walk, "Tindrel"), options));
        stopWork = [this] {
            if (app->wipingProcessOn()) app->cancelWipe();
        };
        idle = [this] { return !app->wipeThreadsRunning(); };
    }
    // The wipe's threads write through `io`: they end before it goes.
    ~TindrelStage() override { end(); }
    std::string page() const { return app->tabView()->selectedIdentifier().toStdString(); }

    std::shared_ptr<WalkVolumes> volumes;
    SlowFillIO io;
};

// The volume with the 60-character name chosen.
Windows longName(TindrelStage& s) {
    s.app->volumeChooser()->setCurrentRow(s.app->volumeChooser()->count() - 1);
    return s.when([&] { return s.app->tfDriveName()->toolTip() == QString::fromUtf8(kLongName); });
}

Windows methods(TindrelStage& s) {
    s.app->volumeChooser()->setCurrentRow(1);  // Data
    s.app->next();
    s.app->methodButton(2)->click();  // three passes
    return s.when([&] { return s.page() == "1"; });
}

Windows wiping(TindrelStage& s) {
    platform::AlertResponder::scriptButton("Alert!!", platform::AlertFirstButtonReturn);
    platform::AlertResponder::scriptButton(
        "Please!! \n Close all the files related to drive , as well as do not add any data to drive during process.",
        platform::AlertFirstButtonReturn);
    s.app->proceed(true);
    // A quarter of the erasing phase done (the analysing phase before it
    // fills the bar once as it ends).
    return s.when([&] {
        return s.app->wipingProcessOn() && s.app->labelPhase()->text().startsWith("Phase 2") &&
               s.app->piDataWipe()->value() >= 25;
    });
}

Windows completed(TindrelStage& s) {
    return once([&] { return s.app->wipesEnded() > 0 && shown(s.app->windowCompleted()); },
                {s.app->window(), s.app->windowCompleted()}, 60.0);
}

// The pop-up a wipe started from the portal ends with; shown here by its own
// call, as remote mode needs the portal's tags.
Windows popUp(TindrelStage& s) {
    s.app->OKBtn();
    s.app->popUp(QColor(Qt::green), "Your admin successfuly completed\n Tindrel on:Data");
    return once([&] { return shown(s.app->popUpWindow()); }, {s.app->popUpWindow()});
}

}  // namespace

std::vector<Page> tindrelPages() {
    return {
        pageOf<TindrelStage>("volumes",
                             [](TindrelStage& s) { return s.launch([&] { return s.app->volumeChooser()->count() > 0; }); }),
        pageOf<TindrelStage>("volumes-long-name", longName),
        pageOf<TindrelStage>("methods", methods),
        pageOf<TindrelStage>("wiping", wiping),
        pageOf<TindrelStage>("completed", completed),
        pageOf<TindrelStage>("popup", popUp),
    };
}

}  // namespace gallery
