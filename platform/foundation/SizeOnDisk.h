#pragma once
// The bytes a file is counted at wherever a size found or cleaned is shown:
// a regular file counts its length, but never more than the blocks it has
// on disk (a sparse file holds fewer than its length says); anything else
// (a folder, a link) counts its length. Pure; any thread.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace platform {

inline std::uint64_t sizeOnDisk(const struct stat& st) {
    const std::uint64_t length = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (!S_ISREG(st.st_mode)) return length;
    const std::uint64_t held = st.st_blocks > 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
    return std::min(length, held);
}

}  // namespace platform
