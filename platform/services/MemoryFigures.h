#pragma once
// Memory figures of the host, from the kernel's meminfo table (under the
// test-only machine root, so tests give their own). The free, active, inactive and wired
// page counts are added up as the memory total; the used memory is that total
// less the free pages. Wired pages are the memory the kernel cannot page out
// or reclaim: unevictable pages, unreclaimable slab, kernel stacks and page
// tables. No state: safe on any thread.
#include <cstdint>
#include <string>

namespace platform {

struct MemoryPageCounts {
    std::uint32_t freeCount = 0, activeCount = 0, inactiveCount = 0, wireCount = 0;
};

struct RAMInfo {
    std::uint64_t totalBytes = 0;
    std::uint64_t usedBytes = 0;
};

// The page counts of a meminfo text for pages of `pageSize` bytes; false when
// the text lacks the free, active or inactive lines.
bool memoryPageCounts(const std::string& meminfo, std::uint32_t pageSize, MemoryPageCounts* counts);
// Total and used bytes from page counts.
RAMInfo ramInfoFromPages(const MemoryPageCounts& counts, std::uint32_t pageSize);
// The figures now. A table that cannot be read writes "Failed to get VM
// statistics." to the standard error stream and gives zeros.
RAMInfo getRAMInfo();

}  // namespace platform
