#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Clock.h"
#include "ForcedUnmount.h"
#include "TestEnvironment.h"

using namespace dravelin;

namespace {

RecordPtr driveWithVolumes(const std::vector<std::string>& mounts) {
    auto drive = std::make_shared<MediaRecord>();
    drive->set(key::Path, "/dev/rdisk2");
    int i = 1;
    for (const std::string& m : mounts) {
        auto v = std::make_shared<MediaRecord>();
        v->set(key::Path, "/dev/rdisk2s" + std::to_string(i++));
        v->set(key::WhetherVolume, true);
        v->set(key::MountedPath, m);
        drive->childrenVolumeArray.push_back(v);
    }
    return drive;
}

struct Signals {
    std::atomic<int> count{0};
    std::atomic<bool> refused{false};
};

}  // namespace

TEST(ForcedUnmount, SignalsOnceAfterTheLastAnswerRefusalsIncluded) {
    for (bool refuseSecond : {false, true}) {
        Signals s;
        std::mutex lock;
        std::vector<std::string> asked;
        std::atomic<int> answered{0};
        DiskUnmount unmount(
            [&](const std::string& path, std::function<void(bool)> answer) {
                {
                    std::lock_guard<std::mutex> g(lock);
                    asked.push_back(path);
                }
                const bool refuse = refuseSecond && path == "/m/b";
                ++answered;
                answer(refuse);
            },
            [&](bool anyRefused) {
                ++s.count;
                s.refused = anyRefused;
            });
        const RecordPtr drive = driveWithVolumes({"/m/a", "/m/b", "/m/c"});
        unmount.LaunchThread(DiskUnmount::mountedPathsOf(*drive));
        ASSERT_TRUE(testenv::pumpUntil([&] { return s.count > 0; }));
        testenv::pumpFor(0.05);
        EXPECT_EQ(s.count, 1);
        EXPECT_EQ(answered, 3);
        EXPECT_EQ(s.refused, refuseSecond);
        EXPECT_EQ(asked, (std::vector<std::string>{"/m/a", "/m/b", "/m/c"}));
    }
}

TEST(ForcedUnmount, NoVolumesSignalsAtOnceAndSilenceNeverSignals) {
    Signals s;
    DiskUnmount silent([](const std::string&, std::function<void(bool)>) {}, [&](bool) { ++s.count; });
    silent.LaunchThread({});
    EXPECT_EQ(s.count, 1);
    silent.LaunchThread(DiskUnmount::mountedPathsOf(*driveWithVolumes({"/m/a"})));
    testenv::pumpFor(0.1);
    EXPECT_EQ(s.count, 1);
}

TEST(ForcedUnmount, AVolumeUnmountsItselfAndADriveItsVolumes) {
    const RecordPtr drive = driveWithVolumes({"/m/a", "/m/b"});
    EXPECT_EQ(DiskUnmount::mountedPathsOf(*drive), (std::vector<std::string>{"/m/a", "/m/b"}));
    EXPECT_EQ(DiskUnmount::mountedPathsOf(*drive->childrenVolumeArray[1]), std::vector<std::string>{"/m/b"});
    EXPECT_TRUE(DiskUnmount::mountedPathsOf(*driveWithVolumes({})).empty());
}

TEST(ForcedUnmount, TheSystemUnmounterNeverLeavesTheTestRoot) {
    // A mount table under the root names a real-looking mount point outside it.
    testenv::writeFile(testenv::root() / "proc/self/mountinfo",
                       "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 21 8:16 / /media/u/STICK rw - vfat /dev/sdb rw\n");
    std::atomic<int> answers{0};
    std::atomic<bool> refused{false};
    const Unmounter u = systemUnmounter();
    u("/media/u/STICK", [&](bool r) {
        refused = r;
        ++answers;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(refused);
    // A path that is no longer mounted is answered as done.
    u("/media/u/GONE", [&](bool r) {
        refused = r;
        ++answers;
    });
    EXPECT_EQ(answers, 2);
    EXPECT_FALSE(refused);
}
