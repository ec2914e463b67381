#pragma once
// The space of a mounted file system as df(1) shows it: used is what files
// take (all blocks less the free ones), available is what an ordinary user
// can still write (the blocks the file system keeps back for root are in
// neither), and the total a user has is their sum, the figure df counts its
// use percentage of. Safe on any thread.
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace platform {

struct VolumeSpace {
    std::uint64_t totalBytes = 0;
    std::uint64_t usedBytes = 0;
    std::uint64_t availableBytes = 0;
};

// The figures of one statvfs answer.
VolumeSpace volumeSpaceFromStatvfs(const struct statvfs& figures);
// The figures of the file system that holds `path`; nothing when it cannot
// be asked.
std::optional<VolumeSpace> volumeSpace(const std::filesystem::path& path);

// Tests describe volumes with figures of their own: the function answers in
// place of statvfs(2) (0 and the figures, or -1) until it is cleared with an
// empty one.
using StatvfsFunction = std::function<int(const std::filesystem::path&, struct statvfs*)>;
void setStatvfsForTesting(StatvfsFunction function);

}  // namespace platform
