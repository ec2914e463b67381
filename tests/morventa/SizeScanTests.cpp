// Sizes and item counts of shred-list entries, and the result text.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/stat.h>

#include "SizeCases.h"
#include "SizeScan.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using morventa::measurePath;

namespace {

uint64_t lsize(const fs::path& p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return uint64_t(st.st_size);
}

struct SizeScan : testing::Test {
    std::atomic<bool> abortScan{false};
    std::atomic<bool> abortClean{false};
    fs::path dir = testenv::scratch() / "w";
};

TEST_F(SizeScan, FilesFoldersLinksAndNothing) {
    testenv::writeFile(dir / "file", std::string(1500, 'x'));
    auto m = measurePath((dir / "file").string(), abortScan, abortClean);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->items, 1u);
    EXPECT_EQ(m->bytes, 1500u);

    // Two files and a subfolder with one file: four items, their sizes added
    // up with the subfolder's own.
    const fs::path folder = dir / "folder";
    testenv::writeFile(folder / "a", std::string(100, 'a'));
    testenv::writeFile(folder / ".b", std::string(200, 'b'));
    testenv::writeFile(folder / "sub" / "c", std::string(300, 'c'));
    m = measurePath(folder.string(), abortScan, abortClean);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->items, 4u);
    EXPECT_EQ(m->bytes, 600u + lsize(folder / "sub"));

    // A link inside counts as an item of its own size, never entered.
    fs::create_directory_symlink(dir / "file", folder / "link");
    m = measurePath(folder.string(), abortScan, abortClean);
    EXPECT_EQ(m->items, 5u);
    EXPECT_EQ(m->bytes, 600u + lsize(folder / "sub") + lsize(folder / "link"));

    fs::create_directories(dir / "empty");
    m = measurePath((dir / "empty").string(), abortScan, abortClean);
    EXPECT_EQ(m->items, 0u);
    EXPECT_EQ(m->bytes, 0u);

    m = measurePath((dir / "gone").string(), abortScan, abortClean);
    EXPECT_EQ(m->items, 0u);
    EXPECT_EQ(m->bytes, 0u);

    // A listed link is one item of its own size; a dangling one is nothing.
    fs::create_directory_symlink(folder, dir / "folder-link");
    m = measurePath((dir / "folder-link").string(), abortScan, abortClean);
    EXPECT_EQ(m->items, 1u);
    EXPECT_EQ(m->bytes, lsize(dir / "folder-link"));
    fs::create_symlink(dir / "missing", dir / "dangling");
    m = measurePath((dir / "dangling").string(), abortScan, abortClean);
    EXPECT_EQ(m->items, 0u);
}

// A file chosen alone or found in a chosen folder counts no more than it
// holds on disk.
TEST_F(SizeScan, AFileCountsNoMoreThanItHoldsOnDisk) {
    for (const testenv::SizeCase& c : testenv::sizeCases()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        if (!testenv::makeSizeCase(dir / "folder" / "file", c)) GTEST_SKIP() << "this file system keeps no hole";
        auto m = measurePath((dir / "folder" / "file").string(), abortScan, abortClean);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->items, 1u);
        EXPECT_EQ(m->bytes, c.counted);
        m = measurePath((dir / "folder").string(), abortScan, abortClean);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->items, 1u);
        EXPECT_EQ(m->bytes, c.counted);
    }
}

TEST_F(SizeScan, EitherAbortFlagEndsAFolderWalk) {
    testenv::writeFile(dir / "f" / "a", "a");
    abortScan = true;
    EXPECT_FALSE(measurePath((dir / "f").string(), abortScan, abortClean));
    abortScan = false;
    abortClean = true;
    EXPECT_FALSE(measurePath((dir / "f").string(), abortScan, abortClean));
}

TEST_F(SizeScan, ResultText) {
    EXPECT_EQ(morventa::resultText(1500, 1), "Total Size To Clean: 1.50 KB\nTotal Items To Clean: 1 items");
    EXPECT_EQ(morventa::resultText(0, 0), "Total Size To Clean: 0.00 KB\nTotal Items To Clean: 0 items");
}

}  // namespace
