/*
 * Turns a meminfo text into byte figures and compares two readings of them. ramInfoFromMeminfo
 * collects every "Key: number" line into a map of kibibyte amounts and derives the figures from
 * that map; getRAMInfo reads the table under machinePath and falls back to zeros; releasedBytes
 * takes the larger growth of two figures.
 */
#include "MemoryFigures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "Paths.h"

namespace platform {

bool ramInfoFromMeminfo(const std::string& meminfo, RAMInfo* info) {
    std::map<std::string, std::uint64_t> kib;
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        std::uint64_t amount = 0;
        // emplace never overwrites, so the first line for a key wins; lines whose value does not
        // begin with a number are skipped.
        if (value >> amount) kib.emplace(line.substr(0, colon), amount);
    }
    const auto has = [&](const char* key) { return kib.count(key) != 0; };
    const auto bytes = [&](const char* key) -> std::uint64_t {
        const auto it = kib.find(key);
        // Amounts are in KiB: "MemTotal: 16384 kB" gives 16777216 bytes, and a missing key counts
        // as 0.
        return it == kib.end() ? 0 : it->second * 1024;
    };
    if (!has("MemTotal")) return false;
    std::uint64_t available = 0;
    if (has("MemAvailable"))
        available = bytes("MemAvailable");
    else if (has("MemFree"))
        available = bytes("MemFree") + bytes("Buffers") + bytes("Cached");
    else
        return false;
    info->totalBytes = bytes("MemTotal");
    // Available memory is capped at the total so that the subtraction cannot wrap: a total of 8
    // GiB with 9 GiB available gives 0 used.
    info->usedBytes = info->totalBytes - std::min(available, info->totalBytes);
    info->availableBytes = std::min(available, info->totalBytes);
    // Without a MemFree line, the free figure takes the available one.
    info->freeBytes = std::min(has("MemFree") ? bytes("MemFree") : available, info->totalBytes);
    return true;
}

RAMInfo getRAMInfo() {
    std::ifstream in(machinePath("/proc/meminfo"));
    std::stringstream text;
    if (in) text << in.rdbuf();
    RAMInfo info;
    // A failure to read the file and a table that lacks the keys it needs both print the message
    // and return all zeros.
    if (!in || !ramInfoFromMeminfo(text.str(), &info)) {
        std::fputs("Failed to get VM statistics.", stderr);
        return {};
    }
    return info;
}

std::uint64_t releasedBytes(const RAMInfo& before, const RAMInfo& after) {
    const auto growth = [](std::uint64_t was, std::uint64_t is) { return is > was ? is - was : 0; };
    // If free memory grows by 100 MiB and available memory by 300 MiB, the answer is 300 MiB; a
    // figure that shrank counts as 0 rather than wrapping.
    return std::max(growth(before.freeBytes, after.freeBytes), growth(before.availableBytes, after.availableBytes));
}

}  // namespace platform
