#include <gtest/gtest.h>

#include "MemoryFigures.h"
#include "Paths.h"
#include "TestEnvironment.h"

namespace {

const char* kMeminfo =
    "MemTotal:       16000000 kB\n"
    "MemFree:         4000000 kB\n"
    "Active:          6000000 kB\n"
    "Inactive:        3000000 kB\n"
    "Unevictable:       40000 kB\n"
    "Slab:             500000 kB\n"
    "SUnreclaim:       200000 kB\n"
    "KernelStack:       20000 kB\n"
    "PageTables:        40000 kB\n";

}  // namespace

TEST(MemoryFigures, PageCountsAddUpToTheTotal) {
    platform::MemoryPageCounts counts;
    ASSERT_TRUE(platform::memoryPageCounts(kMeminfo, 4096, &counts));
    EXPECT_EQ(counts.freeCount, 1000000u);
    EXPECT_EQ(counts.activeCount, 1500000u);
    EXPECT_EQ(counts.inactiveCount, 750000u);
    // Unevictable, unreclaimable slab, kernel stacks and page tables.
    EXPECT_EQ(counts.wireCount, 10000u + 50000u + 5000u + 10000u);
    const platform::RAMInfo info = platform::ramInfoFromPages(counts, 4096);
    EXPECT_EQ(info.totalBytes, 4096ull * 3325000u);
    EXPECT_EQ(info.usedBytes, 4096ull * 2325000u);

    // Without the free, active or inactive line there are no figures.
    EXPECT_FALSE(platform::memoryPageCounts("MemFree: 1 kB\nActive: 2 kB\n", 4096, &counts));
}

TEST(MemoryFigures, FiguresComeFromTheTableUnderTheRoot) {
    testenv::writeFile(platform::systemPath("/proc/meminfo"), kMeminfo);
    const platform::RAMInfo info = platform::getRAMInfo();
    EXPECT_GT(info.totalBytes, info.usedBytes);
    EXPECT_NEAR(double(info.usedBytes), (6000000.0 + 3000000 + 300000) * 1024, 1024.0 * 64);

    // No table: zeros, never a failure.
    std::filesystem::remove(platform::systemPath("/proc/meminfo"));
    testing::internal::CaptureStderr();
    const platform::RAMInfo none = platform::getRAMInfo();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to get VM statistics.");
    EXPECT_EQ(none.totalBytes, 0u);
    EXPECT_EQ(none.usedBytes, 0u);
}
