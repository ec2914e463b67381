#include <gtest/gtest.h>

#include "MemoryFigures.h"
#include "Paths.h"
#include "TestEnvironment.h"

namespace {

// A busy 16 GB machine: most of its memory is page cache the kernel gives
// back on demand, so free(1) shows 5.2 GB used and 10.8 GB available.
const char* kMeminfo =
    "MemTotal:       16000000 kB\n"
    "MemFree:          800000 kB\n"
    "MemAvailable:   10800000 kB\n"
    "Buffers:          400000 kB\n"
    "Cached:          9000000 kB\n"
    "SwapCached:            0 kB\n"
    "Active:          7000000 kB\n"
    "Inactive:        6500000 kB\n"
    "Unevictable:       40000 kB\n"
    "Slab:             900000 kB\n"
    "SReclaimable:     700000 kB\n"
    "SUnreclaim:       200000 kB\n"
    "KernelStack:       20000 kB\n"
    "PageTables:        40000 kB\n";

}  // namespace

TEST(MemoryFigures, UsedLeavesOutWhatTheKernelCanReclaimAndAddsUpToTheTotal) {
    struct Case {
        const char* what;
        std::string meminfo;
        bool read;
        std::uint64_t totalKiB, usedKiB;
    } cases[] = {
        {"a current kernel", kMeminfo, true, 16000000, 5200000},
        // Before MemAvailable existed: free, buffers and page cache.
        {"an old kernel", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n", true, 1000, 600},
        {"more available than installed", "MemTotal: 1000 kB\nMemAvailable: 1200 kB\n", true, 1000, 0},
        {"no total", "MemFree: 1 kB\nMemAvailable: 2 kB\nActive: 2 kB\nInactive: 3 kB\n", false, 0, 0},
        {"nothing about free memory", "MemTotal: 1000 kB\nActive: 2 kB\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        platform::RAMInfo info;
        ASSERT_EQ(platform::ramInfoFromMeminfo(c.meminfo, &info), c.read) << c.what;
        if (!c.read) continue;
        EXPECT_EQ(info.totalBytes, c.totalKiB * 1024) << c.what;
        EXPECT_EQ(info.usedBytes, c.usedKiB * 1024) << c.what;
    }
}

TEST(MemoryFigures, FiguresComeFromTheTableUnderTheMachineRoot) {
    testenv::writeFile(platform::machinePath("/proc/meminfo"), kMeminfo);
    const platform::RAMInfo info = platform::getRAMInfo();
    EXPECT_EQ(info.totalBytes, 16000000ull * 1024);
    EXPECT_EQ(info.usedBytes, 5200000ull * 1024);

    // No table: zeros, never a failure.
    std::filesystem::remove(platform::machinePath("/proc/meminfo"));
    testing::internal::CaptureStderr();
    const platform::RAMInfo none = platform::getRAMInfo();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to get VM statistics.");
    EXPECT_EQ(none.totalBytes, 0u);
    EXPECT_EQ(none.usedBytes, 0u);
}

TEST(MemoryFigures, ReleasedIsWhatBecameFreeOrAvailable) {
    const auto read = [](std::uint64_t freeKiB, std::uint64_t availableKiB) {
        platform::RAMInfo info;
        EXPECT_TRUE(platform::ramInfoFromMeminfo("MemTotal: 4000000 kB\nMemFree: " + std::to_string(freeKiB) +
                                                     " kB\nMemAvailable: " + std::to_string(availableKiB) + " kB\n",
                                                 &info));
        return info;
    };
    struct Case {
        const char* what;
        platform::RAMInfo before, after;
        std::uint64_t releasedKiB;
    } cases[] = {
        // Dropping the page cache: free memory grows by a GiB, while what
        // programs could get (the cache counted in) stays where it was.
        {"caches dropped", read(500000, 3000000), read(1548576, 3000000), 1048576},
        {"a program quit", read(500000, 2000000), read(700000, 2600000), 600000},
        {"memory taken meanwhile", read(900000, 3000000), read(400000, 2500000), 0},
        {"nothing changed", read(900000, 3000000), read(900000, 3000000), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::releasedBytes(c.before, c.after), c.releasedKiB * 1024) << c.what;
    // An old kernel without MemAvailable: its stand-in counts free memory in.
    const platform::RAMInfo old = [] {
        platform::RAMInfo info;
        platform::ramInfoFromMeminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n", &info);
        return info;
    }();
    EXPECT_EQ(old.freeBytes, 100u * 1024);
    EXPECT_EQ(old.availableBytes, 400u * 1024);
}
