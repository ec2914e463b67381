#pragma once
// Before a wipe every mounted volume of the target must go away: one batch
// asks for a forced unmount of each of them at once, on a thread of its own,
// counts the answers and signals once, after the last one, whether any was
// refused. A request that is never answered leaves the batch unsignalled; the
// wipe's own wait then runs out.
#include <functional>
#include <string>
#include <vector>

#include "MediaRecord.h"

namespace dravelin {

// Asks for the forced unmount of the volume mounted at `mountedPath` and calls
// `answer` once (from any thread) when it is done: with "" when the volume is
// gone, else with why it is still mounted, in a sentence that names the mount
// ("/media/u/STICK is in use (Device or resource busy)"). A path that no
// longer names a mount is answered at once as done.
using Unmounter = std::function<void(const std::string& mountedPath, std::function<void(const std::string& refusal)> answer)>;

class DiskUnmount {
public:
    // `diskEjected` is called once per batch, on the thread of the last
    // answer, with the refusals in the order of the mount points (empty: all
    // of them are gone).
    DiskUnmount(Unmounter unmounter, std::function<void(std::vector<std::string> refusals)> diskEjected);

    // The mount points to unmount for a record: a drive's volumes, or the
    // volume itself.
    static std::vector<std::string> mountedPathsOf(const MediaRecord& record);
    // Starts the batch on a detached thread and returns at once. An empty list
    // signals at once, as done.
    void LaunchThread(std::vector<std::string> mountedPaths);

private:
    Unmounter unmounter_;
    std::function<void(std::vector<std::string>)> diskEjected_;
};

// Unmounts through the system: umount2 with MNT_FORCE, then the desktop's
// disk service for a user's removable volume; a refusal tells the system's
// reason for the first. Under $OSTRELLE_SYSTEM_ROOT (tests) nothing outside
// the root is ever unmounted: such a request is refused.
Unmounter systemUnmounter();
// Why the volume at `mountedPath` is still mounted after the system refused
// with `error` (an errno value).
std::string unmountRefusal(const std::string& mountedPath, int error);

}  // namespace dravelin
