/*
 * Turns statvfs figures into byte counts, using either the system call or a test replacement kept
 * in a function-local static that a mutex guards.
 */
#include "VolumeSpace.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex& testingLock() {
    static std::mutex lock;
    return lock;
}

StatvfsFunction& testingFunction() {
    static StatvfsFunction function;
    return function;
}

}  // namespace

VolumeSpace volumeSpaceFromStatvfs(const struct statvfs& figures) {
    // Blocks are counted in f_frsize units; f_bsize is used when that field is zero.
    const std::uint64_t unit = figures.f_frsize ? figures.f_frsize : figures.f_bsize;
    const std::uint64_t blocks = figures.f_blocks;
    // Free is clamped to total and available to free, so the subtraction below cannot wrap around.
    const std::uint64_t freeBlocks = std::min<std::uint64_t>(figures.f_bfree, blocks);
    const std::uint64_t availableBlocks = std::min<std::uint64_t>(figures.f_bavail, freeBlocks);
    VolumeSpace space;
    space.usedBytes = (blocks - freeBlocks) * unit;
    space.availableBytes = availableBlocks * unit;
    // Total is used plus available, so blocks reserved beyond what is available are left out: 100
    // blocks, 30 free and 20 available at 4096 bytes give 286720 used, 81920 available and 368640
    // total.
    space.totalBytes = space.usedBytes + space.availableBytes;
    return space;
}

std::optional<VolumeSpace> volumeSpace(const std::filesystem::path& path) {
    struct statvfs figures {};
    StatvfsFunction function;
    {
        std::lock_guard<std::mutex> hold(testingLock());
        // The hook is copied under the lock and called unlocked, so a slow hook does not block
        // setStatvfsForTesting.
        function = testingFunction();
    }
    const int result = function ? function(path, &figures) : ::statvfs(path.c_str(), &figures);
    if (result != 0) return std::nullopt;
    return volumeSpaceFromStatvfs(figures);
}

void setStatvfsForTesting(StatvfsFunction function) {
    std::lock_guard<std::mutex> hold(testingLock());
    // An empty function brings back the real statvfs.
    testingFunction() = std::move(function);
}

}  // namespace platform
