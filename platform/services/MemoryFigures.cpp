#include "MemoryFigures.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "Paths.h"

namespace platform {

bool memoryPageCounts(const std::string& meminfo, std::uint32_t pageSize, MemoryPageCounts* counts) {
    if (pageSize == 0) return false;
    std::map<std::string, std::uint64_t> kib;
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        std::uint64_t amount = 0;
        if (value >> amount) kib[line.substr(0, colon)] = amount;
    }
    const auto pages = [&](const char* key) -> std::uint32_t {
        const auto it = kib.find(key);
        return it == kib.end() ? 0 : std::uint32_t(it->second * 1024 / pageSize);
    };
    if (!kib.count("MemFree") || !kib.count("Active") || !kib.count("Inactive")) return false;
    counts->freeCount = pages("MemFree");
    counts->activeCount = pages("Active");
    counts->inactiveCount = pages("Inactive");
    const std::uint32_t slab = kib.count("SUnreclaim") ? pages("SUnreclaim") : pages("Slab");
    counts->wireCount = pages("Unevictable") + slab + pages("KernelStack") + pages("PageTables");
    return true;
}

RAMInfo ramInfoFromPages(const MemoryPageCounts& counts, std::uint32_t pageSize) {
    // The sum wraps as an unsigned 32-bit count would.
    const std::uint32_t totalPages = counts.freeCount + counts.activeCount + counts.inactiveCount + counts.wireCount;
    const std::uint32_t freePages = counts.freeCount;
    RAMInfo info;
    info.totalBytes = std::uint64_t(double(pageSize) * double(totalPages));
    info.usedBytes = std::uint64_t(double(pageSize) * double(totalPages - freePages));
    return info;
}

RAMInfo getRAMInfo() {
    const long size = ::sysconf(_SC_PAGESIZE);
    std::uint32_t pageSize = 0;
    if (size <= 0) std::fputs("getting page size", stderr);
    else pageSize = std::uint32_t(size);
    std::ifstream in(machinePath("/proc/meminfo"));
    std::stringstream text;
    if (in) text << in.rdbuf();
    MemoryPageCounts counts;
    if (!in || !memoryPageCounts(text.str(), pageSize, &counts)) {
        std::fputs("Failed to get VM statistics.", stderr);
        return {};
    }
    return ramInfoFromPages(counts, pageSize);
}

}  // namespace platform
