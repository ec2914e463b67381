#pragma once
// Memory figures of the host, from the kernel's meminfo table (under the
// test-only machine root, so tests give their own). They agree with free(1):
// the total is the installed memory the kernel manages (MemTotal), the free
// memory is what programs can still get without swapping (MemAvailable: free
// pages plus the caches and slab the kernel can reclaim), and the used memory
// is the rest, so used and free add up to the total. No state: safe on any
// thread.
#include <cstdint>
#include <string>

namespace platform {

struct RAMInfo {
    std::uint64_t totalBytes = 0;
    std::uint64_t usedBytes = 0;
    // Pages on no use at all (MemFree), and what programs can still get
    // (MemAvailable, or its older stand-in).
    std::uint64_t freeBytes = 0;
    std::uint64_t availableBytes = 0;
};

// The figures of a meminfo text; false when it lacks the total or any line
// that tells the free memory. A kernel older than MemAvailable (3.14) gives
// free, buffer and page-cache memory as the free part.
bool ramInfoFromMeminfo(const std::string& meminfo, RAMInfo* info);
// The figures now. A table that cannot be read writes "Failed to get VM
// statistics." to the standard error stream and gives zeros.
RAMInfo getRAMInfo();
// What a freeing gave back between two readings: the growth of the free
// memory or of the available memory, whichever grew more (dropping caches
// fills the one, a program that quits the other); 0 when neither grew.
std::uint64_t releasedBytes(const RAMInfo& before, const RAMInfo& after);

}  // namespace platform
