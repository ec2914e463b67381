/*
 * Checks DiskUnmount batches: every mount point is handed to an injected unmounter together with
 * an answer callback. A completion callback fires once, after the last answer, and gets the
 * refusals in mount order. Other tests cover mountedPathsOf for drives and volumes, the system
 * unmounter working against a mount table under the test root, and the wording of refusal
 * messages.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "Clock.h"
#include "ForcedUnmount.h"
#include "TestEnvironment.h"

using namespace dravelin;

namespace {

// Gives /dev/rdisk2 one volume per mount point, numbered s1, s2 and so on in the order given.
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

// count is atomic and refusals is written under the lock, so the completion callback can come from
// whichever thread delivers the last answer.
struct Signals {
    std::mutex lock;
    std::atomic<int> count{0};
    std::vector<std::string> refusals;
};

}  // namespace

// One signal per batch, after the last answer, carrying every refusal in the
// order of the mount points, whichever answered first.
TEST(ForcedUnmount, SignalsOnceAfterTheLastAnswerRefusalsIncluded) {
    for (bool refuse : {false, true}) {
        Signals s;
        std::mutex lock;
        std::vector<std::string> asked;
        std::vector<std::function<void(const std::string&)>> pending;
        DiskUnmount unmount(
            [&](const std::string& path, std::function<void(const std::string&)> answer) {
                std::lock_guard<std::mutex> g(lock);
                asked.push_back(path);
                pending.push_back(std::move(answer));
            },
            [&](std::vector<std::string> refusals) {
                std::lock_guard<std::mutex> g(s.lock);
                ++s.count;
                s.refusals = std::move(refusals);
            });
        const RecordPtr drive = driveWithVolumes({"/m/a", "/m/b", "/m/c"});
        unmount.LaunchThread(DiskUnmount::mountedPathsOf(*drive));
        ASSERT_TRUE(testenv::pumpUntil([&] {
            std::lock_guard<std::mutex> g(lock);
            return pending.size() == 3;
        }));
        // Answered last to first: /m/c and /m/a refuse when asked to.
        pending[2](refuse ? "/m/c is in use (Device or resource busy)" : "");
        pending[1]("");
        // Only two of the three answers are in, so the batch must not have signalled yet.
        EXPECT_EQ(s.count, 0);
        pending[0](refuse ? "/m/a could not be unmounted (Operation not permitted)" : "");
        EXPECT_EQ(s.count, 1);
        EXPECT_EQ(asked, (std::vector<std::string>{"/m/a", "/m/b", "/m/c"}));
        const std::vector<std::string> expected =
            refuse ? std::vector<std::string>{"/m/a could not be unmounted (Operation not permitted)",
                                              "/m/c is in use (Device or resource busy)"}
                   : std::vector<std::string>{};
        EXPECT_EQ(s.refusals, expected);
    }
}

TEST(ForcedUnmount, NoVolumesSignalsAtOnceAndSilenceNeverSignals) {
    Signals s;
    DiskUnmount silent([](const std::string&, std::function<void(const std::string&)>) {},
                       [&](std::vector<std::string>) { ++s.count; });
    // With no mount points there is nothing to wait for, so the signal comes before LaunchThread
    // returns.
    silent.LaunchThread({});
    EXPECT_EQ(s.count, 1);
    silent.LaunchThread(DiskUnmount::mountedPathsOf(*driveWithVolumes({"/m/a"})));
    // An unmounter that never answers leaves the batch open, so there is no second signal.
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
    std::vector<std::string> answers;
    const Unmounter u = systemUnmounter();
    // Only the mount table under the test root is read. A mount point listed there gets a refusal
    // message instead of an unmount, and an unlisted path is answered "" at once.
    u("/media/u/STICK", [&](const std::string& r) { answers.push_back(r); });
    // A path that is no longer mounted is answered as done.
    u("/media/u/GONE", [&](const std::string& r) { answers.push_back(r); });
    EXPECT_EQ(answers, (std::vector<std::string>{"/media/u/STICK lies outside the test machine and is never unmounted", ""}));
}

// A refusal names the mount and the system's reason; a busy one says it is in use.
TEST(ForcedUnmount, ARefusalNamesTheMountAndTheReason) {
    EXPECT_EQ(unmountRefusal("/media/u/STICK", EBUSY), "/media/u/STICK is in use (" + std::string(std::strerror(EBUSY)) + ")");
    EXPECT_EQ(unmountRefusal("/mnt/x", EPERM), "/mnt/x could not be unmounted (" + std::string(std::strerror(EPERM)) + ")");
}
