#include "ForcedUnmount.h"

#include <sys/mount.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "MediaFinder.h"
#include "Paths.h"
#include "Process.h"
#include "Threads.h"

namespace dravelin {

DiskUnmount::DiskUnmount(Unmounter unmounter, std::function<void(bool)> diskEjected)
    : unmounter_(std::move(unmounter)), diskEjected_(std::move(diskEjected)) {}

std::vector<std::string> DiskUnmount::mountedPathsOf(const MediaRecord& record) {
    std::vector<std::string> paths;
    if (record.isVolume()) {
        if (record.has(key::MountedPath)) paths.push_back(record.text(key::MountedPath));
        return paths;
    }
    for (const RecordPtr& v : record.childrenVolumeArray)
        if (v->has(key::MountedPath)) paths.push_back(v->text(key::MountedPath));
    return paths;
}

void DiskUnmount::LaunchThread(std::vector<std::string> mountedPaths) {
    // Each batch counts its own answers, so a late answer of an earlier batch
    // never ends a later one.
    struct Batch {
        std::atomic<std::size_t> answered{0};
        std::atomic<bool> refused{false};
        std::size_t total = 0;
        std::function<void(bool)> done;
    };
    auto batch = std::make_shared<Batch>();
    batch->total = mountedPaths.size();
    batch->done = diskEjected_;
    if (mountedPaths.empty()) {
        if (batch->done) batch->done(false);
        return;
    }
    Unmounter unmounter = unmounter_;
    platform::detachThread([batch, unmounter, paths = std::move(mountedPaths)] {
        for (const std::string& path : paths) {
            unmounter(path, [batch](bool refused) {
                if (refused) batch->refused = true;
                if (batch->answered.fetch_add(1) + 1 == batch->total && batch->done) batch->done(batch->refused);
            });
        }
    });
}

Unmounter systemUnmounter() {
    return [](const std::string& mountedPath, std::function<void(bool)> answer) {
        const MediaSnapshot snap = MediaSnapshot::take();
        const MountEntry* mount = nullptr;
        for (const MountEntry& m : snap.mounts())
            if (m.mountPoint == mountedPath) mount = &m;
        if (!mount) {
            answer(false);
            return;
        }
        if (platform::machineIsFixture() && !platform::isPathInside(mountedPath, platform::machineRoot())) {
            answer(true);
            return;
        }
        if (::umount2(mountedPath.c_str(), MNT_FORCE) == 0) {
            answer(false);
            return;
        }
        if (mount->source.rfind("/dev/", 0) == 0) {
            const platform::ProcessResult r =
                platform::runProcess({"udisksctl", "unmount", "--force", "--block-device", mount->source});
            if (r.started && r.exitStatus == 0) {
                answer(false);
                return;
            }
        }
        answer(true);
    };
}

}  // namespace dravelin
