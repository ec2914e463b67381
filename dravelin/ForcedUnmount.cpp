/*
 * Runs the forced unmounts a wipe needs. DiskUnmount gathers a record's mount points and hands
 * each one to an Unmounter from a single detached thread. The answers are collected in a shared
 * batch that reports once, after the last of them. systemUnmounter tries the kernel's forced
 * unmount and then udisksctl, and unmountRefusal words what the kernel refused.
 */
#include "ForcedUnmount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "MediaFinder.h"
#include "Paths.h"
#include "Process.h"
#include "Threads.h"

namespace dravelin {

DiskUnmount::DiskUnmount(Unmounter unmounter, std::function<void(std::vector<std::string>)> diskEjected)
    : unmounter_(std::move(unmounter)), diskEjected_(std::move(diskEjected)) {}

// A volume yields at most its own mount point. A drive yields one per mounted child volume;
// unmounted children add nothing.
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
        std::mutex lock;
        std::size_t answered = 0;
        std::vector<std::string> refusals;  // by mount point, in order
        std::function<void(std::vector<std::string>)> done;
    };
    auto batch = std::make_shared<Batch>();
    // One slot per mount point, so answer i lands at index i in whatever order the answers arrive.
    batch->refusals.resize(mountedPaths.size());
    batch->done = diskEjected_;
    if (mountedPaths.empty()) {
        if (batch->done) batch->done({});
        return;
    }
    // Copied, so the thread uses no member of this object.
    Unmounter unmounter = unmounter_;
    platform::detachThread([batch, unmounter, paths = std::move(mountedPaths)] {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            unmounter(paths[i], [batch, i](const std::string& refusal) {
                std::vector<std::string> refusals;
                {
                    std::lock_guard<std::mutex> g(batch->lock);
                    batch->refusals[i] = refusal;
                    // Every answer but the one that brings the count up to the number of mount
                    // points leaves here. That last one gathers the non-empty refusals under the
                    // lock and then signals outside it.
                    if (++batch->answered != batch->refusals.size()) return;
                    for (const std::string& r : batch->refusals)
                        if (!r.empty()) refusals.push_back(r);
                }
                if (batch->done) batch->done(std::move(refusals));
            });
        }
    });
}

Unmounter systemUnmounter() {
    return [](const std::string& mountedPath, std::function<void(const std::string&)> answer) {
        const MediaSnapshot snap = MediaSnapshot::take();
        const MountEntry* mount = nullptr;
        // When several entries share the mount point, the loop keeps the last one.
        for (const MountEntry& m : snap.mounts())
            if (m.mountPoint == mountedPath) mount = &m;
        if (!mount) {
            answer({});
            return;
        }
        if (platform::machineIsFixture() && !platform::isPathInside(mountedPath, platform::machineRoot())) {
            answer(mountedPath + " lies outside the test machine and is never unmounted");
            return;
        }
        if (::umount2(mountedPath.c_str(), MNT_FORCE) == 0) {
            answer({});
            return;
        }
        // Saved at once, since running the fallback process can change errno; the refusal reports
        // the umount2 error.
        const int error = errno;
        // Only a mount whose source is a device node can be handed to udisksctl by block device.
        if (mount->source.rfind("/dev/", 0) == 0) {
            const platform::ProcessResult r =
                platform::runProcess({"udisksctl", "unmount", "--force", "--block-device", mount->source});
            if (r.started && r.exitStatus == 0) {
                answer({});
                return;
            }
        }
        answer(unmountRefusal(mountedPath, error));
    };
}

std::string unmountRefusal(const std::string& mountedPath, int error) {
    const std::string reason = std::strerror(error);
    if (error == EBUSY) return mountedPath + " is in use (" + reason + ")";
    return mountedPath + " could not be unmounted (" + reason + ")";
}

}  // namespace dravelin
